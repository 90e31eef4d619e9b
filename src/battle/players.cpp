#include "battle/players.h"

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "platform/log.h"

namespace game {

namespace {
// The first entry that is the same unit takes the other's place; the list
// keeps its order and length.
template <class Unit>
void replace_first(std::vector<engine::Ref<Unit>>& list, const Unit* from, Unit* to) {
  for (auto& entry : list) {
    if (entry == from) {
      entry = to;
      return;
    }
  }
}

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

Roster* Players::opponent() const { return enemies_script.get(); }

void Players::change_monster(Monster* mns_from, Monster* mns_to) {
  replace_first(list_active_monsters, mns_from, mns_to);
}

void Players::change_warrior(Warrior* war_from, Warrior* war_to) {
  replace_first(list_active_warriors, war_from, war_to);
}

void Players::remove_from_list_monster(Monster* mns) {
  remove_with_trace(list_active_monsters, mns);
}

void Players::remove_from_list_warrior(Warrior* war) {
  remove_with_trace(list_active_warriors, war);
}

void Players::add_to_list_active_monster(Monster* mns) { list_active_monsters.emplace_back(mns); }

void Players::add_to_list_active_warrior(Warrior* war) { list_active_warriors.emplace_back(war); }

}  // namespace game
