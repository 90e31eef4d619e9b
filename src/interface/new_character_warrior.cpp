/*
 * Logs the archer count from the store and passes it to the shared model display; without a store
 * it does neither.
 */
#include "interface/new_character_warrior.h"

#include <string>

#include "interface/unlock_model.h"
#include "platform/log.h"
#include "progress/game_manager.h"

namespace game {

void NewCharacterWarrior::show_unlock_warrior() {
  if (!GameManager::instance) return;
  const int count = GameManager::instance->get_count_active_warrior();
  engine::log(std::to_string(count));
  show_unlock_model(list_warriors, count, "archer");
}

}  // namespace game
