/*
 * Feeds the readers of the board, unit and level data with shipped, broken, mistyped and oversized
 * input and checks both the values that come out and the lines that are logged. A bad value costs
 * only itself: it falls back to its default or a list is cut, and the rest of the data is kept.
 * The log is shared by the whole process, so tests that count lines clear it just before reading.
 * The echo is switched off at the start of those tests and on again at their end.
 */
#include "scenes/level/level_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "platform/log.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// a reader opens the file.
void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

TEST(LevelData, TheShippedDataDescribesTheWholeLevelScene) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // Fatal, because the loop below indexes fifteen cells.
  ASSERT_EQ(data.board.cells.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i)
    EXPECT_EQ(data.board.cells[i].name, "cadre_" + std::to_string(i));
  EXPECT_EQ(data.units.monster.levels.size(), 10u);
  EXPECT_GE(data.units.warrior.levels.size(), 9u);
  EXPECT_GE(data.levels.size(), 10u);
  for (const auto& level : data.levels) {
    EXPECT_FALSE(level.units.empty()) << level.name;
    for (const auto& unit : level.units) {
      if (unit.kind == "decoration") continue;
      // The upper bound depends on the kind, as monsters and warriors have level lists of
      // different lengths.
      const auto& kind = unit.kind == "monster" ? data.units.monster : data.units.warrior;
      EXPECT_GE(unit.level, 1) << unit.name;
      EXPECT_LE(static_cast<std::size_t>(unit.level), kind.levels.size()) << unit.name;
    }
  }
}

TEST(LevelData, BrokenFilesAreLoggedAndTheSceneStillBuilds) {
  engine::set_log_echo(false);
  testing_support::TempDir assets;
  write(assets.path() / "board.json", "{\"cells\": [{\"position\": [0, 0, -2]}");  // cut short
  write(assets.path() / "units.json", "[[[[[[[[[[");
  // levels.json is missing.
  engine::clear_log();
  const game::LevelSceneData data = game::read_level_scene_data(assets.str());
  int lines = 0;
  for (const auto& line : engine::log_lines()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The directory in the prefix ties the line to this test's files.
    if (line.rfind("level scene data: " + assets.str(), 0) == 0) ++lines;
  }
  // Two files that do not parse and one that is absent make three lines.
  EXPECT_EQ(lines, 3) << "one clear line per file";
  EXPECT_TRUE(data.board.cells.empty());
  EXPECT_TRUE(data.levels.empty());

  // The saves go to a directory apart from the broken assets. The world is built from the empty
  // data and run for a few frames, to show that no cells and no levels are a valid scene.
  testing_support::TempDir store;
  auto world = testing_support::make_level_world(store.str(), data);
  EXPECT_TRUE(testing_support::board_of(*world).list_cadres.empty());
  world->run_frames(5);
  engine::set_log_echo(true);
}

// Shows how far a fallback reaches: one bad entry of a vector, a vector of the wrong length, a
// missing name and a scalar of the wrong type each lose only themselves.
TEST(LevelData, MistypedValuesKeepTheirDefaults) {
  engine::set_log_echo(false);
  const auto parsed = engine::Json::parse(R"({
    "layers": {"ground": 40, "cadre": "nine"},
    "cells": [{"name": "a", "position": [1, "x", 3]}, {"position": [1, 2]}],
    "camera": {"field_of_view": "wide"}
  })");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const game::BoardSpec board = game::read_board(parsed.value);
  const game::BoardSpec defaults;
  // Layers run from 0 to 31, so 40 is refused and the layer ends up as 0.
  EXPECT_EQ(board.ground_layer, 0) << "outside the 32 layers";
  EXPECT_EQ(board.cadre_layer, defaults.cadre_layer);
  ASSERT_EQ(board.cells.size(), 2u);
  EXPECT_EQ(board.cells[0].name, "a");
  // Only the text in the middle is replaced, by 0; the 1 and the 3 beside it stay.
  EXPECT_EQ(board.cells[0].position, glm::vec3(1, 0, 3));
  // A cell without a name is named after its index, here 1.
  EXPECT_EQ(board.cells[1].name, "cadre_1");
  // Two numbers do not make a position, so the whole vector falls back to zero and the 1 and 2 are
  // dropped.
  EXPECT_EQ(board.cells[1].position, glm::vec3(0.0f));
  EXPECT_EQ(board.field_of_view, defaults.field_of_view);
  engine::set_log_echo(true);
}

