#pragma once

#include "battle/roster.h"

namespace game {

class Players;

// The enemy army of the level, handed over by the level object at start. It
// sends its units against the player, hands them out as targets, forgets the
// fallen and ends the battle as won once none is left.
class Enemies : public Roster {
 public:
  engine::Ref<Players> Players_script;

  Enemies() : Roster(Army::enemy) {}
  [[nodiscard]] Roster* opponent() const override;

  // Only the units that get a target switch their agents on.
  void choose_player_for_fight_start() { send_into_fight(); }
  void choose_another_player_for_fight() { send_another_into_fight(); }
  void check_if_all_enemies_died() { check_if_all_died(); }
  void stop_all_enemies() { stop_all(); }
};

}  // namespace game
