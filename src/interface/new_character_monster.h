#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

// The melee unlock panel's models, from level 2 up: entry i is level i + 2.
class NewCharacterMonster : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> list_monsters;

  // Shows the model of the melee level just reached; earlier ones stay shown.
  void show_unlock_monster();
};

}  // namespace game
