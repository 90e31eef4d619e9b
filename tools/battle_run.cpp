/*
 * Drives a battle without the interface: it writes a player's progress into the preferences store,
 * loads the level scene, starts the fight and steps the world until the battle is over or time
 * runs out. The functions share no state of their own; they meet in the store and in the scene
 * objects looked up in the world. The order matters: progress goes in before the scene loads,
 * because the start hooks restore the board, and run_battle does not start the fight itself.
 */
#include "battle_run.h"

#include <algorithm>
#include <functional>
#include <string>

#include "battle/enemies.h"
#include "battle/players.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "scenes/scenes.h"

namespace game {

namespace {
std::string cell_key(const char* prefix, int index) { return prefix + std::to_string(index); }
}  // namespace

void store_progress(engine::Preferences& prefs, const Progress& progress, int cell_count) {
  prefs.set_int("firsttime_genaral", 0);
  prefs.set_int("level_general", progress.level);
  prefs.set_int("coin", progress.coin);
  prefs.set_int("coin_monster", progress.coin_monster);
  prefs.set_int("coin_warrior", progress.coin_warrior);
  // Starting from 1 means an empty army still stores 1 as its highest level.
  int top_monster = 1;
  int top_warrior = 1;
  for (const int level : progress.army.monsters) top_monster = std::max(top_monster, level);
  for (const int level : progress.army.warriors) top_warrior = std::max(top_warrior, level);
  prefs.set_int("count_monster", top_monster);
  prefs.set_int("count_warrior", top_warrior);
  // Clears both keys of each cell first, so units from an earlier save do not linger where this
  // army places none.
  for (int i = 0; i < cell_count; ++i) {
    prefs.set_int(cell_key("monster_type", i), 0);
    prefs.set_int(cell_key("warrior_type", i), 0);
  }
  // The two indexes close in on each other, so no cell gets two units. With 15 cells, 10 melee
  // units take 0 to 9, archers take 14 down to 10, and a sixth archer finds front 10 above back 9
  // and is dropped.
  int front = 0;
  int back = cell_count - 1;
  for (const int level : progress.army.monsters) {
    if (front > back) {
      engine::log("board full: a melee unit of level " + std::to_string(level) + " is left out");
      continue;
    }
    prefs.set_int(cell_key("monster_type", front++), level);
  }
  for (const int level : progress.army.warriors) {
    if (front > back) {
      engine::log("board full: an archer of level " + std::to_string(level) + " is left out");
      continue;
    }
    prefs.set_int(cell_key("warrior_type", back--), level);
  }
  prefs.save();
}

bool start_fight(engine::World& world) {
  auto* controller = world.find_object_of_type<GameController>();
  if (controller == nullptr || !controller->players_scripts || !controller->enemies_script) {
    engine::log("no rosters in the scene: the fight cannot start");
    return false;
  }
  controller->begin_fight();
  return true;
}

void load_level_scene(engine::World& world) {
  world.load_scene(level_scene_name);
  // Start hooks: the board is restored and the level copied in; then the
  // level copy's own start hands its units to the enemy roster.
  world.run_frames(2);
}

BattleOutcome run_battle(engine::World& world, double limit_seconds,
                         const std::function<void()>& per_frame) {
  BattleOutcome outcome;
  auto* controller = world.find_object_of_type<GameController>();
  auto* players = world.find_object_of_type<Players>();
  auto* enemies = world.find_object_of_type<Enemies>();
  if (controller == nullptr || players == nullptr || enemies == nullptr) {
    engine::log("no level scene running: no battle to run");
    return outcome;
  }
  const double start = world.time();
  const std::uint64_t first_frame = world.frame_count();
  const auto over = [controller] { return controller->phase() == GameController::Phase::over; };
  // The limit is tested between frames, so the last step may run slightly past it.
  while (!over() && world.time() - start < limit_seconds) {
    world.step();
    if (per_frame) per_frame();
  }
  // Asked again after the loop, so a battle that ends on the very frame that reaches the limit
  // still counts as ended.
  outcome.ended = over();
  outcome.seconds = world.time() - start;
  outcome.frames = world.frame_count() - first_frame;
  outcome.enemies_left =
      static_cast<int>(enemies->list_active_monsters.size() + enemies->list_active_warriors.size());
  outcome.players_left =
      static_cast<int>(players->list_active_monsters.size() + players->list_active_warriors.size());
  // A timeout is never a win, and an ended battle with both sides empty counts as won.
  outcome.won = outcome.ended && outcome.enemies_left == 0;
  if (UiManager::instance) outcome.coins = UiManager::instance->total_coin_in_level;
  return outcome;
}

}  // namespace game