TEST(LevelData, AUnitLayerSharedWithTheGroundOrTheCellsLeavesPickingToTheCells) {
  engine::set_log_echo(false);
  // 8 is the ground's layer and 9 the cells', so the two passes cover both ways of sharing.
  for (const int shared : {8, 9}) {
    SCOPED_TRACE(shared);
    engine::clear_log();
    const auto parsed = engine::Json::parse(R"({"layers": {"ground": 8, "cadre": 9, "unit": )" +
                                            std::to_string(shared) + "}}");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    // -1 stands for no unit layer, which leaves presses to be picked by the cells.
    EXPECT_EQ(game::read_board(parsed.value).unit_layer, -1);
    // The log is cleared on each pass, so this demands exactly one line for this read.
    EXPECT_EQ(
        engine::log_count("board: the unit layer " + std::to_string(shared) +
                          " is also the ground's or the cells'; presses pick by the cells only"),
        1);
  }
  // The counterpart: a layer that the ground and the cells do not use is taken as given and not
  // turned into -1.
  const auto own = engine::Json::parse(R"({"layers": {"unit": 12}})");
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(game::read_board(own.value).unit_layer, 12);
  engine::set_log_echo(true);
}

// Stats that would stall a battle (no damage), pass the 32-bit edges (a hit
// worth 2^31) or loop an animation without end (a clip of 1e-30 s) are
// refused when the data is read, with a line naming the file and the field.
TEST(LevelData, UnitStatsOutsideTheirRangeAreRefusedNamingFileAndField) {
  engine::set_log_echo(false);
  engine::clear_log();
  // Monster level 1 has each number outside its range; 2147483648 is one more than a signed 32-bit
  // integer holds. Level 2 has wrong forms: a fraction, a negative number and a text. Level 3 and
  // the run clip are valid and must come through next to the refused ones.
  const auto parsed = engine::Json::parse(R"({
    "monster": {
      "clips": [{"state": "hit", "length": 1e-30}, {"state": "run", "length": 0.7}],
      "levels": [{"damage": 0, "health": 2147483648, "hit_coin": 2147483648, "time_between_hit": 0},
                 {"damage": 2.5, "health": -5, "hit_coin": "many"},
                 {"damage": 40, "health": 200, "hit_coin": 60, "time_between_hit": 1.5}]
    },
    "warrior": {"levels": [{"damage": -3}]}
  })");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const game::UnitsSpec units = game::read_units(parsed.value, "data/units.json");
  const game::UnitLevelSpec defaults;
  // Refused fields do not remove their entry. If they did, the later levels would move down and
  // units would get another level's stats.
  ASSERT_EQ(units.monster.levels.size(), 3u);
  ASSERT_EQ(units.warrior.levels.size(), 1u);
  // The messages count levels from 1, so monster level 1 is entry 0 of the list.
  for (const char* line : {"data/units.json: monster level 1 damage: 0 is refused",
                           "data/units.json: monster level 1 health: 2147483648 is refused",
                           "data/units.json: monster level 1 hit_coin: 2147483648 is refused",
                           "data/units.json: monster level 1 time_between_hit: 0 is refused",
                           "data/units.json: monster level 2 damage: 2.5 is refused",
                           "data/units.json: monster level 2 health: -5 is refused",
                           "data/units.json: monster level 2 hit_coin: \"many\" is refused",
                           "data/units.json: warrior level 1 damage: -3 is refused",
                           "data/units.json: monster clip hit length: 1e-30 is refused"}) {
    const auto& lines = engine::log_lines();
    // Matching only the start leaves the rest of the message free, while the count of one catches
    // a field that is reported twice.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.starts_with(line); }),
              1)
        << line;
  }
  // Monster level 2 and the warrior leave some fields out, so the same checks show that a missing
  // field and a refused one end in the same default.
  for (const game::UnitLevelSpec& level :
       {units.monster.levels[0], units.monster.levels[1], units.warrior.levels[0]}) {
    EXPECT_EQ(level.damage, defaults.damage);
    EXPECT_EQ(level.health, defaults.health);
    EXPECT_EQ(level.hit_coin, defaults.hit_coin);
    EXPECT_EQ(level.time_between_hit, defaults.time_between_hit);
  }
  const game::UnitLevelSpec& kept = units.monster.levels[2];
  EXPECT_EQ(kept.damage, 40);
  EXPECT_EQ(kept.health, 200);
  EXPECT_EQ(kept.hit_coin, 60);
  EXPECT_EQ(kept.time_between_hit, 1.5f);
  ASSERT_EQ(units.monster.clips.size(), 2u);
  // The refused length becomes that of a default clip, and the clip keeps its place in the list.
  EXPECT_EQ(units.monster.clips[0].length, engine::AnimationClip{}.length);
  EXPECT_EQ(units.monster.clips[1].length, 0.7f);
  engine::set_log_echo(true);
}

