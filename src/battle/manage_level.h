#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

class Monster;
class Warrior;
class Enemies;

// Sits on the root of a level copy, whose direct children are the level's
// enemy units, and hands them to the enemy roster when the copy starts.
class ManageLevel : public engine::Component {
 public:
  std::vector<engine::Ref<Monster>> list_monster;
  std::vector<engine::Ref<Warrior>> list_warrior;

  void awake() override;
  void start() override;

  void add_to_lists_enemies();

 private:
  engine::Ref<Enemies> enemies_script;
};

}  // namespace game
