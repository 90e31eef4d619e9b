/*
 * Opens collection cards up to the level reached. Both collections hand their list and the store's
 * count to unlock_cards, which turns cards on and does not turn one off again.
 */
#include "interface/card_monster.h"

#include <algorithm>

#include "platform/ui.h"
#include "progress/game_manager.h"

namespace game {

namespace {
constexpr int cover_child = 3;
}

void unlock_cards(const std::vector<engine::Ref<engine::SceneObject>>& cards, int count) {
  // The clamp keeps a negative or too large count inside the list: 9 with 7 cards gives 7, so
  // cards 1 to 6 open.
  const int n = std::clamp(count, 0, static_cast<int>(cards.size()));
  for (int i = 1; i < n; ++i) {
    engine::SceneObject* card = cards[static_cast<std::size_t>(i)].get();
    if (card == nullptr) continue;
    if (auto* image = card->get_component<engine::UiImage>()) image->enabled = true;
    if (engine::SceneObject* cover = card->child(cover_child)) cover->set_active(false);
  }
}

void CardMonster::start() { unlock_active_monsters(); }

void CardMonster::unlock_active_monsters() {
  if (!GameManager::instance) return;
  unlock_cards(list_monster_cards, GameManager::instance->get_count_active_monster());
}

}  // namespace game
