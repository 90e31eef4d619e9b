/*
 * Plays the game headless from small script files that wait, press keys and click buttons by name,
 * then judges each run by its exit code, its output or what it stored. Where stored values matter,
 * the test opens its own World on the same data directory once the process has ended and reads the
 * preferences the run left there. Each test has a fresh TempDir, so each game begins as a first
 * run.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

TEST(HeadlessRunner, AScriptClicksTheInterfacesButtonsByName) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "buy.txt").string();
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk before the game starts. The key press has to come before the purchases: a first run
  // cannot pay, its coin button is hidden, and clicking a hidden button stops the script.
  std::ofstream(script) << "# rich, then a melee unit and an archer bought with coins\n"
                           "wait 3\n"
                           "key U\n"
                           "wait 3\n"
                           "click btn_monster_\n"
                           "click btn_warrior_\n"
                           "click btn_open_card_panel\n"
                           "click btn_close_card_panel\n"
                           "wait 2\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  // Two purchases at 4 coins each leave 49999992.
  EXPECT_EQ(prefs.get_int("coin"), 50000000 - 4 - 4);
  EXPECT_EQ(prefs.get_int("coin_monster"), 132);
  EXPECT_EQ(prefs.get_int("coin_warrior"), 132);
  // The first run's board holds units on cells 2 and 12; purchases fill from cell 0.
  EXPECT_EQ(prefs.get_int("monster_type0"), 1);
  // The archer is bought second, so it lands in cell 1, after the melee unit in cell 0. Swapping
  // the two clicks in the script would swap the cells.
  EXPECT_EQ(prefs.get_int("warrior_type1"), 1);
}

TEST(HeadlessRunner, AScriptPlaysAWholeLevelIntoTheNextOne) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "level.txt").string();
  std::ofstream(script) << "# fight with the starting army, then decline the wheel\n"
                           "wait 3\n"
                           "click btn_fight\n"
                           "wait 1200\n"
                           "click no_thanks_btn\n"
                           "wait 90\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The exit code only tells that the script ran through; this line tells that the battle was won.
  EXPECT_NE(run.output.find("you win"), std::string::npos) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  EXPECT_EQ(prefs.get_int("level_general"), 1);
  EXPECT_GT(prefs.get_int("coin"), 0) << "the hits paid";
  // Cell 2 is one of the two cells a first run's board fills, so the unit has to be back there
  // after the fight.
  EXPECT_EQ(prefs.get_int("monster_type2"), 1) << "the fallen come back for the next level";
}

TEST(HeadlessRunner, AScriptClickingAHiddenButtonStops) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "hidden.txt").string();
  // A first run cannot pay: the coin button is hidden behind the advert one.
  std::ofstream(script) << "wait 3\nclick btn_monster_\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--scene",
                                                "levels", "--script", script});
  // A nonzero exit could have other causes, so the message is checked as well, with the button's
  // name in it.
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("no button named btn_monster_ on screen"), std::string::npos)
      << run.output;
}

}  // namespace
