#include "battle/players.h"

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/warrior.h"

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
}  // namespace

Roster* Players::opponent() const { return enemies_script.get(); }

void Players::change_monster(Monster* mns_from, Monster* mns_to) {
  replace_first(list_active_monsters, mns_from, mns_to);
}

void Players::change_warrior(Warrior* war_from, Warrior* war_to) {
  replace_first(list_active_warriors, war_from, war_to);
}

void Players::remove_from_list_monster(Monster* mns) {
  remove_first(list_active_monsters, mns, /*trace=*/true);
}

void Players::remove_from_list_warrior(Warrior* war) {
  remove_first(list_active_warriors, war, /*trace=*/true);
}

void Players::add_to_list_active_monster(Monster* mns) { list_active_monsters.emplace_back(mns); }

void Players::add_to_list_active_warrior(Warrior* war) { list_active_warriors.emplace_back(war); }

}  // namespace game