// Joins copies with commas to form the inside of a JSON array: "{}" three times gives {},{},{} and
// a count of 0 gives an empty text.
std::string repeated(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i == 0 ? "" : ",") + item;
  return out;
}

// Values that size the work of a frame or of the level's load (the ground's
// mesh, the crowd's neighbour search, lists that every cell builds) are held
// when the data is read: each oversized one gets one line naming the file and
// the field, and the default (or the first entries of a list) is used.
TEST(LevelData, OversizedValuesAreRefusedAtReadingNamingFileAndField) {
  engine::set_log_echo(false);
  // The checks in the table capture these defaults by reference, so they must be declared before
  // it and live as long as it does.
  const game::BoardSpec board_defaults;
  const game::UnitLevelSpec level_defaults;
  const game::UnitKindSpec kind_defaults;
  struct Case {
    const char* file;  // which reader
    std::string json;
    std::string line;  // the start of the one line
    // Tells whether the data read holds the fallback: the default value, or a list cut to its
    // limit.
    std::function<bool(const game::LevelSceneData&)> kept;
  };
  // Ground sizes fail in three ways: a side too long, a side of zero, and 100 by 100, which is
  // refused for its area of 10000. Eleven monster levels are just one over the limit of ten. The
  // expected text shows a number as the log prints it, so 1e12 appears as 1000000000000.0.
  const Case cases[] = {
      {"board.json", R"({"ground": {"size": [12000, 26]}})",
       "data/board.json: ground size: [12000,26] is refused",
       [&](const auto& d) { return d.board.ground_size == board_defaults.ground_size; }},
      {"board.json", R"({"ground": {"size": [0, 26]}})",
       "data/board.json: ground size: [0,26] is refused",
       [&](const auto& d) { return d.board.ground_size == board_defaults.ground_size; }},
      {"board.json", R"({"ground": {"size": [100, 100]}})",
       "data/board.json: ground size: [100,100] is refused (its area must be at most",
       [&](const auto& d) { return d.board.ground_size == board_defaults.ground_size; }},
      {"board.json", R"({"cell": {"effect_seconds": 1000000000}})",
       "data/board.json: cell effect_seconds: 1000000000 is refused",
       [&](const auto& d) { return d.board.effect_seconds == board_defaults.effect_seconds; }},
      {"board.json", R"({"cells": [)" + repeated("{}", 300) + "]}",
       "data/board.json: 300 cells; only the first 256 are built",
       [](const auto& d) { return d.board.cells.size() == 256; }},
      {"units.json", R"({"warrior": {"levels": [{"size": [50000, 1.5, 0.5]}]}})",
       "data/units.json: warrior level 1 size: [50000,1.5,0.5] is refused",
       [&](const auto& d) { return d.units.warrior.levels[0].size == level_defaults.size; }},
      {"units.json", R"({"monster": {"levels": [{"size": [0.5, 1000000, 0.5]}]}})",
       "data/units.json: monster level 1 size: [0.5,1000000,0.5] is refused",
       [&](const auto& d) { return d.units.monster.levels[0].size == level_defaults.size; }},
      {"units.json", R"({"monster": {"agent": {"height": 1000000}}})",
       "data/units.json: monster agent height: 1000000 is refused",
       [&](const auto& d) { return d.units.monster.agent.height == kind_defaults.agent.height; }},
      {"units.json", R"({"monster": {"agent": {"speed": 1e12}}})",
       "data/units.json: monster agent speed: 1000000000000.0 is refused",
       [&](const auto& d) { return d.units.monster.agent.speed == kind_defaults.agent.speed; }},
      {"units.json", R"({"warrior": {"arrows": {"pool": 100000}}})",
       "data/units.json: warrior arrows pool: 100000 is refused",
       [&](const auto& d) { return d.units.warrior.arrows.pool == kind_defaults.arrows.pool; }},
      {"units.json", R"({"monster": {"hit_feedback": {"death_effect_seconds": 1000000000}}})",
       "data/units.json: monster hit_feedback death_effect_seconds: 1000000000 is refused",
       [&](const auto& d) {
         return d.units.monster.hit.death_effect_seconds == kind_defaults.hit.death_effect_seconds;
       }},
      {"units.json", R"({"monster": {"levels": [)" + repeated("{}", 11) + "]}}",
       "data/units.json: monster levels: 11 entries; only the first 10 are used",
       [](const auto& d) { return d.units.monster.levels.size() == 10; }},
      {"units.json",
       R"({"monster": {"clips": [{"state": "hit", "events": [)" +
           repeated(R"({"time": 0.5, "operation": "OnAttack"})", 1000) + "]}]}}",
       "data/units.json: monster clip hit events: 1000 entries; only the first 32 are used",
       [](const auto& d) { return d.units.monster.clips[0].events.size() == 32; }},
      {"units.json", R"({"warrior": {"levels": [{"gear": [)" + repeated(R"("bow")", 100) + "]}]}}",
       "data/units.json: warrior level 1 gear: 100 entries; only the first 16 are used",
       [](const auto& d) { return d.units.warrior.levels[0].gear.size() == 16; }},
      {"levels.json",
       R"({"levels": [{"name": "level_1", "units": [)" +
           repeated(R"({"kind": "monster", "level": 1})", 500) + "]}]}",
       "data/levels.json: level_1 units: 500 entries; only the first 400 are used",
       [](const auto& d) { return d.levels[0].units.size() == 400; }},
  };
  // To add a limit, add a row above; this loop needs a change only for a new file name.
  for (const Case& c : cases) {
    const auto parsed = engine::Json::parse(c.json);
    ASSERT_TRUE(parsed.ok()) << c.line << ": " << parsed.error;
    // Cleared after parsing, so the lines counted below come from the reader alone.
    engine::clear_log();
    game::LevelSceneData data;
    const std::string file = std::string("data/") + c.file;
    // Only the reader named by the case runs, and the other parts of the data keep their defaults.
    // The path passed in is the one the message must begin with.
    if (std::string_view(c.file) == "board.json") data.board = game::read_board(parsed.value, file);
    if (std::string_view(c.file) == "units.json") data.units = game::read_units(parsed.value, file);
    if (std::string_view(c.file) == "levels.json")
      data.levels = game::read_levels(parsed.value, file);
    const auto& lines = engine::log_lines();
    // Exactly one line, so a list with hundreds of extra entries must not log one for each. The
    // check is fatal because the next line reads the first entry, and its own message tests for an
    // empty log before doing so.
    ASSERT_EQ(lines.size(), 1u) << c.line << (lines.empty() ? "" : ": " + lines[0]);
    EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
    EXPECT_TRUE(c.kept(data)) << c.line;
  }
  engine::set_log_echo(true);
}

// Every shipped value, the biggest level included, lies within the ranges.
TEST(LevelData, TheShippedDataPassesEveryRangeUnchanged) {
  engine::set_log_echo(false);
  engine::clear_log();
  const game::LevelSceneData data = testing_support::shipped_level_data();
  // The streamed message is evaluated only when the check fails, and then there is a first line to
  // show.
  EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
  EXPECT_EQ(data.board.ground_size, glm::vec2(12, 26));
  // Entry 8 is warrior level 9. These exact values show that the range checks let real data
  // through without altering it.
  EXPECT_EQ(data.units.warrior.levels[8].size, glm::vec3(1.17f, 2.47f, 1.17f));
  EXPECT_EQ(data.units.warrior.arrows.pool, 3);
  engine::set_log_echo(true);
}

}  // namespace
