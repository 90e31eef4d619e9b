#include "battle/warrior.h"

#include "battle/enemies.h"
#include "battle/health_bar.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/weapon.h"
#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "platform/log.h"
#include "platform/saturating.h"
#include "platform/tween.h"

namespace game {

namespace {
constexpr float turn_seconds = 0.5f;
}  // namespace

Warrior::Warrior() {
  expose("OnAttack", [this] { OnAttack(); });
  expose("active_arrow", [this] { active_arrow(); });
  expose("OnAttackEnd", [this] { OnAttackEnd(); });
  expose("fight_arrow", [this] { fight_arrow(); });
}

void Warrior::start() {
  active = true;
  anim = object().get_component<engine::Animator>();
  max_health = health;
  game_controller_script = world().find_object_of_type<GameController>();
  enemies_script = world().find_object_of_type<Enemies>();
  Players_script = world().find_object_of_type<Players>();
  if (agent) agent->set_enabled(false);
}

void Warrior::animate_warrior(const std::string& name_anim) {
  if (name_anim == current_anim) return;
  if (anim) anim->play(name_anim);
  current_anim = name_anim;
}

bool Warrior::game_running() const {
  return game_controller_script && game_controller_script->game_run;
}

void Warrior::update() {
  engine::SceneObject* faced = target.get();
  if (faced == nullptr || !game_running()) return;
  glm::vec3 aim = faced->position();
  aim.y = object().position().y;
  // A player archer stands in its cell's holder, which is what turns.
  engine::SceneObject* turned = is_enemy ? &object() : object().parent();
  if (turned == nullptr) turned = &object();
  world().service<engine::Tweens>().look_at_y(*turned, aim, turn_seconds);
}

bool Warrior::choose_victim(engine::SceneObject*& victim) {
  victim = nullptr;
  if (is_enemy) {
    if (!Players_script) return false;
    if (Players_script->get_active_monster()) {
      target = &Players_script->get_active_monster()->object();
      victim = &Players_script->get_active_monster()->object();
    } else if (Players_script->get_active_warrior()) {
      target = &Players_script->get_active_warrior()->object();
      victim = &Players_script->get_active_warrior()->object();
    }
    return victim != nullptr;
  }
  if (!enemies_script) return false;
  if (enemies_script->get_active_monster()) {
    target = &enemies_script->get_active_monster()->object();
    engine::log(target->name);
    victim = &enemies_script->get_active_monster()->object();
  } else if (enemies_script->get_active_warrior()) {
    target = &enemies_script->get_active_warrior()->object();
    victim = &enemies_script->get_active_warrior()->object();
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
  if (current_arrow_index < 0 || current_arrow_index >= count) current_arrow_index = 0;
  engine::SceneObject* arrow = arrows[static_cast<std::size_t>(current_arrow_index)].get();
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
  weapon->start_follow(&victim);
}

void Warrior::active_arrow() {
  if (arrow_animation) arrow_animation->set_active(true);
}

void Warrior::OnAttackEnd() {}

void Warrior::fight_arrow() {}

void Warrior::decrease_health(int nbr) {
  health = engine::saturating_sub(health, nbr);
  show_health(bar_field, health, max_health);
  if (health > 0) return;
  if (is_enemy && deathEffect) deathEffect->set_active(true);
  active = false;
  hide_health_bar(bar_field, canvas_parrent);
  leave_crowd(agent);
  if (is_enemy) {
    if (enemies_script) enemies_script->remove_from_active_warriors(this);
  } else {
    engine::log("warr remove");
    if (Players_script) Players_script->remove_from_active_warriors(this);
  }
  animate_warrior("die");
}

}  // namespace game
