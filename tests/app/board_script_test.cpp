#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

TEST(HeadlessRunner, AScriptDragsAUnitAcrossTheBoardByCellName) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "drag.txt").string();
  std::ofstream(script) << "# the starting melee unit moves one cell along\n"
                           "wait 3\n"
                           "press-object cadre_2\n"
                           "wait 2\n"
                           "move-object cadre_3\n"
                           "wait 3\n"
                           "release\n"
                           "wait 2\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("cadre_3"), std::string::npos) << "the landing cell was logged";
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  EXPECT_EQ(prefs.get_int("monster_type2"), 0);
  EXPECT_EQ(prefs.get_int("monster_type3"), 1);
  EXPECT_EQ(prefs.get_int("warrior_type12"), 1);
}

TEST(HeadlessRunner, AScriptNamingNoSuchCellStops) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "bad.txt").string();
  std::ofstream(script) << "wait 2\npress-object cadre_99\nrelease\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("no object named cadre_99"), std::string::npos) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  EXPECT_EQ(world.prefs().get_int("monster_type2"), 1) << "the board is as the first run made it";
}

}  // namespace
