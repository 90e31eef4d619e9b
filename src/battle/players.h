#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

class Monster;
class Warrior;
class Enemies;
class GameController;

// The player's living units: the ones standing on the board cells. It sends
// them into the fight, hands them out as targets, forgets the fallen and ends
// the battle as lost once none is left. It also follows the board's moves and
// merges.
class Players : public engine::Component {
 public:
  std::vector<engine::Ref<Monster>> list_active_monsters;
  std::vector<engine::Ref<Warrior>> list_active_warriors;
  engine::Ref<Enemies> enemies_script;

  void start() override;

  void choose_enemy_for_fight_start();
  void choose_another_enemy_for_fight();
  [[nodiscard]] engine::Ref<Monster> get_active_monster();
  [[nodiscard]] engine::Ref<Warrior> get_active_warrior();
  void remove_from_active_monsters(Monster* mons);
  void remove_from_active_warriors(Warrior* war);
  void check_if_all_players_died();
  void stop_all_players();
  void win_animation();

  // Board maintenance.
  void change_monster(Monster* mns_from, Monster* mns_to);
  void change_warrior(Warrior* war_from, Warrior* war_to);
  void remove_from_list_monster(Monster* mns);
  void remove_from_list_warrior(Warrior* war);
  void add_to_list_active_monster(Monster* mns);
  void add_to_list_active_warrior(Warrior* war);

 private:
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
