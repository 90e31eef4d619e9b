// Recorded battles: a few levels and seeds played headless from the fight
// start to the end, with the battle's log, the units' places and health
// every few frames, and every row of the store afterwards. Work that only
// makes the engine faster must leave every line as it was recorded.
//
// When the game's behaviour changes on purpose, record them again:
//   CADRE_RECORD_GOLDEN=1 build/debug/tests/battle_tests --gtest_filter='GoldenBattles*'
// and commit tests/battle/golden/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "battle/monster.h"
#include "battle/warrior.h"
#include "battle_run.h"
#include "platform/log.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

// Counted on the world's own frame number, not from the fight's start: frames 380 and 400 are
// traced, 390 is not.
constexpr int kTraceEveryFrames = 20;
constexpr double kBattleLimitSeconds = 240.0;
// After the end: the win or loss panel's wait and the level's rewards.
constexpr double kAfterEndSeconds = 4.0;

// The name serves both as the recording's file name and as the test's suffix, so it has to be
// unique and made of letters, digits and underscores, as GoogleTest demands.
struct GoldenBattle {
  const char* name;
  std::uint64_t seed;
  game::Progress progress;
};

// Has to stay above golden_battles, which copies it while the file's globals are initialised from
// top to bottom.
const game::Army full_board{{5, 5, 4, 4, 3, 3, 2, 1}, {5, 4, 3, 3, 2, 2, 1}};

// The first number of the progress is one less than the level in the name: level10 stores 9.
const std::vector<GoldenBattle> golden_battles = {
    {"level01_seed1", 1, {0, 0, 4, 4, {{1}, {}}}},
    {"level10_seed7", 7, {9, 30, 6, 6, {{5, 3, 2}, {5, 3}}}},
    {"level26_full_board_seed3", 3, {25, 0, 9, 9, full_board}},
    {"level30_full_board_seed11", 11, {29, 120, 9, 9, full_board}},
};

fs::path golden_file(const std::string& name) {
  return fs::path(CADRE_SOURCE_DIR) / "tests" / "battle" / "golden" / (name + ".txt");
}

// Hexadecimal output keeps each bit of the float, so 0.5 becomes 0x1p-1 and a change in the last
// bit shows up as a different line. Rounded decimals could hide it.
std::string exact(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
  return text;
}

// Units are written in the order the world returns them, so that order is part of the recording
// too. Height is left out; x and z are kept.
template <class Unit>
void trace_units(engine::World& world, std::vector<std::string>& lines) {
  for (const Unit* unit : world.find_objects_of_type<Unit>()) {
    const glm::vec3 at = unit->object().position();
    lines.push_back(std::string("  ") + unit->object().name + " " + exact(at.x) + " " +
                    exact(at.z) + " hp " + std::to_string(unit->health));
  }
}

std::vector<std::string> store_rows(const fs::path& file) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, and it still has to be closed. The
    // failure becomes a line of the record, where the comparison will show it.
    sqlite3_close(db);
    return {"store not readable"};
  }
  sqlite3_stmt* query = nullptr;
  // Sorting by key keeps the rows independent of the order of writing. quote() keeps types apart:
  // the text '5' and the number 5 give different lines. If the statement cannot be prepared, query
  // stays null and no rows are returned.
  sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM prefs ORDER BY key", -1, &query,
                     nullptr);
  while (query != nullptr && sqlite3_step(query) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < 3; ++column) {
      const auto* text = sqlite3_column_text(query, column);
      if (column > 0) row += ' ';
      if (text != nullptr) row += reinterpret_cast<const char*>(text);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return rows;
}

// The whole record of one battle, line by line.
std::vector<std::string> play(const GoldenBattle& battle) {
  testing_support::TempDir dir;
  std::vector<std::string> lines;
  {
    // The inner block destroys the world before the store is opened for reading, while the
    // directory outlives both.
    auto world = testing_support::make_game_world(dir.str(), battle.seed);
    // Progress goes into the store before the level scene is loaded, so the scene starts from the
    // battle's own level and board.
    game::store_progress(world->prefs(), battle.progress);
    game::load_level_scene(*world);
    // Drops what loading logged; the record's log begins with the start of the fight.
    engine::clear_log();
    game::start_fight(*world);
    const game::BattleOutcome outcome = game::run_battle(*world, kBattleLimitSeconds, [&] {
      if (world->frame_count() % kTraceEveryFrames != 0) return;
      lines.push_back(std::string("frame ") + std::to_string(world->frame_count()));
      trace_units<game::Monster>(*world, lines);
      trace_units<game::Warrior>(*world, lines);
    });
    world->run_seconds(kAfterEndSeconds);
    // Whether the battle ended is recorded, not asserted, so a battle stopped by the time limit is
    // compared like the others.
    lines.push_back(std::string("outcome ended ") + std::to_string(outcome.ended) + " won " +
                    std::to_string(outcome.won) + " frames " + std::to_string(outcome.frames) +
                    " coins " + std::to_string(outcome.coins) + " enemies left " +
                    std::to_string(outcome.enemies_left) + " players left " +
                    std::to_string(outcome.players_left));
    lines.push_back("log");
    for (const std::string& line : engine::log_lines()) lines.push_back(std::string("  ") + line);
  }
  lines.push_back("store");
  for (const std::string& row : store_rows(dir.path() / "prefs.db"))
    lines.push_back(std::string("  ") + row);
  return lines;
}

// A missing file gives an empty list, which the caller turns into a failure.
std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class GoldenBattles : public ::testing::TestWithParam<GoldenBattle> {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    engine::clear_log();
  }
  void TearDown() override { engine::set_log_echo(true); }
};

TEST_P(GoldenBattles, PlayAsRecorded) {
  const GoldenBattle& battle = GetParam();
  const std::vector<std::string> played = play(battle);
  const fs::path file = golden_file(battle.name);
  // The variable only has to be set; its value is not looked at, so even an empty one records.
  if (std::getenv("CADRE_RECORD_GOLDEN") != nullptr) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : played) out << line << '\n';
    // Ends the test here as skipped, so a recording run is not mistaken for a comparison that
    // passed.
    GTEST_SKIP() << "recorded " << file;
  }
  const std::vector<std::string> recorded = read_lines(file);
  ASSERT_FALSE(recorded.empty()) << "no recording in " << file;
  // Guards against a nearly empty record that would match an equally empty recording.
  ASSERT_GT(played.size(), 50u);
  // The first line that differs says where the battle went another way.
  for (std::size_t i = 0; i < std::min(played.size(), recorded.size()); ++i) {
    ASSERT_EQ(played[i], recorded[i]) << "line " << i + 1 << " of " << file;
  }
  // The loop stops at the shorter list, so a record that merely continues or breaks off early is
  // caught here.
  EXPECT_EQ(played.size(), recorded.size()) << file;
}

INSTANTIATE_TEST_SUITE_P(LevelsAndSeeds, GoldenBattles, ::testing::ValuesIn(golden_battles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
