#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "app/command_line.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/remote_server.h"
#include "support/save_holder.h"
#include "support/test_world.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;
using testing_support::SaveHolder;

// Waits, reading the file as another program would, until `key` holds at
// least `value` there (the store's writer commits on a thread of its own).
bool wait_for_stored(const std::filesystem::path& db_path, const std::string& key, int value) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    sqlite3* db = nullptr;
    int stored = -1;
    if (sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &statement,
                             nullptr) == SQLITE_OK &&
          sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW) {
        stored = sqlite3_column_int(statement, 0);
      }
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (stored >= value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int stored_key_count(const std::filesystem::path& db_path) {
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &statement, nullptr) ==
            SQLITE_OK &&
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
  // The first-run keys, the configuration's version, and the rating
  // prompt's version seen and session count.
  EXPECT_EQ(stored_key_count(dir.path() / "prefs.db"), 10 + 2 + 30 + 1 + 2);
  engine::World world(testing_support::headless_settings(dir.str()));
  auto& prefs = world.prefs();
  // 10 integers, 2 strings and two keys for each of the 15 cells.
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
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bad_settings = (dir.path() / "bad.settings").string();
  std::ofstream(bad_settings)
      << "rating.style = RateBoxUI02\nrating.delay_after_launch_minutes = soon\n";
  const std::string huge = (dir.path() / "huge.txt").string();
  {
    std::ofstream out(huge);
    for (int i = 0; i < 150000; ++i) out << "wait 1\n";
  }
  const BadRun cases[] = {
      {"unknown flag", {"--headless", "--data-dir", data, "--warp"}, "unknown flag --warp"},
      {"frames not a number", {"--headless", "--data-dir", data, "--frames", "ten"}, "--frames"},
      {"flag without value", {"--headless", "--data-dir", data, "--seed"}, "--seed needs a value"},
      {"bad step", {"--headless", "--data-dir", data, "--fixed-step", "0"}, "--fixed-step"},
      {"unknown script line", {"--headless", "--data-dir", data, "--script", script}, "line 4"},
      {"missing script",
       {"--headless", "--data-dir", data, "--script", missing},
       "cannot read script"},
      {"unknown scene",
       {"--headless", "--data-dir", data, "--scene", "moon"},
       "no scene named moon"},
      {"folder as script",
       {"--headless", "--data-dir", data, "--script", dir.str()},
       "not a regular file"},
      {"device as script",
       {"--headless", "--data-dir", data, "--script", "/dev/zero"},
       "not a regular file"},
      {"pipe as script",
       {"--headless", "--data-dir", data, "--script", fifo},
       "not a regular file"},
      {"long script",
       {"--headless", "--data-dir", data, "--script", huge},
       "longer than 1048576 bytes"},
      {"folder as settings",
       {"--headless", "--data-dir", data, "--settings", dir.str()},
       "not a regular file"},
      {"device as settings",
       {"--headless", "--data-dir", data, "--settings", "/dev/zero"},
       "not a regular file"},
      {"pipe as settings",
       {"--headless", "--data-dir", data, "--settings", fifo},
       "not a regular file"},
      {"no web time-out",
       {"--headless", "--data-dir", data, "--set", "web.timeout_seconds=0"},
       "web.timeout_seconds"},
      {"negative connect time-out",
       {"--headless", "--data-dir", data, "--set", "web.connect_timeout_seconds=-1"},
       "web.connect_timeout_seconds"},
      {"rating count not a number",
       {"--headless", "--data-dir", data, "--set", "rating.alternate_session_count=abc"},
       "setting rating.alternate_session_count takes a whole number, not abc"},
      {"bad number in the settings file",
       {"--headless", "--data-dir", data, "--settings", bad_settings},
       "setting rating.delay_after_launch_minutes takes a number, not soon"},
      {"flag neither on nor off",
       {"--headless", "--data-dir", data, "--set", "ads.allowed=maybe"},
       "setting ads.allowed takes on or off"},
  };
  for (const auto& c : cases) {
    const auto run = run_program(game_program(), c.args);
    EXPECT_FALSE(run.timed_out) << c.what;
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
    std::vector<std::string> args = {"--headless", "--data-dir", dir.str(), "--set",
                                     no_server(),  "--script",   script};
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

// The seed and the data folder are the same whichever way they are given:
// the flag, --set or the settings file, the last given winning.
TEST(CommandLine, SeedAndDataFolderFollowEveryWayOfGivingThem) {
  testing_support::TempDir dir;
  const std::string file = dir.str() + "/run.settings";
  std::ofstream(file) << "seed = 7\ndata_dir = /tmp/from-file\n";
  const struct {
    std::vector<std::string> args;
    std::uint64_t seed;
    std::string data_dir;
  } rows[] = {
      {{"--settings", file}, 7, "/tmp/from-file"},
      {{"--set", "seed=11", "--set", "data_dir=/tmp/from-set"}, 11, "/tmp/from-set"},
      {{"--settings", file, "--seed", "12", "--data-dir", "/tmp/flag"}, 12, "/tmp/flag"},
      {{"--data-dir", "/tmp/flag", "--set", "data_dir=/tmp/later"}, 1, "/tmp/later"},
      {{"--set", "data_dir=/tmp/first", "--data-dir", "/tmp/later"}, 1, "/tmp/later"},
  };
  for (const auto& row : rows) {
    const app::ParseResult parsed = app::parse_command_line(row.args);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_EQ(parsed.options.settings.seed, row.seed) << row.args.back();
    EXPECT_EQ(parsed.options.settings.data_dir, row.data_dir) << row.args.back();
  }
}

// Every setting is checked against its kind in one place: a value the game
// would read as its default is refused, naming the key and the value.
TEST(CommandLine, EverySettingIsReadAsItsKindOrRefused) {
  const struct {
    const char* setting;
    const char* refused;  // null: accepted
  } rows[] = {
      {"rating.alternate_session_count=3", nullptr},
      {"rating.alternate_session_count=-2", nullptr},
      {"rating.alternate_session_count=2.5", "takes a whole number, not 2.5"},
      {"rating.custom_event_count=", "takes a whole number, not an empty value"},
      {"window.width=540px", "takes a whole number, not 540px"},
      {"seed=99999999999999999999999", "takes a whole number"},
      {"rating.min_rating_to_publish=four", "takes a whole number, not four"},
      {"rating.postpone_cooldown_minutes=1.5e3", nullptr},
      {"rating.delay_after_launch_minutes=nan", "takes a number, not nan"},
      {"rating.delay_after_launch_minutes=1 minute", "takes a number, not 1 minute"},
      {"rating.include_given_rating=no", nullptr},
      {"rating.show_after_update=TRUE", "takes on or off"},
      {"render.vsync=off", nullptr},
      {"render.max_fps=30", nullptr},
      {"render.max_fps=fast", "takes a whole number, not fast"},
      {"dev_keys=2", "takes on or off"},
      {"ads.video_seconds=0", nullptr},
      {"ads.load_delay_seconds=-1", "takes seconds, 0 or more, not -1"},
      {"prefs.open_retry_seconds=inf", "takes seconds, 0 or more, not inf"},
      {"net.probe_timeout_seconds=0", "takes seconds above 0, not 0"},
      {"web.timeout_seconds=0.0004", nullptr},
      {"web.max_bytes=0", "takes a whole number above 0, not 0"},
      {"ads.fill=0.25", nullptr},
      {"ads.fill=never", nullptr},
      {"ads.fill=1.5", "takes always, never or a chance from 0 to 1, not 1.5"},
      {"remote.config_url=", nullptr},
      {"rating.title=3 stars?", nullptr},
      {"language=de", nullptr},
      {"language=pt-BR", nullptr},
      {"language=german", "takes a language: en, es, fr, de or pt-BR, not german"},
      {"language=pt_BR", "takes a language: en, es, fr, de or pt-BR, not pt_BR"},
      {"language=", "takes a language: en, es, fr, de or pt-BR, not an empty value"},
  };
  for (const auto& row : rows) {
    const app::ParseResult parsed = app::parse_command_line({"--headless", "--set", row.setting});
    if (row.refused == nullptr) {
      EXPECT_EQ(parsed.error, "") << row.setting;
      continue;
    }
    const std::string setting = row.setting;
    const std::string key = "setting " + setting.substr(0, setting.find('=')) + " ";
    EXPECT_TRUE(parsed.error.starts_with(key)) << row.setting << ": " << parsed.error;
    EXPECT_NE(parsed.error.find(row.refused), std::string::npos)
        << row.setting << ": " << parsed.error;
  }
}

// A long game in a data folder, as a player leaves it.
void write_long_game(const std::string& data_dir) {
  engine::World world(testing_support::headless_settings(data_dir));
  auto& prefs = world.prefs();
  prefs.set_int("firsttime_genaral", 0);
  prefs.set_int("coin", 49988788);
  prefs.set_int("level_general", 211);
  for (int cell = 0; cell < 15; ++cell) prefs.set_int("warrior_type" + std::to_string(cell), 8);
  prefs.save();
}

void expect_long_game(const std::string& data_dir) {
  engine::World world(testing_support::headless_settings(data_dir));
  auto& prefs = world.prefs();
  EXPECT_EQ(prefs.get_int("coin"), 49988788);
  EXPECT_EQ(prefs.get_int("level_general"), 211);
  for (int cell = 0; cell < 15; ++cell) {
    EXPECT_EQ(prefs.get_int("warrior_type" + std::to_string(cell)), 8) << cell;
  }
}

// A save held by another program for as long as the game tries stops the
// game with a message naming the file, and nothing is written over it; one
// let go while the game is still trying is played on as it was. The hold
// ends on what the game says, never on a timer.
TEST(HeadlessRunner, SaveThatCannotBeOpenedStopsTheGameAndIsKept) {
  for (const bool let_go : {false, true}) {
    SCOPED_TRACE(let_go ? "let go while the game tries" : "held until the game ends");
    testing_support::TempDir dir;
    write_long_game(dir.str());
    const auto file = dir.path() / "prefs.db";
    SaveHolder holder(file, SaveHolder::Hold::exclusive);
    // Let go, the game has all the time it could need; held, a short try.
    testing_support::RunningProgram game(
        game_program(), {"--headless", "--data-dir", dir.str(), "--frames", "5", "--set",
                         let_go ? "prefs.open_retry_seconds=600" : "prefs.open_retry_seconds=0.5"});
    if (let_go) {
      ASSERT_TRUE(
          game.wait_for_output("the preference store cannot open " + file.string() + " yet"));
      holder.let_go();
    }
    const testing_support::ProcessResult run = game.finish();
    holder.let_go();
    EXPECT_FALSE(run.timed_out);
    if (let_go) {
      EXPECT_EQ(run.exit_code, 0) << run.output;
    } else {
      EXPECT_EQ(run.exit_code, 6) << run.output;
      EXPECT_NE(run.output.find(file.string() + ": database is locked"), std::string::npos)
          << run.output;
    }
    expect_long_game(dir.str());
  }
}

// Two copies on one data folder would save two boards over each other.
TEST(HeadlessRunner, SecondCopyOnTheSameDataFolderStops) {
  testing_support::TempDir dir;
  write_long_game(dir.str());
  {
    engine::World first(testing_support::headless_settings(dir.str()));
    ASSERT_EQ(first.prefs().open_failure(), "");
    // The window shows its message where a display can; SDL's dummy driver
    // has none, so the run cannot wait for a click.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const std::vector<std::string> copies[] = {
        {"--headless", "--data-dir", dir.str(), "--frames", "5"},
        {"--data-dir", dir.str(), "--frames", "5"},
    };
    for (const auto& args : copies) {
      const auto run = run_program(game_program(), args);
      EXPECT_EQ(run.exit_code, 6) << args[0] << ": " << run.output;
      EXPECT_NE(run.output.find("another copy of the game"), std::string::npos) << run.output;
    }
  }
  expect_long_game(dir.str());
}

// A save that can no longer be written during play stops the game once the
// retry time is over, with exit code 6 and a message naming the file and the
// reason, instead of playing on and losing the session; everything saved
// before the first failed save is in the file. The developer key M raises
// and logs the archers' unlock count, one saved frame each; the lock is taken
// on what the game logs, never on a timer.
TEST(HeadlessRunner, SaveThatCannotBeWrittenDuringPlayStopsTheGameAndKeepsWhatCameBefore) {
  testing_support::TempDir dir;
  write_long_game(dir.str());
  {
    engine::World world(testing_support::headless_settings(dir.str()));
    world.prefs().set_int("count_warrior", 700);
  }
  const auto file = dir.path() / "prefs.db";
  const std::string script = (dir.path() / "unlock.txt").string();
  {
    std::ofstream out(script);
    out << "wait 3\n";
    for (int press = 0; press < 1000; ++press) out << "key M\nwait 2\n";
  }
  testing_support::RunningProgram game(
      game_program(), {"--headless", "--data-dir", dir.str(), "--scene", "levels", "--script",
                       script, "--set", "prefs.open_retry_seconds=0.5", "--set", no_server()});
  // The store's writer commits off the frame: the lock is taken once 701
  // is in the file, which the writer put there before any failure.
  ASSERT_TRUE(game.wait_for_output("\n702\n"));
  ASSERT_TRUE(wait_for_stored(file, "count_warrior", 701));
  SaveHolder holder(file);
  ASSERT_TRUE(holder.held());
  const testing_support::ProcessResult run = game.finish();
  holder.let_go();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 6) << run.output;
  EXPECT_NE(run.output.find("the game cannot save to " + file.string() + ": database is locked"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("the preference store could not save"), std::string::npos)
      << run.output;
  // What reached the file before the lock stays there whole.
  engine::World later(testing_support::headless_settings(dir.str()));
  EXPECT_GE(later.prefs().get_int("count_warrior"), 701);
  EXPECT_EQ(later.prefs().get_int("coin"), 49988788);
  EXPECT_EQ(later.prefs().get_int("level_general"), 211);
}

// SQLite would follow a save that is a symbolic link and make the file and
// its log where it points, outside the data folder: the game refuses it with
// exit code 6 and a message naming it, in the window too.
TEST(HeadlessRunner, SaveThatIsALinkStopsTheGameAndNothingIsMadeOutside) {
  testing_support::TempDir dir;
  testing_support::TempDir elsewhere;
  std::filesystem::create_symlink(elsewhere.path() / "prefs.db", dir.path() / "prefs.db");
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const std::vector<std::string> starts[] = {
      {"--headless", "--data-dir", dir.str(), "--frames", "5"},
      {"--data-dir", dir.str(), "--frames", "5"},
  };
  for (const auto& args : starts) {
    const auto run = run_program(game_program(), args);
    EXPECT_EQ(run.exit_code, 6) << args[0] << ": " << run.output;
    EXPECT_NE(run.output.find((dir.path() / "prefs.db").string() + ": it is a symbolic link"),
              std::string::npos)
        << run.output;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "prefs.db"));
}

}  // namespace
