/*
 * Points the enemy army at the player's roster, whose full type the upcast needs.
 */
#include "battle/enemies.h"

#include "battle/players.h"

namespace game {

Roster* Enemies::opponent() const { return Players_script.get(); }

}  // namespace game
