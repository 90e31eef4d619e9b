/*
 * Passes the melee count from the store to the shared model display; without a store the models
 * stay as they are.
 */
#include "interface/new_character_monster.h"

#include "interface/unlock_model.h"
#include "progress/game_manager.h"

namespace game {

void NewCharacterMonster::show_unlock_monster() {
  if (!GameManager::instance) return;
  show_unlock_model(list_monsters, GameManager::instance->get_count_active_monster(), "melee");
}

}  // namespace game
