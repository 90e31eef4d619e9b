#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::game_program;
using testing_support::run_program;

// The game's own lines about why it stopped ("cadre-clash: ..." and the
// indented lines under one).
std::string failure_lines(const std::string& output) {
  std::istringstream lines(output);
  std::string kept;
  bool under = false;
  for (std::string line; std::getline(lines, line);) {
    under = line.rfind("cadre-clash: ", 0) == 0 || (under && line.rfind("  ", 0) == 0);
    if (under) kept += line + "\n";
  }
  return kept;
}

// The shipped data copied into `dir`, for a case to break.
fs::path copied_assets(const fs::path& dir) {
  const fs::path assets = dir / "assets";
  fs::copy(fs::path(CADRE_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
  return assets;
}

struct EarlyFault {
  const char* name;
  int exit_code;
  const char* says;
  // The program to run and its arguments, made in a fresh folder.
  std::function<std::vector<std::string>(const fs::path& dir, std::string& program)> make;
};

// A fault that stops the game before its first frame: the window exits with
// the headless run's code and lines instead of waiting for a click on its
// message box. A hang would end in the process runner's limit.
TEST(WindowExit, AnEarlyFaultEndsTheWindowRunAsItEndsAHeadlessOne) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  const std::vector<EarlyFault> faults = {
      {"a copy of the program with no data folder beside it", 6, "cannot read the game's data",
       [](const fs::path& dir, std::string& program) {
         fs::create_directories(dir / "bin");
         program = (dir / "bin/cadre-clash").string();
         fs::copy_file(game_program(), program);
         return std::vector<std::string>{"--data-dir", (dir / "data").string()};
       }},
      {"a data file missing", 6, "units.json: no such file",
       [](const fs::path& dir, std::string&) {
         const fs::path assets = copied_assets(dir);
         fs::remove(assets / "units.json");
         return std::vector<std::string>{"--asset-dir", assets.string(), "--data-dir",
                                         (dir / "data").string()};
       }},
      {"a data file that is not JSON", 6, "levels.json",
       [](const fs::path& dir, std::string&) {
         const fs::path assets = copied_assets(dir);
         std::ofstream(assets / "levels.json") << "{\"levels\": [";
         return std::vector<std::string>{"--asset-dir", assets.string(), "--data-dir",
                                         (dir / "data").string()};
       }},
      {"a saved game that cannot be opened", 6, "the saved game cannot be opened",
       [](const fs::path& dir, std::string&) {
         std::ofstream(dir / "data") << "not a folder";
         return std::vector<std::string>{"--data-dir", (dir / "data").string()};
       }},
      {"a setting that does not read as its kind", 2, "render.msaa",
       [](const fs::path& dir, std::string&) {
         return std::vector<std::string>{"--data-dir", (dir / "data").string(), "--set",
                                         "render.msaa=lots"};
       }},
  };
  for (const EarlyFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    testing_support::TempDir dir;
    std::string program = game_program();
    const std::vector<std::string> args = fault.make(dir.path(), program);

    std::vector<std::string> headless_args = {"--headless"};
    headless_args.insert(headless_args.end(), args.begin(), args.end());
    const auto headless = run_program(program, headless_args);
    ASSERT_EQ(headless.exit_code, fault.exit_code) << headless.output;
    const std::string said = failure_lines(headless.output);
    ASSERT_NE(said.find(fault.says), std::string::npos) << headless.output;

    const auto window = testing_support::run_game_window(args, {}, program);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->timed_out) << window->output;
    EXPECT_EQ(window->exit_code, fault.exit_code) << window->output;
    EXPECT_EQ(failure_lines(window->output), said) << window->output;
  }
}

}  // namespace
