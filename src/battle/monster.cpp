#include "battle/monster.h"

#include <array>
#include <string_view>

#include "battle/health_bar.h"
#include "battle/paid_hit.h"
#include "battle/roster.h"
#include "battle/warrior.h"
#include "interface/sound_manager.h"
#include "platform/log.h"

namespace game {

namespace {
// Enemy models stand at different heights above their level object; the
// level code in the unit's name says how far. The first code found wins.
struct HeightCode {
  std::string_view code;
  float raise;
};
constexpr std::array<HeightCode, 9> enemy_heights{{
    {"01", 0.45f},
    {"02", 1.53f},
    {"03", 1.47f},
    {"04", 1.7f},
    {"05", 1.84f},
    {"06", 2.2f},
    {"07", 2.1f},
    {"08", 1.35f},
    {"09", 1.35f},
}};
}  // namespace

float Monster::enemy_height_for_name(const std::string& name) {
  for (const auto& entry : enemy_heights) {
    if (name.find(entry.code) != std::string::npos) return entry.raise;
  }
  return 0.0f;
}

Monster::Monster() {
  expose("attackSound", [this] { attackSound(); });
  expose("OnAttackEnd", [this] { OnAttackEnd(); });
}

void Monster::start() {
  audio = object().get_component<engine::AudioSource>();
  start_unit();
  switch_agent(false);
  if (is_enemy) {
    glm::vec3 local = object().local_position();
    local.y += enemy_height_for_name(object().name);
    object().set_local_position(local);
  }
}

void Monster::switch_agent(bool on) {
  if (agent) agent->set_enabled(on);
}

void Monster::set_destination(engine::SceneObject* tar) {
  switch_agent(true);
  animate_monster("run");
  target = tar;
  if (agent && tar != nullptr) agent->set_destination(tar->position());
}

void Monster::update() {
  if (!game_running() || !agent || !agent->has_path()) return;
  engine::SceneObject* chased = target.get();
  if (Roster* foes = opponents()) {
    foes->check_if_all_died();
    // An enemy leaves a fallen melee unit; ours leave an archer, fallen or
    // not, for a melee unit.
    bool leave = false;
    if (is_enemy) {
      const Monster* unit = chased != nullptr ? chased->get_component<Monster>() : nullptr;
      leave = unit != nullptr && !unit->active;
    } else {
      leave = chased != nullptr && chased->get_component<Warrior>() != nullptr;
    }
    if (leave) {
      if (foes->get_active_monster()) {
        set_destination(&foes->get_active_monster()->object());
      } else {
        engine::log("finish");
      }
    }
  }
  // The battle may have just ended above: the agents are off, nothing walks.
  if (!game_running() || fight) return;
  if (agent->remaining_distance_below(reach_distance)) {
    fight = true;
    engine::log("reached");
    switch_agent(false);
    start_routine(fighting(target));
  } else if (target) {
    // Follow a target that moves.
    agent->set_destination(target->position());
  }
}

engine::Routine Monster::fighting(engine::Ref<engine::SceneObject> enemy) {
  // Read once: a change of the field later does not change this fight's rhythm.
  const float pause = time_between_hit;
  animate_monster("hit");
  engine::log("hit");
  for (;;) {
    co_await engine::wait_seconds(pause);
    engine::SceneObject* foe = enemy.get();
    if (foe != nullptr && active) {
      if (auto* unit = foe->get_component<Monster>()) {
        engine::log("in");
        if (unit->active) {
          unit->decrease_health(damage);
          if (!is_enemy) instantiate_text_coin(foe, unit->text_pref);
        }
        if (!unit->active) {
          retarget();
          unit->animate_monster("die");
          fight = false;
        }
      } else if (auto* archer = foe->get_component<Warrior>()) {
        engine::log("in");
        // Hits on archers pay nothing.
        if (archer->active) archer->decrease_health(damage);
        if (!archer->active) {
          retarget();
          archer->animate_warrior("die");
          fight = false;
        }
      }
    }
    if (!fight || !active) co_return;
  }
}

void Monster::retarget() {
  Roster* foes = opponents();
  engine::SceneObject* next = foes != nullptr ? foes->pick_target() : nullptr;
  if (next != nullptr) {
    set_destination(next);
  } else {
    engine::log("finish");
  }
}

void Monster::decrease_health(int nbr) {
  if (!lose_health(nbr, deatheffect)) return;
  // Found again by a later hit, the roster only tests the battle end again.
  if (Roster* own = own_roster()) own->remove_from_active_monsters(this);
  leave_crowd(agent);
  animate_monster("die");
}

void Monster::instantiate_text_coin(engine::SceneObject* enemy, const engine::Template& pref) {
  if (enemy != nullptr) pay_hit(world(), *enemy, pref, hiteffect, hit_coin);
}

// The blow sounds on the unit's own source, yet the sound switch holds for it
// as for every other sound.
void Monster::attackSound() {
  if (audio && Attack && sound_on()) audio->play_one_shot(Attack);
}

void Monster::OnAttackEnd() {}

}  // namespace game
