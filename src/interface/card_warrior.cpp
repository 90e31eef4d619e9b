/*
 * Opens the archer cards reached so far at start, through the melee cards' unlock_cards; without a
 * store nothing changes.
 */
#include "interface/card_warrior.h"

#include "interface/card_monster.h"
#include "progress/game_manager.h"

namespace game {

void CardWarrior::start() { unlock_active_warrior(); }

void CardWarrior::unlock_active_warrior() {
  if (!GameManager::instance) return;
  unlock_cards(list_warrior_cards, GameManager::instance->get_count_active_warrior());
}

}  // namespace game
