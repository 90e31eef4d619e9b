/*
 * Runs an archer from its animation events. While the battle runs, update turns it towards its
 * target; a release picks new units of the other side and launches the next arrow of the pool, and
 * a later event shows the arrow in the bow again. The arrow is handed its victim, damage and side
 * here, then flies and lands on its own. The archer's own death takes it out of the crowd and the
 * roster.
 */
#include "battle/warrior.h"

#include "battle/health_bar.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/roster.h"
#include "battle/weapon.h"
#include "interface/sound_manager.h"
#include "platform/log.h"
#include "platform/tween.h"

namespace game {

namespace {
constexpr float turn_seconds = 0.5f;
}  // namespace

// The animation events find these methods by the exposed text, so each string must stay as the
// animations spell it.
Warrior::Warrior() {
  expose("OnAttack", [this] { OnAttack(); });
  expose("active_arrow", [this] { active_arrow(); });
  expose("OnAttackEnd", [this] { OnAttackEnd(); });
  expose("fight_arrow", [this] { fight_arrow(); });
}

void Warrior::start() {
  active = true;
  anim = object().get_component<engine::Animator>();
  start_unit();
  if (agent) agent->set_enabled(false);
}

void Warrior::update() {
  engine::SceneObject* faced = target.get();
  if (faced == nullptr || !game_running()) return;
  // Only the heading follows the target, so its height is left as it is.
  const glm::vec3 aim = faced->position();
  // A player archer stands in its cell's holder, which is what turns.
  engine::SceneObject* turned = is_enemy ? &object() : object().parent();
  // A player archer without a holder turns itself instead.
  if (turned == nullptr) turned = &object();
  world().service<engine::Tweens>().look_at_y(*turned, aim, turn_seconds);
}

// Gives false and a null victim when there is no opponent or its lists are empty; the target then
// stays as it was. Melee units come first, archers only when no melee unit is drawn.
bool Warrior::choose_victim(engine::SceneObject*& victim) {
  victim = nullptr;
  Roster* foes = opponents();
  if (foes == nullptr) return false;
  // Tested, faced and shot at are three draws: deliberate, the recorded battles replay them.
  if (foes->get_active_monster()) {
    target = &foes->get_active_monster()->object();
    if (!is_enemy) engine::log(target->name);
    victim = &foes->get_active_monster()->object();
  } else if (foes->get_active_warrior()) {
    target = &foes->get_active_warrior()->object();
    victim = &foes->get_active_warrior()->object();
  }
  return victim != nullptr;
}

void Warrior::OnAttack() {
  play_sound("arrow");
  engine::SceneObject* victim = nullptr;
  if (!choose_victim(victim)) {
    engine::log("finish game, warrior -> player");
    if (!is_enemy && Players_script) {
      for (const auto& archer : Players_script->list_active_warriors) {
        if (archer) archer->animate_warrior("win");
      }
    }
    return;
  }
  // The bow's arrow is hidden only once there is a victim, just as the pool's arrow takes its
  // place.
  if (arrow_animation) arrow_animation->set_active(false);
  launch(*victim);
}

void Warrior::launch(engine::SceneObject& victim) {
  if (arrows.empty()) {
    // Told once: the archer goes on shooting nothing, the battle goes on.
    if (!reported_no_arrows)
      engine::log("archer " + object().name + " has no arrows: its shots are dropped");
    reported_no_arrows = true;
    return;
  }
  const int count = static_cast<int>(arrows.size());
  // The index is a public field, so a value outside the pool starts again at 0 rather than reading
  // past the end.
  if (current_arrow_index < 0 || current_arrow_index >= count) current_arrow_index = 0;
  engine::SceneObject* arrow = arrows[static_cast<std::size_t>(current_arrow_index)].get();
  // With three arrows the index goes 0, 1, 2 and back to 0. It moves on before the arrow is
  // checked, so an unusable entry costs one shot and the next release tries another.
  current_arrow_index = (current_arrow_index + 1) % count;
  Weapon* weapon = arrow != nullptr ? arrow->get_component<Weapon>() : nullptr;
  if (weapon == nullptr) {
    engine::log("archer " + object().name + " has an arrow without flight: the shot is dropped");
    return;
  }
  arrow->set_active(true);
  weapon->enemy = &victim;
  weapon->damage = damage;
  if (!is_enemy) weapon->hit_coin = hit_coin;
  weapon->is_enemy = is_enemy;
  // Comes last: the flight reads the fields set above, and the victim it follows is the `enemy`
  // field.
  weapon->start_follow(&victim);
}

void Warrior::active_arrow() {
  if (arrow_animation) arrow_animation->set_active(true);
}

void Warrior::OnAttackEnd() {}

void Warrior::fight_arrow() {}

void Warrior::decrease_health(int nbr) {
  // Only the hit that lose_health reports as deadly goes further.
  if (!lose_health(nbr, deathEffect)) return;
  leave_crowd(agent);
  if (!is_enemy) engine::log("warr remove");
  // This may end the battle at once if the archer was the last of its army.
  if (Roster* own = own_roster()) own->remove_from_active_warriors(this);
  animate_warrior("die");
}

}  // namespace game
