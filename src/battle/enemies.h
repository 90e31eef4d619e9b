#pragma once

#include <vector>

#include "platform/object.h"

namespace game {

class Monster;
class Warrior;
class Players;
class GameController;

// The enemy army of the level, handed over by the level object at start. It
// sends its units against the player, hands them out as targets, forgets the
// fallen and ends the battle as won once none is left.
class Enemies : public engine::Component {
 public:
  std::vector<engine::Ref<Monster>> list_active_monsters;
  std::vector<engine::Ref<Warrior>> list_active_warriors;
  engine::Ref<Players> Players_script;

  void start() override;

  void choose_player_for_fight_start();
  void choose_another_player_for_fight();
  [[nodiscard]] engine::Ref<Monster> get_active_monster();
  [[nodiscard]] engine::Ref<Warrior> get_active_warrior();
  void remove_from_active_monsters(Monster* mons);
  void remove_from_active_warriors(Warrior* war);
  void check_if_all_enemies_died();
  void stop_all_enemies();
  void win_animation();

 private:
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
