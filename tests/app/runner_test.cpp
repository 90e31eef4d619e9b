#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/command_line.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

int stored_key_count(const std::filesystem::path& db_path) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return count;
}

TEST(HeadlessRunner, FreshDataFolderHoldsExactlyTheFirstRunKeys) {
  testing_support::TempDir dir;
  // The first scene has handed over to the level scene by then.
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--frames", "5"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "prefs.db"));
  EXPECT_EQ(stored_key_count(dir.path() / "prefs.db"), 9 + 2 + 30);
  engine::World world(testing_support::headless_settings(dir.str()));
  auto& prefs = world.prefs();
  // 9 integers, 2 strings and two keys for each of the 15 cells.
  int cell_keys = 0;
  for (int i = 0; i < 40; ++i) {
    cell_keys += prefs.has_key("monster_type" + std::to_string(i)) ? 1 : 0;
    cell_keys += prefs.has_key("warrior_type" + std::to_string(i)) ? 1 : 0;
  }
  EXPECT_EQ(cell_keys, 30);
  EXPECT_EQ(prefs.get_int("monster_type2"), 1);
  EXPECT_EQ(prefs.get_int("warrior_type12"), 1);
  EXPECT_EQ(prefs.get_int("coin_monster"), 4);
  EXPECT_EQ(prefs.get_string("ID_server"), "none");
}

struct BadRun {
  const char* what;
  std::vector<std::string> args;
  const char* message;
};

TEST(HeadlessRunner, BadFlagsAndScriptLinesStopBeforeAnyFrame) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "bad.txt").string();
  std::ofstream(script) << "wait 2\npress 10 20\nrelease\nwiggle 3\n";
  const std::string missing = (dir.path() / "none.txt").string();
  const std::string data = (dir.path() / "data").string();
  const BadRun cases[] = {
      {"unknown flag", {"--headless", "--data-dir", data, "--warp"}, "unknown flag --warp"},
      {"frames not a number", {"--headless", "--data-dir", data, "--frames", "ten"}, "--frames"},
      {"flag without value", {"--headless", "--data-dir", data, "--seed"}, "--seed needs a value"},
      {"bad step", {"--headless", "--data-dir", data, "--fixed-step", "0"}, "--fixed-step"},
      {"unknown script line", {"--headless", "--data-dir", data, "--script", script}, "line 4"},
      {"missing script", {"--headless", "--data-dir", data, "--script", missing}, "cannot read script"},
      {"unknown scene", {"--headless", "--data-dir", data, "--scene", "moon"}, "no scene named moon"},
  };
  for (const auto& c : cases) {
    const auto run = run_program(game_program(), c.args);
    EXPECT_NE(run.exit_code, 0) << c.what;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data) / "prefs.db")) << c.what;
  }
}

// Data the game cannot read stops it before any frame, in either mode, with
// a message naming what is missing and nothing written to the store.
TEST(HeadlessRunner, MissingDataStopsTheProgramAndNamesWhatItCouldNotRead) {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(CADRE_SOURCE_DIR) / "assets";
  const struct {
    const char* what;
    const char* file;  // removed, made a folder or broken; null: the folder itself is gone
    const char* how;
  } cases[] = {
      {"no asset folder", nullptr, "gone"},
      {"a file missing", "units.json", "gone"},
      {"a folder in a file's place", "levels.json", "folder"},
      {"a broken file", "board.json", "broken"},
      {"the interface missing", "ui.json", "gone"},
  };
  for (const auto& c : cases) {
    for (const bool window : {false, true}) {
      testing_support::TempDir dir;
      const fs::path assets = dir.path() / "assets";
      if (c.file != nullptr) {
        fs::copy(shipped, assets, fs::copy_options::recursive);
        const fs::path file = assets / c.file;
        fs::remove(file);
        if (std::string(c.how) == "folder") fs::create_directory(file);
        if (std::string(c.how) == "broken") std::ofstream(file) << "{\"cells\": [";
      }
      const fs::path data = dir.path() / "data";
      const std::string asset_dir = "asset_dir=" + assets.string();
      std::vector<std::string> args = {"--data-dir", data.string(), "--set", asset_dir};
      args.insert(args.end(), {"--frames", "3"});
      if (!window) args.insert(args.begin(), "--headless");
      const auto run = run_program(game_program(), args);
      const std::string named = c.file != nullptr ? (assets / c.file).string() : assets.string();
      EXPECT_NE(run.exit_code, 0) << c.what << (window ? " (window)" : "") << ": " << run.output;
      EXPECT_NE(run.output.find(named), std::string::npos) << c.what << ": " << run.output;
      EXPECT_FALSE(fs::exists(data / "prefs.db")) << c.what;
    }
  }
}

TEST(HeadlessRunner, ScriptedKeyActsInTheGameWhileTheDeveloperKeysAreOn) {
  const struct {
    std::vector<std::string> extra;
    int coin;
  } rows[] = {{{}, 50000000}, {{"--set", "dev_keys=0"}, 0}, {{"--set", "dev_keys=1"}, 50000000}};
  for (const auto& row : rows) {
    testing_support::TempDir dir;
    const std::string script = (dir.path() / "rich.txt").string();
    std::ofstream(script) << "# the developer key U fills the purse\nwait 2\nkey U\nwait 2\n";
    std::vector<std::string> args = {"--headless", "--data-dir", dir.str(), "--script", script};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const auto run = run_program(game_program(), args);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    engine::World world(testing_support::headless_settings(dir.str()));
    EXPECT_EQ(world.prefs().get_int("coin"), row.coin) << (row.extra.empty() ? "" : row.extra[1]);
  }
}

// The keys are on by default only without a window; a value given wins.
TEST(CommandLine, DeveloperKeysAreOffInTheWindowUnlessAskedFor) {
  const struct {
    std::vector<std::string> args;
    bool on;
  } rows[] = {
      {{}, false},
      {{"--headless"}, true},
      {{"--set", "dev_keys=1"}, true},
      {{"--headless", "--set", "dev_keys=0"}, false},
  };
  for (const auto& row : rows) {
    const app::ParseResult parsed = app::parse_command_line(row.args);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.options.settings.get_flag("dev_keys", !row.on), row.on) << row.args.size();
  }
}

}  // namespace
