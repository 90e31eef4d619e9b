// The board from the fight's start until the level is left.
#include <vector>

#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::board_of;
using testing_support::board_state;
using testing_support::cell;
using testing_support::cell_object;
using testing_support::screen_point;

class FightBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    world = testing_support::make_level_world(dir.str());
    // Two equal melee units side by side and an archer: a merge and a move
    // are both on offer.
    testing_support::arrange_board(*world, {{0, 1, 0}, {1, 1, 0}, {12, 0, 1}});
    world->step();
  }
  void TearDown() override { engine::set_log_echo(true); }

  [[nodiscard]] glm::vec2 at(int index) { return screen_point(*world, cell_object(*world, index)); }
  [[nodiscard]] bool highlighted(int index) {
    return cell_object(*world, index).get_component<engine::MeshRenderer>()->enabled;
  }
  [[nodiscard]] std::vector<int> saved_board() {
    std::vector<int> saved;
    for (int i = 0; i < 15; ++i) {
      saved.push_back(game::GameManager::instance->get_save_monster(i));
      saved.push_back(game::GameManager::instance->get_save_warrior(i));
    }
    return saved;
  }
  // Holds a drag of cell 0's unit over the free cell 3, which is highlighted.
  void hold_drag_over_free_cell() {
    testing_support::press_at(*world, at(0));
    testing_support::move_to(*world, at(3));
    ASSERT_TRUE(board_of(*world).can_move);
    ASSERT_TRUE(highlighted(3));
  }
  // The drag was called off: the unit stands at its anchor, nothing is lit,
  // and the release that follows moves and saves nothing.
  void expect_drag_called_off(const std::vector<testing_support::CellState>& board_before,
                              const std::vector<int>& saved_before) {
    game::GameController& board = board_of(*world);
    EXPECT_FALSE(board.can_move);
    game::Cadre& home = cell(*world, 0);
    EXPECT_EQ(home.dinosaur_parent->position(), home.pos->position()) << "put back";
    EXPECT_FALSE(home.active);
    EXPECT_FALSE(highlighted(3));
    EXPECT_FALSE(cell(*world, 3).active);
    engine::clear_log();
    testing_support::release(*world);
    EXPECT_EQ(board_state(*world), board_before);
    EXPECT_EQ(saved_board(), saved_before);
    EXPECT_EQ(engine::log_count("add list monster"), 0) << "nothing saved";
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(FightBoard, DuringTheFightTheBoardTakesNoDragAndSavesNothing) {
  const auto board_before = board_state(*world);
  const auto saved_before = saved_board();
  const std::size_t roster_before = board_of(*world).players_scripts->list_active_monsters.size();
  ASSERT_TRUE(testing_support::click(*world, "btn_fight"));
  engine::clear_log();
  // A merge, a move, and a press where the archer's cell is.
  testing_support::drag_through(*world, {at(0), at(1)});
  testing_support::drag_through(*world, {at(1), at(4)});
  testing_support::press_at(*world, at(12));
  EXPECT_FALSE(board_of(*world).can_move);
  testing_support::release(*world);
  EXPECT_EQ(board_state(*world), board_before);
  EXPECT_EQ(saved_board(), saved_before);
  EXPECT_EQ(board_of(*world).players_scripts->list_active_monsters.size(), roster_before);
  EXPECT_EQ(engine::log_count("add list monster"), 0);
  EXPECT_FALSE(testing_support::shown(*world, "new_character_monster_panel"));

  // A save asked for during the battle writes nothing either.
  cell(*world, 5).has_din = true;
  cell(*world, 5).monster_type = game::monster_type_enum::level_3;
  board_of(*world).save_details_cadres();
  EXPECT_EQ(saved_board(), saved_before);
}

TEST_F(FightBoard, TheFightsStartCallsOffADragInProgress) {
  const auto board_before = board_state(*world);
  const auto saved_before = saved_board();
  hold_drag_over_free_cell();
  game::UiManager::instance->btn_fight();
  world->step();
  expect_drag_called_off(board_before, saved_before);
}

TEST_F(FightBoard, TheBattlesEndCallsOffADragInProgress) {
  const auto board_before = board_state(*world);
  const auto saved_before = saved_board();
  hold_drag_over_free_cell();
  game::Enemies& enemies = testing_support::enemies_of(*world);
  engine::clear_log();
  while (!enemies.list_active_monsters.empty())
    enemies.list_active_monsters.front()->decrease_health(1 << 20);
  while (!enemies.list_active_warriors.empty())
    enemies.list_active_warriors.front()->decrease_health(1 << 20);
  ASSERT_EQ(engine::log_count("you win"), 1);
  world->step();
  expect_drag_called_off(board_before, saved_before);
}

}  // namespace
