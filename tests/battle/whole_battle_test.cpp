/*
 * Plays complete battles, from a set-up board to the win or the loss, and judges them by the
 * outcome, the log and the panels. Each test builds its world in a fresh temporary directory and
 * clears the log before the fight starts, so that set-up lines do not count. run_battle then steps
 * the world until the battle ends or the given number of seconds has passed; the panel test steps
 * the world itself, because it has to interrupt the fight.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/text.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::count_objects_named;
using testing_support::enemy_monster;
using testing_support::SavedCell;
using testing_support::TempDir;

class WholeBattle : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    engine::clear_log();
  }
  void TearDown() override { engine::set_log_echo(true); }
};

// The tenth shipped level against a mixed board of the strength a player has
// by then.
const std::vector<SavedCell> mid_game_board = {
    {0, 5, 0}, {1, 3, 0}, {2, 2, 0}, {13, 0, 5}, {14, 0, 3},
};

// Builds a new world and save directory on each call, so progress from one fight cannot leak into
// the next. The log is cleared after the set-up, and the lines are returned by value because the
// next call clears them again.
std::vector<std::string> fight_log(std::uint64_t seed, game::BattleOutcome* outcome = nullptr) {
  TempDir dir;
  auto world = testing_support::make_level_world(dir.str(), seed);
  // Levels count from zero, so 9 is the tenth.
  game::GameManager::instance->setLevel(9);
  testing_support::arrange_board(*world, mid_game_board);
  world->step();
  engine::clear_log();
  game::start_fight(*world);
  const game::BattleOutcome result = game::run_battle(*world, 240.0);
  if (outcome != nullptr) *outcome = result;
  return engine::log_lines();
}

TEST_F(WholeBattle, StartingUnitsWinTheFirstLevel) {
  TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  world->step();
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  const game::BattleOutcome outcome = game::run_battle(*world, 120.0);
  EXPECT_TRUE(outcome.ended);
  EXPECT_TRUE(outcome.won);
  EXPECT_GT(outcome.coins, 0);
  // A fresh save starts with no coins, so the balance is exactly what this battle earned.
  EXPECT_EQ(game::GameManager::instance->getcoin(), outcome.coins);
  EXPECT_EQ(engine::log_count("you win"), 1);
}

TEST_F(WholeBattle, TheSameSeedPlaysTheSameBattle) {
  game::BattleOutcome first;
  game::BattleOutcome second;
  const std::vector<std::string> a = fight_log(7, &first);
  const std::vector<std::string> b = fight_log(7, &second);
  ASSERT_TRUE(first.ended);
  // Two empty or very short logs would also be equal; this shows there was a real battle to
  // compare.
  EXPECT_GT(a.size(), 100u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.coins, second.coins);
}

TEST_F(WholeBattle, EndsOnceAndLeavesNoHitEffectBehind) {
  TempDir dir;
  auto world = testing_support::make_level_world(dir.str(), 3);
  game::GameManager::instance->setLevel(9);
  testing_support::arrange_board(*world, mid_game_board);
  world->step();
  engine::clear_log();
  game::start_fight(*world);
  int most_effects = 0;
  const game::BattleOutcome outcome = game::run_battle(*world, 240.0, [&] {
    // Counted during the battle so that the zero count at the end means effects came and went, not
    // that none was ever made.
    most_effects = std::max(most_effects, count_objects_named(*world, "hit_effect"));
  });
  ASSERT_TRUE(outcome.ended);
  EXPECT_GT(most_effects, 0);
  // The panel's wait and the last effects and texts run out.
  world->run_seconds(3.0);
  // The sum is 1 when just one of the two messages was logged, once, whichever side won.
  EXPECT_EQ(engine::log_count("you win") + engine::log_count("you lose"), 1);
  const game::UiManager& ui = *game::UiManager::instance;
  EXPECT_EQ(ui.winpanel->active_self(), outcome.won);
  EXPECT_EQ(ui.lose_panel->active_self(), !outcome.won);
  EXPECT_EQ(count_objects_named(*world, "hit_effect"), 0);
  EXPECT_TRUE(world->find_objects_of_type<engine::TextMesh>(true).empty()) << "coin texts go too";
  EXPECT_EQ(ui.total_coin_in_level, outcome.coins);
  EXPECT_EQ(engine::log_count("coins") > 0, outcome.coins > 0);
}

// An unlock panel stops the board while it is open, but a blow that lands
// meanwhile still ends the battle, once.
TEST_F(WholeBattle, TheLastEnemyFallingWhileAPanelIsOpenStillWinsOnce) {
  game::LevelSceneData data =
      testing_support::one_level_data({enemy_monster(1, {0.0f, 0.0f, 3.0f}, "last")});
  data.units.monster.levels.at(0).health = 40;
  TempDir dir;
  auto world = testing_support::make_battle_world(dir.str(), data, {{2, 1, 0}});
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  // Waits until the melee unit has reached its enemy, so that the fight is under way when the
  // panel stops the board.
  ASSERT_TRUE(testing_support::step_until(
      *world, [] { return engine::log_count("reached") > 0; }, 20.0));
  game::UiManager& ui = *game::UiManager::instance;
  // Read before the win, which raises the level by one; a battle counted twice would show as level
  // + 2.
  const int level = game::GameManager::instance->getlevel();
  ui.show_panel_new_character_monster();
  ASSERT_FALSE(world->find_object_of_type<game::GameController>()->game_run);
  EXPECT_TRUE(testing_support::step_until(
      *world, [] { return engine::log_count("you win") == 1; }, 20.0))
      << "the fighting routine's last blow ends the battle";
  ui.btn_close_new_character_monster_panel();
  // Time for a second win to show up once the board runs again.
  world->run_seconds(3.0);
  EXPECT_EQ(engine::log_count("you win"), 1);
  EXPECT_TRUE(ui.winpanel->active_self());
  EXPECT_EQ(game::GameManager::instance->getlevel(), level + 1);
}

TEST_F(WholeBattle, AnArcherWithoutArrowsSaysSoAndTheBattleGoesOn) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  data.units.warrior.arrows.pool = 0;
  TempDir dir;
  auto world = testing_support::make_level_world(dir.str(), data);
  world->step();
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  const game::BattleOutcome outcome = game::run_battle(*world, 120.0);
  EXPECT_TRUE(outcome.ended);
  EXPECT_TRUE(outcome.won) << "the melee unit wins the first level alone";
  // Reported once for the whole battle, however many shots are dropped.
  EXPECT_EQ(engine::log_count("archer warrior_1 has no arrows: its shots are dropped"), 1);
}

TEST_F(WholeBattle, ALevelWithoutUnitsSaysSoAndTheFightStillRuns) {
  TempDir dir;
  auto world = testing_support::make_battle_world(dir.str(), testing_support::one_level_data({}),
                                                  {{2, 1, 0}, {12, 0, 1}});
  // This line is logged while the world is being made, so it is checked before the log is cleared.
  EXPECT_GE(engine::log_count("level_1 has no enemy units"), 1);
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  const game::BattleOutcome outcome = game::run_battle(*world, 10.0);
  // run_battle gives up after 10 seconds: with no enemy there is no last one to fall, so neither a
  // win nor a loss is reached.
  EXPECT_FALSE(outcome.ended) << "nobody is left to end it";
  EXPECT_GE(engine::log_count("finish game, warrior -> player"), 1);
  EXPECT_TRUE(world->find_object_of_type<game::GameController>()->game_run);
}

TEST_F(WholeBattle, AUnitOffTheWalkableGroundSaysSoAndTheBattleGoesOn) {
  TempDir dir;
  // The stray stands at x = 40, off the walkable ground; the dummy stands on it, so the melee unit
  // still has someone to fight.
  auto world = testing_support::make_battle_world(
      dir.str(),
      testing_support::one_level_data({enemy_monster(1, {40.0f, 0.0f, 5.0f}, "stray"),
                                       enemy_monster(1, {0.0f, 0.0f, 5.0f}, "dummy")}),
      {{2, 2, 0}, {12, 0, 2}});
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  const game::BattleOutcome outcome = game::run_battle(*world, 120.0);
  const auto& lines = engine::log_lines();
  // Both words must be in the same line, so a line that names the stray for another reason does
  // not count.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("stray") != std::string::npos && line.find("mesh") != std::string::npos;
  })) << "the stray unit is reported";
  // The archer's arrows reach it where the melee unit cannot.
  EXPECT_TRUE(outcome.ended);
  EXPECT_TRUE(outcome.won);
}

}  // namespace
