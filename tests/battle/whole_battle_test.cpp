#include <gtest/gtest.h>

#include "platform/log.h"
#include "scenes/battle_run.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::TempDir;

TEST(WholeBattle, StartingUnitsWinTheFirstLevel) {
  TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  world->step();
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  const game::BattleOutcome outcome = game::run_battle(*world, 120.0);
  EXPECT_TRUE(outcome.ended);
  EXPECT_TRUE(outcome.won);
  EXPECT_GT(outcome.coins, 0);
  EXPECT_EQ(engine::log_count("you win"), 1);
}

}  // namespace
