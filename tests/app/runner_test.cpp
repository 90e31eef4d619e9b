#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/remote_server.h"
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

// A base address where nothing answers: the game as a player runs it alone.
std::string no_server() {
  return "remote.base_url=http://127.0.0.1:" + std::to_string(testing_support::unused_port());
}

TEST(HeadlessRunner, FreshDataFolderHoldsExactlyTheFirstRunKeys) {
  testing_support::TempDir dir;
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  // From the splash, through the configuration's four seconds and the
  // connection check, into the level scene.
  const auto run =
      run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--set",
                                   "remote.base_url=" + server.url(), "--frames", "400"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("go Main"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("advert network started: banner cadre-banner-remote-0001"),
            std::string::npos)
      << run.output;
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "prefs.db"));
  // The first-run keys and the configuration's version.
  EXPECT_EQ(stored_key_count(dir.path() / "prefs.db"), 9 + 2 + 30 + 1);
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
  EXPECT_EQ(prefs.get_string("version"), "1.0");
}

TEST(HeadlessRunner, WithoutAContentServerTheSplashShowsTheNoConnectionPopup) {
  testing_support::TempDir dir;
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--set",
                                                no_server(), "--frames", "30"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  for (const char* line : {"no internet \n", "Error\n", "Internet Not Available\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << " in " << run.output;
  }
  EXPECT_EQ(run.output.find("go Main"), std::string::npos) << run.output;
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

TEST(HeadlessRunner, ScriptedKeyActsInTheGame) {
  testing_support::TempDir dir;
  const std::string script = (dir.path() / "rich.txt").string();
  std::ofstream(script) << "# the developer key U fills the purse\nwait 2\nkey U\nwait 2\n";
  const auto run = run_program(game_program(), {"--headless", "--data-dir", dir.str(), "--set",
                                                no_server(), "--script", script});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  engine::World world(testing_support::headless_settings(dir.str()));
  EXPECT_EQ(world.prefs().get_int("coin"), 50000000);
}

}  // namespace
