#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::read_all;

namespace fs = std::filesystem;
using testing_support::game_program;
using testing_support::run_program;

// The window as a player starts it: no --log of the test's own.
std::optional<testing_support::ProcessResult> play_window(const std::vector<std::string>& args) {
  const auto xvfb = testing_support::find_on_path("xvfb-run");
  if (!xvfb) return std::nullopt;
  std::vector<std::string> all = {"-u",
                                  "SDL_VIDEODRIVER",
                                  "SDL_AUDIODRIVER=dummy",
                                  "ASAN_OPTIONS=detect_leaks=0",
                                  *xvfb,
                                  "-a",
                                  "-s",
                                  "-screen 0 600x1000x24",
                                  game_program()};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("/usr/bin/env", all);
}

// Started from a terminal, the window writes its log to log.txt in the data
// folder and keeps the run before as log.1.txt; the terminal sees failures
// only.
TEST(WindowLog, TheWindowWritesItsLinesToTheDataFolderAndKeepsTheRunBefore) {
  testing_support::TempDir dir;
  const fs::path data = dir.path() / "data";
  const std::vector<std::string> args = {"--data-dir",   data.string(), "--scene",  "levels",
                                         "--fixed-step", "0.0166667",   "--frames", "5"};
  const auto first = play_window(args);
  if (!first) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  ASSERT_EQ(first->exit_code, 0) << first->output;
  const std::string first_log = read_all(data / "log.txt");
  EXPECT_NE(first_log.find("drawing with"), std::string::npos) << first_log;
  EXPECT_EQ(first->output.find("drawing with"), std::string::npos) << first->output;

  // A failure of the second run shows on the terminal; its lines go to the
  // file, the first run's beside it.
  const fs::path script = dir.path() / "bad.txt";
  std::ofstream(script) << "wait 2\nclick no_such_button\n";
  std::vector<std::string> failing = args;
  failing.insert(failing.end(), {"--script", script.string()});
  const auto second = play_window(failing);
  ASSERT_TRUE(second);
  EXPECT_NE(second->exit_code, 0);
  EXPECT_NE(second->output.find("cadre-clash: "), std::string::npos) << second->output;
  EXPECT_NE(second->output.find("no_such_button"), std::string::npos) << second->output;
  EXPECT_EQ(second->output.find("drawing with"), std::string::npos) << second->output;
  EXPECT_EQ(read_all(data / "log.1.txt"), first_log);
  EXPECT_NE(read_all(data / "log.txt").find("drawing with"), std::string::npos);
}

// --log chooses: - prints every line, a file takes them; a headless run
// prints them as before and leaves no log file.
TEST(WindowLog, TheLogFlagChoosesWhereTheLinesGo) {
  testing_support::TempDir dir;
  const auto printed = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "printed").string(), "--log", "-", "--scene", "levels",
       "--fixed-step", "0.0166667", "--frames", "5"});
  if (!printed) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  ASSERT_EQ(printed->exit_code, 0) << printed->output;
  EXPECT_NE(printed->output.find("drawing with"), std::string::npos) << printed->output;
  EXPECT_FALSE(fs::exists(dir.path() / "printed" / "log.txt"));

  const fs::path chosen = dir.path() / "elsewhere" / "game.log";
  const auto filed = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "filed").string(), "--log", chosen.string(), "--scene", "levels",
       "--fixed-step", "0.0166667", "--frames", "5"});
  ASSERT_TRUE(filed);
  ASSERT_EQ(filed->exit_code, 0) << filed->output;
  EXPECT_NE(read_all(chosen).find("drawing with"), std::string::npos);
  EXPECT_EQ(filed->output.find("drawing with"), std::string::npos) << filed->output;

  const auto headless =
      run_program(game_program(), {"--headless", "--data-dir", (dir.path() / "headless").string(),
                                   "--scene", "levels", "--frames", "5"});
  ASSERT_EQ(headless.exit_code, 0) << headless.output;
  EXPECT_NE(headless.output.find("advert network started"), std::string::npos) << headless.output;
  EXPECT_FALSE(fs::exists(dir.path() / "headless" / "log.txt"));
}

}  // namespace
