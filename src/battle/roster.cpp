/*
 * Keeps the living units of one army and runs its side of the battle. At the start melee units are
 * sent at units drawn from the opponent's lists, while archers only begin their shooting
 * animation. Removing a fallen unit leads straight into the battle-end test, which asks the game
 * controller whether the battle ends now, then stops both armies, shows the result panel and plays
 * the winners' animation.
 */
#include "battle/roster.h"

#include <algorithm>

#include "battle/monster.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/random.h"

namespace game {

namespace {
template <class Unit>
engine::Ref<Unit> pick_unit(engine::Random& random, const std::vector<engine::Ref<Unit>>& list) {
  // An empty list returns before the draw, so it takes no number from the random sequence. The
  // index below relies on a range that leaves out its upper bound: three units give 0, 1 or 2.
  if (list.empty()) return {};
  return list[static_cast<std::size_t>(random.range(0, static_cast<int>(list.size())))];
}

}  // namespace

void Roster::start() { game_controller_script = world().find_object_of_type<GameController>(); }

engine::Ref<Monster> Roster::get_active_monster() {
  return pick_unit(world().random(), list_active_monsters);
}

engine::Ref<Warrior> Roster::get_active_warrior() {
  return pick_unit(world().random(), list_active_warriors);
}

engine::SceneObject* Roster::pick_target() {
  // Tested with one draw, answered with a second: deliberate, the recorded battles replay it.
  if (get_active_monster()) return &get_active_monster()->object();
  if (get_active_warrior()) return &get_active_warrior()->object();
  return nullptr;
}

void Roster::send_into_fight() {
  // By index: the count is read again every round.
  for (std::size_t i = 0; i < list_active_monsters.size(); ++i) {
    Monster* unit = list_active_monsters[i].get();
    if (unit == nullptr) continue;
    // The player's army switches its agents on even when nothing is left to
    // chase; the enemy's are switched on by set_destination, only for units
    // with a target.
    if (army_ == Army::player) unit->switch_agent(true);
    Roster* foes = opponent();
    if (foes == nullptr) continue;
    if (engine::SceneObject* foe = foes->pick_target()) unit->set_destination(foe);
  }
  // Archers need no target here: they choose one at each release of the shooting animation.
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("hit");
  }
}

void Roster::send_another_into_fight() {
  Roster* foes = opponent();
  if (foes == nullptr) return;
  engine::Ref<Monster> unit = get_active_monster();
  engine::Ref<Monster> foe = foes->get_active_monster();
  if (!unit || !foe) return;
  unit->set_destination(&foe->object());
}

void Roster::remove_from_active_monsters(Monster* mons) {
  // The unit must leave the list before the test, or the last one to fall would still count as
  // living.
  remove_first(list_active_monsters, mons);
  check_if_all_died();
}

void Roster::remove_from_active_warriors(Warrior* war) {
  remove_first(list_active_warriors, war);
  check_if_all_died();
}

void Roster::check_if_all_died() {
  if (!list_active_warriors.empty() || !list_active_monsters.empty()) return;
  // Chasing units repeat this test in their update, so a false from end_battle has to stop here;
  // otherwise the panel and the win animation would start again.
  if (!game_controller_script || !game_controller_script->end_battle()) return;
  stop_all();
  Roster* winners = opponent();
  if (winners != nullptr) winners->stop_all();
  const bool lost = army_ == Army::player;
  if (UiManager::instance) {
    if (lost) {
      UiManager::instance->show_lose();
    } else {
      UiManager::instance->show_win();
    }
  }
  if (winners != nullptr) winners->win_animation();
  engine::log(lost ? "you lose" : "you win");
}

void Roster::stop_all() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->switch_agent(false);
  }
}

void Roster::win_animation() {
  for (const auto& unit : list_active_monsters) {
    if (unit) unit->animate_monster("win");
  }
  for (const auto& archer : list_active_warriors) {
    if (archer) archer->animate_warrior("win");
  }
}

namespace {
template <class Unit>
double standing(const std::vector<engine::Ref<Unit>>& units) {
  double sum = 0.0;
  for (const auto& unit : units) {
    // Fallen units are skipped and health below zero counts as 0, so living units with 40 and 25
    // give 65 whatever the dead were left with.
    if (unit && unit->active) sum += std::max(0, unit->health);
  }
  return sum;
}
}  // namespace

double Roster::health_standing() const {
  return standing(list_active_monsters) + standing(list_active_warriors);
}

}  // namespace game
