/*
 * Checks how the board comes up when a level starts, from what the data folder holds, and how a
 * later save writes it back. The tests build a world on a temporary folder, change the board or
 * its saved values where needed, then compare the cells, the free-cell list and the rosters with
 * what the save calls for. The last two cover the enemy side: which template a level number picks,
 * first by the bare rule and then through the scene, and a level with no templates.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/manage_level.h"
#include "battle/players.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"

namespace {

using testing_support::arrange_board;
using testing_support::board_of;
using testing_support::board_state;
using testing_support::cell;
using testing_support::cell_object;
using testing_support::CellState;
using testing_support::free_cells;

// The test framework builds a new fixture for each test, so the folder is a new one each time and
// no saved board carries over. Messages can still be counted while the echo is off.
class LevelStart : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }
  testing_support::TempDir dir;
};

TEST_F(LevelStart, AFirstLaunchShowsTheTwoStartingUnits) {
  auto world = testing_support::make_level_world(dir.str());
  const auto state = board_state(*world);
  EXPECT_EQ(state[2], (CellState{true, false, 1, 0, 1, 0}));
  EXPECT_EQ(state[12], (CellState{false, true, 0, 1, 0, 1}));
  // Thirteen cells remain, in rising order; comparing whole vectors checks that order too.
  std::vector<int> expected_free;
  for (int i = 0; i < 15; ++i) {
    if (i != 2 && i != 12) expected_free.push_back(i);
  }
  EXPECT_EQ(free_cells(*world), expected_free);
  game::GameController& board = board_of(*world);
  ASSERT_EQ(board.players_scripts->list_active_monsters.size(), 1u);
  ASSERT_EQ(board.players_scripts->list_active_warriors.size(), 1u);
  // The roster and the cell must point at the same unit, not at two equal ones.
  EXPECT_EQ(board.players_scripts->list_active_monsters[0], cell(*world, 2).active_monster);
  EXPECT_EQ(board.players_scripts->list_active_warriors[0], cell(*world, 12).active_warrior);
  EXPECT_TRUE(board.game_run);
  EXPECT_EQ(world->service<engine::AudioDevice>().play_count("battle"), 1);
  // The first level's army stands in the enemy roster.
  ASSERT_NE(world->find_object_of_type<game::ManageLevel>(), nullptr);
  EXPECT_EQ(world->find_object_of_type<game::ManageLevel>()->object().name, "level_1");
  EXPECT_FALSE(board.enemies_script->list_active_monsters.empty());
}

TEST_F(LevelStart, SavedValuesComeBackByTheirRanges) {
  auto world = testing_support::make_level_world(dir.str());
  // Each row is cell, melee level, archer level. Melee levels reach 10 but archer levels stop at
  // 9, and a cell with both keys goes to the melee unit, so cell 7 becomes melee 3.
  arrange_board(*world, {{5, 10, 0}, {6, 0, 10}, {7, 3, 2}, {8, 0, 9}, {9, -1, 0}});
  const auto state = board_state(*world);
  EXPECT_EQ(state[5], (CellState{true, false, 10, 0, 10, 0})) << "melee 10: the tenth model";
  EXPECT_EQ(state[6], CellState{}) << "archer 10 is not restored";
  EXPECT_EQ(state[7], (CellState{true, false, 3, 0, 3, 0})) << "both keys: the melee unit";
  EXPECT_EQ(state[8], (CellState{false, true, 0, 9, 0, 9}));
  EXPECT_EQ(state[9], CellState{});
  // A cell whose value can't be restored is in between: it shows no unit, yet it isn't offered as
  // free until a save has rewritten it.
  const auto free = free_cells(*world);
  EXPECT_EQ(std::count(free.begin(), free.end(), 6), 0) << "archer 10 is not free either";
  EXPECT_EQ(std::count(free.begin(), free.end(), 9), 0);
  EXPECT_EQ(board_of(*world).players_scripts->list_active_monsters.size(), 2u);

  // The next save makes the unreadable cells free and drops the second key.
  board_of(*world).save_details_cadres();
  game::GameManager& progress = *game::GameManager::instance;
  EXPECT_EQ(progress.get_save_warrior(6), 0);
  EXPECT_EQ(progress.get_save_monster(6), 0);
  EXPECT_EQ(progress.get_save_monster(9), 0);
  EXPECT_EQ(progress.get_save_monster(7), 3);
  EXPECT_EQ(progress.get_save_warrior(7), 0);
  EXPECT_EQ(progress.get_save_monster(5), 10);
  EXPECT_EQ(progress.get_save_warrior(8), 9);
}

TEST_F(LevelStart, EverySaveLogsEachLevelOneMeleeCell) {
  auto world = testing_support::make_level_world(dir.str());
  arrange_board(*world, {{0, 1, 0}, {4, 1, 0}, {5, 2, 0}, {6, 0, 1}});
  // Drops whatever arranging the board logged, so that the count covers one save. Cells 0 and 4
  // match; cell 5 is level 2 and cell 6 holds an archer, which leaves 2.
  engine::clear_log();
  board_of(*world).save_details_cadres();
  EXPECT_EQ(engine::log_count("add list monster"), 2);
}

TEST_F(LevelStart, ABoardOfMoreThanFifteenCellsStartsItsExtraCellsFree) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  for (int i = 15; i < 17; ++i) {
    data.board.cells.push_back(game::CellSpec{
        "cadre_" + std::to_string(i), glm::vec3(-2.0f + 4.0f * (i - 15), 0.05f, -8), {}});
  }
  auto world = testing_support::make_level_world(dir.str(), data);
  ASSERT_EQ(board_of(*world).list_cadres.size(), 17u);
  const auto free = free_cells(*world);
  // Seventeen cells less the occupied 2 and 12 leave fifteen, so the two extra cells take the last
  // places, 13 and 14, of the sorted list.
  ASSERT_EQ(free.size(), 15u);
  EXPECT_EQ(free[13], 15);
  EXPECT_EQ(free[14], 16);
  EXPECT_TRUE(std::is_sorted(free.begin(), free.end()));

  // The extra cells take part in the board and its save.
  testing_support::drag(*world, cell_object(*world, 12), cell_object(*world, 16));
  EXPECT_EQ(game::GameManager::instance->get_save_warrior(16), 1);
  EXPECT_EQ(game::GameManager::instance->get_save_warrior(12), 0);
}

// A fresh engine on the same data folder sees the board as it was left.
TEST_F(LevelStart, AFreshEngineRestoresTheBoardAfterEachKindOfChange) {
  struct Change {
    const char* what;
    void (*act)(engine::World&);
  };
  const Change changes[] = {
      {"move",
       [](engine::World& w) { testing_support::drag(w, cell_object(w, 12), cell_object(w, 14)); }},
      {"merge",
       [](engine::World& w) {
         // The new unit is then dragged onto the starting melee unit in cell 2.
         board_of(w).add_monster_to_scene();  // lands on cell 0
         board_of(w).save_details_cadres();
         testing_support::drag(w, cell_object(w, 0), cell_object(w, 2));
       }},
      {"purchase",
       [](engine::World& w) {
         board_of(w).add_warrior_to_scene();
         board_of(w).save_details_cadres();
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    // Each change gets its own folder; with a shared one, the second change would start from the
    // board the first had left instead of a first launch.
    testing_support::TempDir folder;
    auto world = testing_support::make_level_world(folder.str());
    const auto first_launch = board_state(*world);
    change.act(*world);
    world->run_frames(2);
    const auto before = board_state(*world);
    const auto free_before = free_cells(*world);
    // Without this check, a change that did nothing would pass, as both worlds would show the
    // starting board.
    ASSERT_NE(before, first_launch);
    world.reset();
    auto fresh = testing_support::make_level_world(folder.str());
    EXPECT_EQ(board_state(*fresh), before);
    // A running level may list its free cells in the order they came free, so a sorted copy is
    // compared.
    auto sorted = free_before;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(free_cells(*fresh), sorted) << "a new level lists its free cells in index order";
  }
}

// Below the template count a level uses its own index. From the count on, the index is count - 10
// + (level - count) % 10, so level 25 of 15 gives 5 + 0 = 5. With fewer than ten templates all of
// them repeat: level 9 of 4 gives 5 % 4 = 1. A negative level gives 0.
TEST_F(LevelStart, LevelsPastTheLastTemplateGoRoundTheLastTen) {
  struct Row {
    int level;
    std::size_t templates;
    std::size_t expected;
  };
  const Row rows[] = {
      {0, 15, 0},  {14, 15, 14}, {15, 15, 5}, {16, 15, 6}, {24, 15, 14},
      {25, 15, 5}, {10, 10, 0},  {23, 10, 3}, {3, 4, 3},   {4, 4, 0},
      {9, 4, 1},   {0, 1, 0},    {7, 1, 0},   {-3, 15, 0}, {2147483647, 15, 7},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(game::GameController::template_index_for_level(r.level, r.templates), r.expected)
        << "level " << r.level << " of " << r.templates;
  }

  // Through the scene, whose levels past the templates are made from their
  // number: without that the stored level plays a template again.
  auto world = testing_support::make_level_world(dir.str());
  const std::size_t count = board_of(*world).levels_list.size();
  ASSERT_GE(count, 10u);
  // 23 past the count leaves a remainder of 3 by tens, hence the index count - 10 + 3 expected
  // below. Object names count from one, so 1 is added to each index.
  const int level = static_cast<int>(count) + 23;
  game::GameManager::instance->setLevel(level);
  testing_support::reload_level(*world);
  EXPECT_EQ(world->find_object_of_type<game::ManageLevel>()->object().name,
            "level_" + std::to_string(level + 1));
  game::GameController& board = board_of(*world);
  board.level_past_templates = nullptr;
  // The old level goes, and a frame passes, before the next one is asked for; otherwise the search
  // below could find the old object.
  world->destroy(&world->find_object_of_type<game::ManageLevel>()->object());
  world->run_frames(1);
  board.get_actual_level();
  world->run_frames(1);
  const std::size_t expected = count - 10 + 3;
  EXPECT_EQ(world->find_object_of_type<game::ManageLevel>()->object().name,
            "level_" + std::to_string(expected + 1));
}

TEST_F(LevelStart, NoLevelTemplatesLeavesTheEnemyRosterEmpty) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  data.levels.clear();
  // The message is logged while the world is being built, so the log has to be cleared before
  // that.
  engine::clear_log();
  auto world = testing_support::make_level_world(dir.str(), data);
  EXPECT_EQ(engine::log_count("no level templates: the level has no enemy army"), 1);
  EXPECT_TRUE(board_of(*world).enemies_script->list_active_monsters.empty());
  // The player's side doesn't depend on the templates: the starting melee unit is still in cell 2.
  EXPECT_EQ(board_state(*world)[2], (CellState{true, false, 1, 0, 1, 0}));
}

}  // namespace
