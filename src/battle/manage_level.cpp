#include "battle/manage_level.h"

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "platform/ads.h"
#include "platform/world.h"

namespace game {

void ManageLevel::awake() { enemies_script = world().find_object_of_type<Enemies>(); }

void ManageLevel::start() {
  add_to_lists_enemies();
  world().ads().initialise();
}

void ManageLevel::add_to_lists_enemies() {
  list_warrior.clear();
  list_monster.clear();
  // Direct children only: whatever stands below another object is scenery.
  for (engine::SceneObject* child : object().children()) {
    if (auto* archer = child->get_component<Warrior>()) list_warrior.emplace_back(archer);
    if (auto* unit = child->get_component<Monster>()) list_monster.emplace_back(unit);
  }
  if (!enemies_script) return;
  // The roster gets copies: its removals leave these lists as they are.
  if (!list_monster.empty()) enemies_script->list_active_monsters = list_monster;
  if (!list_warrior.empty()) enemies_script->list_active_warriors = list_warrior;
}

}  // namespace game
