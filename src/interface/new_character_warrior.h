#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

// The archer unlock panel's models, from level 2 up: entry i is level i + 2.
class NewCharacterWarrior : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> list_warriors;

  // Shows the model of the archer level just reached; earlier ones stay shown.
  void show_unlock_warrior();
};

}  // namespace game
