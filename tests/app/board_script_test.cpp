/*
 * Drives the game program headless with small pointer scripts and checks where the units end up.
 * Each test writes a script into a temporary folder, runs the program with that folder for its
 * data, then opens a fresh world there and reads the board back from the preferences, so the
 * stored result is what gets checked. Two of the tests first arrange a board in a world of their
 * own and take the finger's screen positions from it.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/world.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

// The script line that puts the finger on a point of the level scene, as the
// runner's screen shows it.
std::string finger(engine::World& world, const char* verb, glm::vec3 point) {
  // The position is worked out in the given world, so it fits the program's run only if both show
  // the scene alike.
  const glm::vec2 at = testing_support::screen_point(world, point);
  return std::string(verb) + ' ' + std::to_string(at.x) + ' ' + std::to_string(at.y) + '\n';
}

TEST(HeadlessRunner, AScriptDragsAUnitAcrossTheBoardByCellName) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "drag.txt").string();
  // The stream is a temporary, so the file is closed at the end of this statement, before the
  // program reads it.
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
  // The melee unit has left cell 2 for cell 3, and the archer on 12, which the script does not
  // touch, must stay.
  EXPECT_EQ(prefs.get_int("monster_type2"), 0);
  EXPECT_EQ(prefs.get_int("monster_type3"), 1);
  EXPECT_EQ(prefs.get_int("warrior_type12"), 1);
}

TEST(HeadlessRunner, AScriptPressingTheHeadOfASecondRowUnitDragsThatUnit) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "head.txt").string();
  {
    // The head of the unit on 7 shows over the unit on 2, behind it.
    auto world = testing_support::make_level_world(dir.str());
    // An entry starts with the cell and the melee level, so this puts a level 1 unit on 7 and a
    // level 2 unit on 2.
    testing_support::arrange_board(*world, {{7, 1, 0}, {2, 2, 0}});
    std::ofstream(script) << "wait 3\n"
                          << finger(*world, "press", testing_support::head_of(*world, 7))
                          << "wait 2\n"
                          << finger(*world, "move", testing_support::head_over(*world, 7, 8))
                          << "wait 3\nrelease\nwait 2\n";
  }
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  EXPECT_EQ(prefs.get_int("monster_type7"), 0);
  EXPECT_EQ(prefs.get_int("monster_type8"), 1) << "under the held unit's feet";
  EXPECT_EQ(prefs.get_int("monster_type2"), 2) << "the unit behind stays";
  // Cell 3 lies beside 2 as 8 lies beside 7, so a drag that took the unit behind would have landed
  // here.
  EXPECT_EQ(prefs.get_int("monster_type3"), 0);
}

TEST(HeadlessRunner, AScriptDropOverAnotherLevelSaysSoOnlyWhenTheUnitGoesBack) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "refused.txt").string();
  {
    // The block ends this world before the program opens the same data folder with the arranged
    // board in it.
    auto world = testing_support::make_level_world(dir.str());
    // Both drops end over a unit of another level. The unit on 5 crosses the free cell 6 on its
    // way, while 11 and 12 are neighbours with no free cell between them.
    testing_support::arrange_board(*world, {{5, 1, 0}, {7, 2, 0}, {11, 1, 0}, {12, 2, 0}});
    using testing_support::head_of;
    using testing_support::head_over;
    std::ofstream(script) << "# 5 across the free 6, let go over the level 2 on 7: it lands on 6\n"
                          << "wait 3\n"
                          << finger(*world, "press", head_of(*world, 5)) << "wait 2\n"
                          << finger(*world, "move", head_over(*world, 5, 6)) << "wait 3\n"
                          << finger(*world, "move", head_over(*world, 5, 7)) << "wait 3\n"
                          << "release\nwait 3\n"
                          << "# 11 straight over the level 2 on 12: it goes back\n"
                          << finger(*world, "press", head_of(*world, 11)) << "wait 2\n"
                          << finger(*world, "move", head_over(*world, 11, 12)) << "wait 3\n"
                          << "release\nwait 3\n";
  }
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string toast = "toast: Only equal units merge";
  const auto shown = run.output.find(toast);
  ASSERT_NE(shown, std::string::npos) << run.output;
  // Two units are let go over an unequal one but a single message is expected, so a second search,
  // from one character past the first hit, must find nothing.
  EXPECT_EQ(run.output.find(toast, shown + 1), std::string::npos) << "once: " << run.output;
  // If the name were missing, find would return npos, the largest value, and this comparison would
  // fail too.
  EXPECT_GT(shown, run.output.find("cadre_11")) << "for the unit that went back";
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  EXPECT_EQ(prefs.get_int("monster_type5"), 0);
  EXPECT_EQ(prefs.get_int("monster_type6"), 1) << "on the free cell it crossed";
  EXPECT_EQ(prefs.get_int("monster_type7"), 2);
  EXPECT_EQ(prefs.get_int("monster_type11"), 1) << "back home";
  EXPECT_EQ(prefs.get_int("monster_type12"), 2);
}

TEST(HeadlessRunner, AScriptNamingNoSuchCellStops) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "bad.txt").string();
  // The board's cells are numbered 0 to 14, so 99 names none of them.
  std::ofstream(script) << "wait 2\npress-object cadre_99\nrelease\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("no object named cadre_99"), std::string::npos) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  EXPECT_EQ(world.prefs().get_int("monster_type2"), 1) << "the board is as the first run made it";
}

}  // namespace
