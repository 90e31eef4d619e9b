#pragma once

#include "battle/enemies.h"
#include "battle/roster.h"

namespace game {

// The player's living units: the ones standing on the board cells. It sends
// them into the fight, hands them out as targets, forgets the fallen and ends
// the battle as lost once none is left. It also follows the board's moves and
// merges.
class Players : public Roster {
 public:
  engine::Ref<Enemies> enemies_script;

  Players() : Roster(Army::player) {}

  // Board maintenance: the lists follow the units moved, merged away and
  // created by a merge.
  void change_monster(Monster* mns_from, Monster* mns_to);
  void change_warrior(Warrior* war_from, Warrior* war_to);
  void remove_from_list_monster(Monster* mns);
  void remove_from_list_warrior(Warrior* war);
  void add_to_list_active_monster(Monster* mns);
  void add_to_list_active_warrior(Warrior* war);

  // Our melee units switch their agents on even with nothing to chase.
  void choose_enemy_for_fight_start() { send_into_fight(); }
  void choose_another_enemy_for_fight() { send_another_into_fight(); }
  void check_if_all_players_died() { check_if_all_died(); }
  void stop_all_players() { stop_all(); }

  [[nodiscard]] Roster* opponent() const override;
};

}  // namespace game
