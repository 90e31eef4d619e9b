#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

// The melee cards of the collection: entry i is level i + 1. A card's own
// image is on and its cover (child 3) hidden once its level was reached.
class CardMonster : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> list_monster_cards;

  void start() override;

  void unlock_active_monsters();
};

// Unlocks cards 1 to count - 1 (card 0 is unlocked from the start); a count
// beyond the list unlocks every card.
void unlock_cards(const std::vector<engine::Ref<engine::SceneObject>>& cards, int count);

}  // namespace game
