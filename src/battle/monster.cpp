#include "battle/monster.h"

#include <array>
#include <string_view>

#include "battle/enemies.h"
#include "battle/health_bar.h"
#include "battle/paid_hit.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "platform/log.h"
#include "platform/saturating.h"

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
  max_health = health;
  game_controller_script = world().find_object_of_type<GameController>();
  enemies_script = world().find_object_of_type<Enemies>();
  Players_script = world().find_object_of_type<Players>();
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

void Monster::animate_monster(const std::string& name_anim) {
  if (name_anim == current_anim) return;
  if (anim) anim->play(name_anim);
  current_anim = name_anim;
}

bool Monster::game_running() const {
  return game_controller_script && game_controller_script->game_run;
}

void Monster::update() {
  if (!game_running() || !agent || !agent->has_path()) return;
  engine::SceneObject* chased = target.get();
  if (is_enemy) {
    if (Players_script) {
      Players_script->check_if_all_players_died();
      const Monster* unit = chased != nullptr ? chased->get_component<Monster>() : nullptr;
      if (unit != nullptr && !unit->active) {
        if (Players_script->get_active_monster()) {
          set_destination(&Players_script->get_active_monster()->object());
        } else {
          engine::log("finish");
        }
      }
    }
  } else if (enemies_script) {
    enemies_script->check_if_all_enemies_died();
    if (chased != nullptr && chased->get_component<Warrior>() != nullptr) {
      if (enemies_script->get_active_monster()) {
        set_destination(&enemies_script->get_active_monster()->object());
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
  if (is_enemy) {
    if (Players_script && Players_script->get_active_monster()) {
      set_destination(&Players_script->get_active_monster()->object());
    } else if (Players_script && Players_script->get_active_warrior()) {
      set_destination(&Players_script->get_active_warrior()->object());
    } else {
      engine::log("finish");
    }
    return;
  }
  if (enemies_script && enemies_script->get_active_monster()) {
    set_destination(&enemies_script->get_active_monster()->object());
  } else if (enemies_script && enemies_script->get_active_warrior()) {
    set_destination(&enemies_script->get_active_warrior()->object());
  } else {
    engine::log("finish");
  }
}

void Monster::decrease_health(int nbr) {
  health = engine::saturating_sub(health, nbr);
  show_health(bar_field, health, max_health);
  if (health > 0) return;
  if (is_enemy && deatheffect) deatheffect->set_active(true);
  active = false;
  hide_health_bar(bar_field, canvas_parrent);
  // Found again by a later hit, the roster only tests the battle end again.
  if (is_enemy) {
    if (enemies_script) enemies_script->remove_from_active_monsters(this);
  } else if (Players_script) {
    Players_script->remove_from_active_monsters(this);
  }
  leave_crowd(agent);
  animate_monster("die");
}

void Monster::instantiate_text_coin(engine::SceneObject* enemy, const engine::Template& pref) {
  if (enemy != nullptr) pay_hit(world(), *enemy, pref, hiteffect, hit_coin);
}

void Monster::attackSound() {
  if (audio && Attack) audio->play_one_shot(Attack);
}

void Monster::OnAttackEnd() {}

}  // namespace game
