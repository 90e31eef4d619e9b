#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "platform/log.h"
#include "scenes/level_data.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

TEST(LevelData, TheShippedDataDescribesTheWholeLevelScene) {
  const game::LevelSceneData data = testing_support::shipped_level_data();
  ASSERT_EQ(data.board.cells.size(), 15u);
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(data.board.cells[i].name, "cadre_" + std::to_string(i));
  EXPECT_EQ(data.units.monster.levels.size(), 10u);
  EXPECT_GE(data.units.warrior.levels.size(), 9u);
  EXPECT_GE(data.levels.size(), 10u);
  for (const auto& level : data.levels) {
    EXPECT_FALSE(level.units.empty()) << level.name;
    for (const auto& unit : level.units) {
      if (unit.kind == "decoration") continue;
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
    if (line.rfind("level scene data: " + assets.str(), 0) == 0) ++lines;
  }
  EXPECT_EQ(lines, 3) << "one clear line per file";
  EXPECT_TRUE(data.board.cells.empty());
  EXPECT_TRUE(data.levels.empty());

  testing_support::TempDir store;
  auto world = testing_support::make_level_world(store.str(), data);
  EXPECT_TRUE(testing_support::board_of(*world).list_cadres.empty());
  world->run_frames(5);
  engine::set_log_echo(true);
}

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
  EXPECT_EQ(board.ground_layer, 0) << "outside the 32 layers";
  EXPECT_EQ(board.cadre_layer, defaults.cadre_layer);
  ASSERT_EQ(board.cells.size(), 2u);
  EXPECT_EQ(board.cells[0].name, "a");
  EXPECT_EQ(board.cells[0].position, glm::vec3(1, 0, 3));
  EXPECT_EQ(board.cells[1].name, "cadre_1");
  EXPECT_EQ(board.cells[1].position, glm::vec3(0.0f));
  EXPECT_EQ(board.field_of_view, defaults.field_of_view);
  engine::set_log_echo(true);
}

}  // namespace
