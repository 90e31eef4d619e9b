#pragma once

#include <vector>

#include "platform/log.h"
#include "platform/object.h"

namespace game {

class Monster;
class Warrior;
class GameController;

// The living units of one army, the same for both: it sends them into the
// fight, hands them out as targets to the other army, forgets the fallen and
// ends the battle once none is left. `Players` and `Enemies` give it their
// names and say which army it is.
class Roster : public engine::Component {
 public:
  std::vector<engine::Ref<Monster>> list_active_monsters;
  std::vector<engine::Ref<Warrior>> list_active_warriors;

  void start() override;

  // A uniformly drawn living unit of that kind, or none; every call draws anew.
  [[nodiscard]] engine::Ref<Monster> get_active_monster();
  [[nodiscard]] engine::Ref<Warrior> get_active_warrior();
  // A unit for one of the other army to go after, melee units first; none
  // when this army is empty.
  [[nodiscard]] engine::SceneObject* pick_target();
  // A fallen unit leaves; the battle-end test runs even when it was not listed.
  void remove_from_active_monsters(Monster* mons);
  void remove_from_active_warriors(Warrior* war);
  // The battle-end test: once this army is empty, the battle ends as lost for
  // it, once however often this is reached, and also while a panel holds the
  // board.
  void check_if_all_died();
  void win_animation();
  // The health its living units still have, summed.
  [[nodiscard]] double health_standing() const;

  // The other army's roster, as the scene sets it; none when unset.
  [[nodiscard]] virtual Roster* opponent() const = 0;

 protected:
  enum class Army { player, enemy };
  explicit Roster(Army army) : army_(army) {}

  void send_into_fight();
  // One random melee unit of this army goes after a random melee unit of the
  // other; nothing when either has none.
  void send_another_into_fight();
  // Switches the melee units' agents off; archers keep their animation.
  void stop_all();

 private:
  const Army army_;
  engine::Ref<GameController> game_controller_script;
};

// Removes the first entry that is the same unit; with `trace`, writes "none"
// for every unit passed over before it.
template <class Unit>
void remove_first(std::vector<engine::Ref<Unit>>& list, const Unit* unit, bool trace = false) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it == unit) {
      list.erase(it);
      return;
    }
    if (trace) engine::log("none");
  }
}

}  // namespace game
