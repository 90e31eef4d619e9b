#include "battle/enemies.h"

#include "battle/monster.h"
#include "battle/players.h"
#include "battle/roster_pick.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"

namespace game {

void Enemies::start() { game_controller_script = world().find_object_of_type<GameController>(); }

engine::Ref<Monster> Enemies::get_active_monster() {
  return pick_unit(world().random(), list_active_monsters);
}

engine::Ref<Warrior> Enemies::get_active_warrior() {
  return pick_unit(world().random(), list_active_warriors);
}

void Enemies::choose_player_for_fight_start() {
  // Agents are switched on by set_destination, only for units with a target.
  for (std::size_t i = 0; i < list_active_monsters.size(); ++i) {
    Monster* unit = list_active_monsters[i].get();
    if (unit == nullptr || !Players_script) continue;
    if (Players_script->get_active_monster()) {
      unit->set_destination(&Players_script->get_active_monster()->object());
    } else if (Players_script->get_active_warrior()) {
      unit->set_destination(&Players_script->get_active_warrior()->object());
    }
  }
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("hit");
  }
}

void Enemies::choose_another_player_for_fight() {
  if (!Players_script) return;
  engine::Ref<Monster> unit = get_active_monster();
  engine::Ref<Monster> foe = Players_script->get_active_monster();
  if (!unit || !foe) return;
  unit->set_destination(&foe->object());
}

void Enemies::remove_from_active_monsters(Monster* mons) {
  remove_first(list_active_monsters, mons);
  check_if_all_enemies_died();
}

void Enemies::remove_from_active_warriors(Warrior* war) {
  remove_first(list_active_warriors, war);
  check_if_all_enemies_died();
}

void Enemies::check_if_all_enemies_died() {
  if (!list_active_warriors.empty() || !list_active_monsters.empty()) return;
  if (!game_controller_script || !game_controller_script->end_battle()) return;
  stop_all_enemies();
  if (Players_script) Players_script->stop_all_players();
  if (UiManager::instance) UiManager::instance->show_win();
  if (Players_script) Players_script->win_animation();
  engine::log("you win");
}

void Enemies::stop_all_enemies() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->switch_agent(false);
  }
}

void Enemies::win_animation() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->animate_monster("win");
  }
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("win");
  }
}

}  // namespace game
