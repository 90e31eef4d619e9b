/*
 * Holds the steps both kinds of unit build on: finding the board and rosters, choosing a side, and
 * taking damage. start_unit() has to run before the rosters are used and while health is still
 * full, because it records that health as the maximum.
 */
#include "battle/battle_unit.h"

#include "battle/enemies.h"
#include "battle/health_bar.h"
#include "battle/players.h"
#include "board/game_controller.h"
#include "platform/saturating.h"

namespace game {

void BattleUnit::start_unit() {
  max_health = health;
  game_controller_script = world().find_object_of_type<GameController>();
  enemies_script = world().find_object_of_type<Enemies>();
  Players_script = world().find_object_of_type<Players>();
}

bool BattleUnit::game_running() const {
  return game_controller_script && game_controller_script->game_run;
}

Roster* BattleUnit::own_roster() const {
  if (is_enemy) return enemies_script.get();
  return Players_script.get();
}

Roster* BattleUnit::opponents() const {
  if (is_enemy) return Players_script.get();
  return enemies_script.get();
}

void BattleUnit::play_animation(const std::string& name_anim) {
  if (name_anim == current_anim) return;
  if (anim) anim->play(name_anim);
  // Recorded even without an animator, so last_animation() still follows the state asked for.
  current_anim = name_anim;
}

bool BattleUnit::lose_health(int nbr, const engine::Ref<engine::SceneObject>& death_effect) {
  // Saturating, so a huge hit cannot wrap round to positive health. A further hit on a fallen unit
  // returns true again.
  health = engine::saturating_sub(health, nbr);
  show_health(bar_field, health, max_health);
  if (health > 0) return false;
  if (is_enemy && death_effect) death_effect->set_active(true);
  active = false;
  hide_health_bar(bar_field, canvas_parrent);
  return true;
}

}  // namespace game
