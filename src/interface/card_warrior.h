#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

// The archer cards of the collection, in the same order as the melee ones.
class CardWarrior : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> list_warrior_cards;

  void start() override;

  void unlock_active_warrior();
};

}  // namespace game
