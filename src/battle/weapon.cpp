/*
 * Flies one pooled arrow from the archer's hand to its victim and back to rest. Start records the
 * resting place, start_follow detaches the arrow and sets it flying, and update moves it each
 * frame towards the victim's present aim point. On landing it deals its damage, pays the coins of
 * a player's shot and returns hidden to the archer for the next use.
 */
#include "battle/weapon.h"

#include "battle/monster.h"
#include "battle/paid_hit.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "platform/log.h"

namespace game {

void Weapon::start() {
  game_controller_script = world().find_object_of_type<GameController>();
  // The resting place has to be read while the arrow still hangs on its archer, since start_follow
  // cuts that link.
  first_pos = object().position();
  rest_parent = object().parent();
  rest_local_position = object().local_position();
  rest_local_rotation = object().local_rotation();
}

// Aims at the unit's hit point, or at its object's own position when none is set.
glm::vec3 Weapon::aim_point(const engine::SceneObject& unit) {
  const engine::SceneObject* middle = nullptr;
  if (const auto* melee = unit.get_component<Monster>()) {
    middle = melee->hit_point.get();
  } else if (const auto* archer = unit.get_component<Warrior>()) {
    middle = archer->hit_point.get();
  }
  return middle != nullptr ? middle->position() : unit.position();
}

void Weapon::start_follow(engine::SceneObject* /*tr*/) {
  engine::log("start follow");
  is_active = true;
  // Out of the archer's hand: the flight is the arrow's own.
  object().set_parent(nullptr);
}

bool Weapon::game_running() const {
  // Without a controller the battle counts as not running.
  return game_controller_script && game_controller_script->game_run;
}

void Weapon::update() {
  if (!is_active) return;
  engine::SceneObject* victim = enemy.get();
  if (victim == nullptr) {
    // The victim's object is gone: nothing to fly to.
    engine::log("arrow without a victim returns");
    return_to_rest();
    return;
  }
  const glm::vec3 here = object().position();
  const glm::vec3 there = aim_point(*victim);
  const float step = flight_speed * world().delta_time();
  const float left = glm::distance(here, there);
  // With a step of 0.5 and 2 left, the arrow covers a quarter of the way. A step that would
  // overshoot lands exactly on the point, which also keeps a distance of 0 out of the division.
  object().set_position(left <= step ? there : here + (there - here) * (step / left));

  if (!game_running()) {
    // The battle is over: the arrow vanishes where it is.
    is_active = false;
    object().set_active(false);
    return;
  }
  if (glm::distance(object().position(), there) <= landing_distance) on_reached();
}

void Weapon::on_reached() {
  if (game_running()) {
    if (!is_active) return;
    engine::log("reached");
    if (engine::SceneObject* victim = enemy.get()) {
      if (auto* unit = victim->get_component<Monster>()) {
        // This blow can end the battle, yet the coins below are still paid: the running test was
        // made before it.
        if (unit->active) unit->decrease_health(damage);
        // A victim that died during the flight still pays a player's arrow.
        if (!is_enemy) instantiate_text_coin(unit->text_pref);
      } else if (auto* archer = victim->get_component<Warrior>()) {
        if (archer->active) archer->decrease_health(damage);
        if (!is_enemy) instantiate_text_coin(archer->text_pref);
      }
    }
  }
  return_to_rest();
}

void Weapon::return_to_rest() {
  if (engine::SceneObject* archer = rest_parent.get()) {
    // The parent is set first because the local position and rotation that follow are relative to
    // it.
    object().set_parent(archer, false);
    object().set_local_position(rest_local_position);
    object().set_local_rotation(rest_local_rotation);
  } else {
    object().set_position(first_pos);
  }
  object().set_active(false);
  is_active = false;
}

void Weapon::instantiate_text_coin(const engine::Template& pref) {
  if (engine::SceneObject* victim = enemy.get())
    pay_hit(world(), *victim, pref, hiteffect, hit_coin);
}

}  // namespace game
