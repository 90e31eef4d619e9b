#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "platform/world.h"

namespace game {

// A player's army as the board save holds it: the level of every melee unit
// and of every archer.
struct Army {
  std::vector<int> monsters;
  std::vector<int> warriors;
};

// What the store holds between two levels for a player.
struct Progress {
  int level = 0;  // the stored level number; 0 plays the first template
  int coin = 0;
  int coin_monster = 4;
  int coin_warrior = 4;
  Army army;
};

// Writes a player's progress into the store as the game keeps it, with the
// first-run marker so that nothing is reset: melee units on the front cells
// from cell 0 on, archers on the back cells from the last cell down. Units
// beyond the board's `cell_count` cells are dropped with a log line.
void store_progress(engine::Preferences& prefs, const Progress& progress, int cell_count = 15);

// Starts the fight of the running level scene as the fight button does: the
// player's roster first, then the enemy's. False (with a log line) when the
// scene has no rosters.
bool start_fight(engine::World& world);

struct BattleOutcome {
  bool ended = false;  // the battle-end test ran (false: the time limit passed)
  bool won = false;
  double seconds = 0.0;  // game time from the fight start to the end
  std::uint64_t frames = 0;
  int coins = 0;  // earned in the level scene
  int enemies_left = 0;
  int players_left = 0;
};

// Steps the running level scene until its battle ends or `limit_seconds` of
// game time pass. `per_frame` runs after every frame when set.
BattleOutcome run_battle(engine::World& world, double limit_seconds,
                         const std::function<void()>& per_frame = {});

// Loads the level scene and lets its start hooks run, so the board and the
// enemy line-up stand ready for the fight.
void load_level_scene(engine::World& world);

}  // namespace game
