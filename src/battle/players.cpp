#include "battle/players.h"

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/roster_pick.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"

namespace game {

void Players::start() { game_controller_script = world().find_object_of_type<GameController>(); }

engine::Ref<Monster> Players::get_active_monster() {
  return pick_unit(world().random(), list_active_monsters);
}

engine::Ref<Warrior> Players::get_active_warrior() {
  return pick_unit(world().random(), list_active_warriors);
}

void Players::choose_enemy_for_fight_start() {
  // By index: the count is read again every round.
  for (std::size_t i = 0; i < list_active_monsters.size(); ++i) {
    Monster* unit = list_active_monsters[i].get();
    if (unit == nullptr) continue;
    // Our side switches its agents on even when nothing is left to chase.
    unit->switch_agent(true);
    if (!enemies_script) continue;
    if (enemies_script->get_active_monster()) {
      unit->set_destination(&enemies_script->get_active_monster()->object());
    } else if (enemies_script->get_active_warrior()) {
      unit->set_destination(&enemies_script->get_active_warrior()->object());
    }
  }
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("hit");
  }
}

void Players::choose_another_enemy_for_fight() {
  if (!enemies_script) return;
  engine::Ref<Monster> unit = get_active_monster();
  engine::Ref<Monster> foe = enemies_script->get_active_monster();
  if (!unit || !foe) return;
  unit->set_destination(&foe->object());
}

void Players::remove_from_active_monsters(Monster* mons) {
  remove_first(list_active_monsters, mons);
  check_if_all_players_died();
}

void Players::remove_from_active_warriors(Warrior* war) {
  remove_first(list_active_warriors, war);
  check_if_all_players_died();
}

void Players::check_if_all_players_died() {
  if (!list_active_warriors.empty() || !list_active_monsters.empty()) return;
  // The end happens once, however often this is reached, and also while a
  // panel holds the board.
  if (!game_controller_script || !game_controller_script->end_battle()) return;
  stop_all_players();
  if (enemies_script) enemies_script->stop_all_enemies();
  if (UiManager::instance) UiManager::instance->show_lose();
  if (enemies_script) enemies_script->win_animation();
  engine::log("you lose");
}

void Players::stop_all_players() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->switch_agent(false);
  }
}

void Players::win_animation() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->animate_monster("win");
  }
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("win");
  }
}

void Players::change_monster(Monster* mns_from, Monster* mns_to) {
  for (auto& entry : list_active_monsters) {
    if (entry == mns_from) {
      entry = mns_to;
      return;
    }
  }
}

void Players::change_warrior(Warrior* war_from, Warrior* war_to) {
  for (auto& entry : list_active_warriors) {
    if (entry == war_from) {
      entry = war_to;
      return;
    }
  }
}

namespace {
// Writes "none" for every unit passed over before the one removed.
template <class Unit>
void remove_with_trace(std::vector<engine::Ref<Unit>>& list, const Unit* unit) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == unit) {
      list.erase(it);
      return;
    }
    engine::log("none");
  }
}
}  // namespace

void Players::remove_from_list_monster(Monster* mns) {
  remove_with_trace(list_active_monsters, mns);
}

void Players::remove_from_list_warrior(Warrior* war) {
  remove_with_trace(list_active_warriors, war);
}

void Players::add_to_list_active_monster(Monster* mns) { list_active_monsters.emplace_back(mns); }

void Players::add_to_list_active_warrior(Warrior* war) { list_active_warriors.emplace_back(war); }

}  // namespace game
