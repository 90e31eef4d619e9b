/*
 * Starts the game headless under chosen locale variables, stored choices and settings, and leaves
 * the comparison to the script's expect-text lines, so a wrong language shows as a nonzero exit
 * code. Because the game does the checking, the second test makes sure that a label with another
 * text really fails the run.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

// The language a headless game starts in, from the locale, the player's
// stored choice and the `language` setting: its fight button and its level
// title (a text the game writes at run time) tell.
TEST(GameLanguage, TheSettingWinsOverTheStoredChoiceWhichWinsOverTheLocale) {
  // env holds NAME=value pairs for the game's environment, extra holds arguments added at the end
  // of its command line, and the last two fields are the texts expected on screen.
  struct Row {
    std::vector<std::string> env;
    std::string stored;  // the settings panel's choice; empty: none
    std::vector<std::string> extra;
    std::string fight;
    std::string level;
  };
  // Several rows set two sources against each other: LC_ALL=fr_FR over LANG=de_AT gives French,
  // and LC_MESSAGES=C over LANG=de_DE gives English. pt_PT gets the same texts as the setting
  // pt-BR.
  const Row rows[] = {
      {{}, "", {}, "FIGHT", "LEVEL1"},
      {{"LANG=de_DE.UTF-8"}, "", {}, "KAMPF", "LEVEL 1"},
      {{"LANG=de_DE.UTF-8"}, "", {"--set", "language=en"}, "FIGHT", "LEVEL1"},
      {{"LANG=de_AT.UTF-8", "LC_ALL=fr_FR.UTF-8"}, "", {}, "COMBATTRE", "NIVEAU 1"},
      {{"LANG=de_DE.UTF-8", "LC_MESSAGES=C"}, "", {}, "FIGHT", "LEVEL1"},
      {{"LANG=pt_PT.UTF-8"}, "", {}, "LUTAR", "NÍVEL 1"},
      {{"LANG=de_DE.UTF-8"}, "es", {}, "LUCHAR", "NIVEL 1"},
      {{"LANG=de_DE.UTF-8"}, "es", {"--set", "language=pt-BR"}, "LUTAR", "NÍVEL 1"},
      // A stored value that is no language of the game is passed over.
      {{"LANG=fr_FR.UTF-8"}, "klingon", {}, "COMBATTRE", "NIVEAU 1"},
  };
  for (const Row& row : rows) {
    testing_support::TempDir dir;
    // This World is gone at the end of the block, before the game opens the same data directory.
    // Without a stored choice nothing is written beforehand.
    if (!row.stored.empty()) {
      engine::World world(testing_support::headless_settings(dir.str()));
      world.prefs().set_string("language", row.stored);
    }
    const std::string script = (dir.path() / "language.txt").string();
    std::ofstream(script) << "wait 3\nexpect-text btn_fight_label " << row.fight
                          << "\nexpect-text level_nbr_txt " << row.level << "\n";
    // env reads its arguments in order: the assignments first, then the program, then that
    // program's own arguments. The third row becomes LANG=de_DE.UTF-8, the game, its usual flags,
    // then --set language=en.
    std::vector<std::string> args = row.env;
    // The remote address points at an unused local port, so the labels do not depend on a content
    // server.
    args.insert(args.end(), {testing_support::game_program(), "--headless", "--scene", "levels",
                             "--data-dir", dir.str(), "--set",
                             "remote.base_url=http://127.0.0.1:" +
                                 std::to_string(testing_support::unused_port()),
                             "--script", script});
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const auto run = testing_support::run_program("/usr/bin/env", args);
    // EXPECT rather than ASSERT, so one failing language does not hide the rows after it.
    EXPECT_EQ(run.exit_code, 0) << row.fight << " " << row.stored << "\n" << run.output;
  }
}

TEST(GameLanguage, ALabelThatReadsOtherwiseFailsTheScript) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "language.txt").string();
  std::ofstream(script) << "wait 3\nexpect-text btn_fight_label KAMPF\n";
  const auto run = testing_support::run_program(
      testing_support::game_program(),
      {"--headless", "--scene", "levels", "--data-dir", dir.str(), "--set",
       "remote.base_url=http://127.0.0.1:" + std::to_string(testing_support::unused_port()),
       "--script", script});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("script line 2: the label btn_fight_label reads \"FIGHT\", not "
                            "\"KAMPF\""),
            std::string::npos)
      << run.output;
}

}  // namespace
