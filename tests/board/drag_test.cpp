/*
 * Drives the board with a simulated pointer and checks which unit a press picks up, where it may
 * land and what a move or merge leaves behind. A press on a unit starts a drag and makes its cell
 * the clicked object; moving over cells updates the current object, the last cell that accepted
 * the unit; releasing moves, merges or puts the unit back. Tests set the board with arrange_board
 * or use the starting units, then compare the cells, the roster, the free list and the saved
 * levels. Input is handled while the board's game_run is true.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "aids/toast.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/audio.h"
#include "platform/effects.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "platform/mesh.h"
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
using testing_support::head_of;
using testing_support::head_over;
using testing_support::SavedCell;
using testing_support::screen_point;

// Starts from the shipped level with a fresh save: one level 1 melee unit on cell 2 and one level
// 1 archer on cell 12, the other cells free.
class Drag : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    world = testing_support::make_level_world(dir.str());
  }
  void TearDown() override { engine::set_log_echo(true); }

  [[nodiscard]] glm::vec2 at(int index) { return screen_point(*world, cell_object(*world, index)); }
  [[nodiscard]] int saved_monster(int index) const {
    return game::GameManager::instance->get_save_monster(index);
  }
  [[nodiscard]] int saved_warrior(int index) const {
    return game::GameManager::instance->get_save_warrior(index);
  }
  [[nodiscard]] int pulses() { return world->service<engine::Haptics>().pulses(); }
  [[nodiscard]] game::Players& roster() { return *board_of(*world).players_scripts; }
  // A cell is lit by enabling its mesh renderer, so that flag is the highlight.
  [[nodiscard]] bool highlighted(int index) {
    return cell_object(*world, index).get_component<engine::MeshRenderer>()->enabled;
  }
  // Where the cell's unit stands at rest; a finished or abandoned drag has to bring
  // dinosaur_parent back here.
  [[nodiscard]] glm::vec3 anchor(int index) { return cell(*world, index).pos->position(); }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

// The level is expected twice, as the third and fifth values; the matching archer places stay 0.
// archer() mirrors this with the fourth and sixth.
CellState melee(int level) { return CellState{true, false, level, 0, level, 0}; }
CellState archer(int level) { return CellState{false, true, 0, level, 0, level}; }
const CellState empty{};

TEST_F(Drag, APressOnAFreeCellOrBesideTheBoardStartsNothing) {
  const auto before = board_state(*world);
  engine::clear_log();
  // Cell 0 is free and (0, 0, 6) lies beside the board, so neither press has a unit to lift, and
  // passing over the unit on cell 2 afterwards must not pick it up.
  testing_support::drag_through(*world, {at(0), at(2), at(3)});
  testing_support::drag_through(*world, {screen_point(*world, glm::vec3(0, 0, 6)), at(2), at(3)});
  EXPECT_FALSE(board_of(*world).can_move);
  EXPECT_EQ(board_state(*world), before);
  EXPECT_EQ(engine::log_count("add list monster"), 0) << "nothing was saved";
  EXPECT_EQ(engine::log_count("cadre_3"), 0) << "no landing cell was chosen";
}

TEST_F(Drag, ReleasingOverTheHomeCellPutsTheUnitBackAndSavesNothing) {
  engine::clear_log();
  // Pressed on its tile in front of the figure, the unit keeps that way ahead of the finger.
  testing_support::press_at(*world, screen_point(*world, glm::vec3(0, 0, anchor(2).z - 0.6f)));
  testing_support::move_to(*world, screen_point(*world, glm::vec3(0, 0, 3)));
  game::Cadre& home = cell(*world, 2);
  EXPECT_NEAR(home.dinosaur_parent->position().y, 0.5f, 1e-4f) << "dragged at height 0.5";
  // The press was 0.6 short of the unit, and that gap is kept: with the pointer at z = 3 the unit
  // is at 3 + 0.6 = 3.6.
  EXPECT_NEAR(home.dinosaur_parent->position().z, 3.6f, 0.05f) << "following the pointer";
  testing_support::move_to(*world, at(2));
  testing_support::release(*world);
  EXPECT_EQ(board_state(*world)[2], melee(1));
  EXPECT_LT(glm::distance(home.dinosaur_parent->position(), anchor(2)), 1e-4f);
  EXPECT_FALSE(home.active);
  EXPECT_FALSE(highlighted(2));
  EXPECT_EQ(engine::log_count("add list monster"), 0);
  EXPECT_EQ(saved_monster(2), 1);
}

TEST_F(Drag, AMoveToAFreeCellKeepsTheRosterPlaceAndFreesTheHomeCell) {
  // Kept to compare models later: the two cells have separate ones, so a move switches one off and
  // another on instead of handing the unit over.
  game::Monster* moving = cell(*world, 2).active_monster.get();
  testing_support::drag(*world, cell_object(*world, 2), cell_object(*world, 7));
  const auto state = board_state(*world);
  EXPECT_EQ(state[2], empty);
  EXPECT_EQ(state[7], melee(1));
  ASSERT_EQ(roster().list_active_monsters.size(), 1u);
  // The roster entry is replaced in place by the landing cell's unit, so the size stays 1 and the
  // entry does not point to the hidden model.
  EXPECT_EQ(roster().list_active_monsters[0], cell(*world, 7).active_monster);
  EXPECT_NE(cell(*world, 7).active_monster.get(), moving) << "the landing cell's own model";
  // The home cell's parent was carried along by the drag and has to return, or a unit bought there
  // later would appear elsewhere.
  EXPECT_LT(glm::distance(cell(*world, 2).dinosaur_parent->position(), anchor(2)), 1e-4f);
  const std::vector<int> free = free_cells(*world);
  EXPECT_EQ(free.back(), 2) << "the freed cell joins the end of the free list";
  EXPECT_EQ(std::count(free.begin(), free.end(), 7), 0);
  EXPECT_EQ(saved_monster(2), 0);
  EXPECT_EQ(saved_monster(7), 1);
  EXPECT_FALSE(highlighted(7));
  // Both handles are cleared, so nothing of this drag carries over into the next press.
  EXPECT_FALSE(board_of(*world).current_object);
  EXPECT_FALSE(board_of(*world).clicked_object);
}

TEST_F(Drag, ArchersMoveLikeMeleeUnits) {
  testing_support::drag(*world, cell_object(*world, 12), cell_object(*world, 13));
  EXPECT_EQ(board_state(*world)[12], empty);
  EXPECT_EQ(board_state(*world)[13], archer(1));
  EXPECT_EQ(roster().list_active_warriors[0], cell(*world, 13).active_warrior);
  EXPECT_EQ(saved_warrior(12), 0);
  EXPECT_EQ(saved_warrior(13), 1);
}

TEST_F(Drag, MergingTwoEqualUnitsMakesTheNextLevelAndUnlocksIt) {
  // Cells are written as index, melee level, archer level, with 0 for no unit of that kind.
  arrange_board(*world, {{2, 1, 0}, {3, 1, 0}});
  auto& audio = world->service<engine::AudioDevice>();
  audio.clear_plays();
  const int pulses_before = pulses();
  testing_support::drag(*world, cell_object(*world, 3), cell_object(*world, 2));
  const auto state = board_state(*world);
  EXPECT_EQ(state[2], melee(2));
  EXPECT_EQ(state[3], empty);
  ASSERT_EQ(roster().list_active_monsters.size(), 1u);
  EXPECT_EQ(roster().list_active_monsters[0], cell(*world, 2).active_monster);
  // effect_two plays for a merge, effect_one for a bought unit.
  EXPECT_TRUE(cell(*world, 2).effect_two->is_playing());
  EXPECT_EQ(free_cells(*world).back(), 3);
  EXPECT_EQ(saved_monster(2), 2);
  EXPECT_EQ(saved_monster(3), 0);

  // A level never reached before: the count rises and the unlock panel opens.
  EXPECT_EQ(game::GameManager::instance->get_count_active_monster(), 2);
  auto& ui = *game::UiManager::instance;
  EXPECT_TRUE(ui.new_character_monster_panel->active_self());
  EXPECT_EQ(audio.play_count("upgrade"), 1);
  EXPECT_EQ(pulses() - pulses_before, 2) << "one for the second cell, one for the panel";
  EXPECT_FALSE(board_of(*world).game_run);

  // The board takes no drag while the panel is open.
  const auto frozen = board_state(*world);
  testing_support::drag(*world, cell_object(*world, 2), cell_object(*world, 4));
  EXPECT_EQ(board_state(*world), frozen);
  ui.btn_close_new_character_monster_panel();
  EXPECT_TRUE(board_of(*world).game_run);
  EXPECT_FALSE(ui.new_character_monster_panel->active_self());
  // The same drag that was ignored a moment ago now works, so the open panel was what blocked it.
  testing_support::drag(*world, cell_object(*world, 2), cell_object(*world, 4));
  EXPECT_EQ(board_state(*world)[4], melee(2));
}

TEST_F(Drag, AMergeBelowTheUnlockCountOpensNoPanel) {
  // With the count already at 3, the level 3 made by this merge is no new one.
  game::GameManager::instance->set_count_active_warrior(3);
  arrange_board(*world, {{10, 0, 2}, {11, 0, 2}});
  testing_support::drag(*world, cell_object(*world, 10), cell_object(*world, 11));
  EXPECT_EQ(board_state(*world)[11], archer(3));
  EXPECT_EQ(game::GameManager::instance->get_count_active_warrior(), 3);
  EXPECT_FALSE(game::UiManager::instance->new_character_warrior_panel->active_self());
  EXPECT_TRUE(board_of(*world).game_run);
}

struct TopMerge {
  const char* kind;
  SavedCell home;
  SavedCell landing;
  CellState landing_after;
};

// Two units of the highest level cannot rise, yet the merge still goes through: the landing unit
// stays as it is and the dragged one is lost. The roster must then name the landing cell's unit,
// not the hidden one from home.
TEST_F(Drag, MergingTwoTopLevelUnitsKeepsOneAndFreesTheHomeCell) {
  const TopMerge cases[] = {
      {"melee 10", {1, 10, 0}, {0, 10, 0}, melee(10)},
      {"archer 9", {6, 0, 9}, {5, 0, 9}, archer(9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    arrange_board(*world, {c.home, c.landing});
    engine::clear_log();
    testing_support::drag(*world, cell_object(*world, c.home.index),
                          cell_object(*world, c.landing.index));
    EXPECT_EQ(engine::log_count("end upgrate"), 1);
    EXPECT_EQ(board_state(*world)[static_cast<std::size_t>(c.landing.index)], c.landing_after);
    EXPECT_EQ(board_state(*world)[static_cast<std::size_t>(c.home.index)], empty);
    const auto& players = roster();
    EXPECT_EQ(players.list_active_monsters.size() + players.list_active_warriors.size(), 1u);
    if (c.home.monster != 0) {
      EXPECT_EQ(players.list_active_monsters[0], cell(*world, c.landing.index).active_monster);
    } else {
      EXPECT_EQ(players.list_active_warriors[0], cell(*world, c.landing.index).active_warrior);
    }
    EXPECT_EQ(free_cells(*world).back(), c.home.index);
    EXPECT_EQ(saved_monster(c.home.index) + saved_warrior(c.home.index), 0) << "saved";
    EXPECT_EQ(saved_monster(c.landing.index), c.landing.monster);
    EXPECT_EQ(saved_warrior(c.landing.index), c.landing.warrior);
  }
}

TEST_F(Drag, ARefusedCellNeverBecomesTheLandingCell) {
  // 2: melee 1, 3: free, 4: archer 1. The unit crosses 3 and is let go over 4.
  arrange_board(*world, {{2, 1, 0}, {4, 0, 1}});
  testing_support::press_at(*world, at(2));
  testing_support::move_to(*world, at(3));
  testing_support::move_to(*world, at(4));
  EXPECT_TRUE(highlighted(3)) << "the landing cell stays lit over a refused cell";
  EXPECT_FALSE(highlighted(4));
  // Cell 4 holds an archer and refuses a melee unit, so the current object stays the last cell
  // that accepted it.
  EXPECT_EQ(board_of(*world).current_object.get(), &cell_object(*world, 3));
  testing_support::release(*world);
  const auto state = board_state(*world);
  EXPECT_EQ(state[2], empty);
  EXPECT_EQ(state[3], melee(1));
  EXPECT_EQ(state[4], archer(1));
  EXPECT_FALSE(highlighted(3));
}

// Rows from the camera: 10 to 14 in front, 5 to 9 behind them, 0 to 4 at the back.
struct Press {
  const char* what;
  std::vector<SavedCell> board;
  // A function rather than a point, as heads and feet can be found once the board of the case is
  // in place.
  glm::vec3 (*point)(engine::World&);
  int picked;  // the home cell of the drag, -1 for none
};

// A figure in front of a cell counts before the floor behind it, so the press goes to what the
// player sees. Where no figure is hit, the tile under the pointer decides, and a free tile or a
// gap starts nothing.
TEST_F(Drag, APressPicksTheFigureItTouchesBeforeTheFloor) {
  const Press cases[] = {
      {"a front unit's head over a free cell behind it",
       {{12, 0, 1}},
       [](engine::World& w) { return head_of(w, 12); },
       12},
      {"a second-row unit's head over the unit behind it",
       {{7, 1, 0}, {2, 2, 0}},
       [](engine::World& w) { return head_of(w, 7); },
       7},
      {"a tall front unit hiding the feet of the unit behind it",
       {{11, 7, 0}, {6, 1, 0}},
       [](engine::World& w) { return testing_support::cell(w, 6).pos->position(); },
       11},
      {"the near edge of a tile, where no figure stands",
       {{11, 1, 0}, {6, 2, 0}},
       [](engine::World& w) {
         // Towards the camera, where z is smaller; still on the tile but clear of the figure.
         return testing_support::cell(w, 11).pos->position() + glm::vec3(0.0f, 0.0f, -0.8f);
       },
       11},
      {"a free tile with no figure over it",
       {{11, 1, 0}},
       [](engine::World& w) { return testing_support::cell(w, 13).pos->position(); },
       -1},
      {"the gap between two tiles",
       {{10, 1, 0}, {11, 1, 0}},
       [](engine::World&) { return glm::vec3(-3.0f, 0.0f, -6.0f); },
       -1},
  };
  for (const Press& c : cases) {
    SCOPED_TRACE(c.what);
    arrange_board(*world, c.board);
    testing_support::press_at(*world, screen_point(*world, c.point(*world)));
    game::GameController& board = board_of(*world);
    if (c.picked < 0) {
      EXPECT_FALSE(board.can_move);
      EXPECT_FALSE(board.clicked_object);
    } else {
      EXPECT_TRUE(board.can_move);
      EXPECT_EQ(board.clicked_object.get(), &cell_object(*world, c.picked));
    }
    // Ends the drag before the next case sets up its board.
    testing_support::release(*world);
  }
}

TEST_F(Drag, AUnitHeldByItsHeadLandsOnTheCellUnderItsFeet) {
  // The head of the unit on 7 shows over cell 2, and with the unit over 8 it
  // would show over cell 3.
  arrange_board(*world, {{7, 1, 0}, {2, 2, 0}});
  // Where the head would show with the unit over 8. Moving the pointer there keeps the grip on the
  // head, and the feet should arrive at cell 8.
  const glm::vec2 over_eight = screen_point(*world, head_over(*world, 7, 8));
  testing_support::press_at(*world, screen_point(*world, head_of(*world, 7)));
  testing_support::move_to(*world, over_eight);
  const glm::vec3 feet = cell(*world, 7).dinosaur_parent->position();
  EXPECT_NEAR(feet.x, anchor(8).x, 0.05f) << "held where it was touched";
  EXPECT_NEAR(feet.z, anchor(8).z, 0.05f);
  // The cell is chosen by the feet; going by the pointer would have lit 3.
  EXPECT_TRUE(highlighted(8));
  EXPECT_FALSE(highlighted(3));
  testing_support::release(*world);
  const auto state = board_state(*world);
  EXPECT_EQ(state[7], empty);
  EXPECT_EQ(state[8], melee(1));
  EXPECT_EQ(state[2], melee(2));
  EXPECT_EQ(state[3], empty);
}

// One refused landing. The carried unit is a level 1 on cell 5, so landed equal to 5 means it went
// home, and an empty toast means nothing is said.
struct RefusedDrop {
  const char* what;
  int refused;               // the cell of the melee 2 unit, let go over
  std::vector<int> through;  // where the unit on cell 5 is carried, by its head
  int landed;
  const char* toast;
};

TEST_F(Drag, ADropOverARefusedUnitSaysSoOnlyWhenTheUnitGoesBack) {
  const RefusedDrop cases[] = {
      {"across a free cell", 7, {6, 7}, 6, ""},
      {"straight from home", 6, {6}, 5, game::toast_not_equal},
  };
  for (const RefusedDrop& c : cases) {
    SCOPED_TRACE(c.what);
    arrange_board(*world, {{5, 1, 0}, {c.refused, 2, 0}});
    const game::Toast& toast = *world->find_object_of_type<game::Toast>(true);
    std::vector<glm::vec2> path{screen_point(*world, head_of(*world, 5))};
    for (const int over : c.through)
      path.push_back(screen_point(*world, head_over(*world, 5, over)));
    testing_support::press_at(*world, path.front());
    for (std::size_t i = 1; i < path.size(); ++i) testing_support::move_to(*world, path[i]);
    EXPECT_TRUE(highlighted(c.landed)) << "the cell it will land on stays lit";
    EXPECT_FALSE(highlighted(c.refused));
    testing_support::release(*world);
    world->step();
    const auto state = board_state(*world);
    EXPECT_EQ(state[static_cast<std::size_t>(c.landed)], melee(1));
    // Back home the unit still stands on 5, so the cell is empty only after a real move.
    if (c.landed != 5) {
      EXPECT_EQ(state[5], empty);
    }
    EXPECT_EQ(state[static_cast<std::size_t>(c.refused)], melee(2));
    // The quiet case runs first, so no message from the other one can be left over.
    EXPECT_EQ(toast.message(), c.toast);
    EXPECT_FALSE(highlighted(c.landed));
  }
}

TEST_F(Drag, ACellOfAnotherLevelIsRefusedToo) {
  arrange_board(*world, {{2, 1, 0}, {3, 2, 0}});
  // Same kind, but levels 1 and 2 do not match, and no free cell was accepted on the way, so home
  // remains the landing cell.
  testing_support::drag(*world, cell_object(*world, 2), cell_object(*world, 3));
  EXPECT_EQ(board_state(*world)[2], melee(1)) << "put back";
  EXPECT_EQ(board_state(*world)[3], melee(2));
}

TEST_F(Drag, ReleasingOffTheBoardLandsOnTheLastAcceptedCell) {
  const glm::vec2 battlefield = screen_point(*world, glm::vec3(2, 0, 8));
  // The battlefield has no cell, so cell 3, accepted on the way, remains the landing cell.
  testing_support::drag_through(*world, {at(2), at(3), battlefield});
  EXPECT_EQ(board_state(*world)[3], melee(1));
  EXPECT_EQ(board_state(*world)[2], empty);

  // Straight off the board: the only accepted cell is home.
  testing_support::drag_through(*world, {at(3), battlefield});
  EXPECT_EQ(board_state(*world)[3], melee(1));
  EXPECT_LT(glm::distance(cell(*world, 3).dinosaur_parent->position(), anchor(3)), 1e-4f);
}

TEST_F(Drag, TheFirstVibrationComesOnEnteringASecondAcceptableCell) {
  const int start = pulses();
  testing_support::press_at(*world, at(2));
  testing_support::move_to(
      *world, screen_point(*world, cell(*world, 2).pos->position() + glm::vec3(0.4f, 0, 0)));
  // The home cell is acceptable too but is the first one, so it gives no pulse.
  EXPECT_EQ(pulses(), start) << "pressing and moving within the home cell";
  testing_support::move_to(*world, at(3));
  EXPECT_EQ(pulses(), start + 1);
  EXPECT_TRUE(cell(*world, 3).active);
  EXPECT_FALSE(cell(*world, 2).active);
  EXPECT_FALSE(highlighted(2));
  testing_support::move_to(*world, at(2));
  EXPECT_EQ(pulses(), start + 2) << "back home is another change";
  testing_support::release(*world);

  game::GameManager::instance->set_vibration(0);
  // This crosses into cell 3 just as before, so the missing pulse comes from the setting.
  testing_support::drag(*world, cell_object(*world, 2), cell_object(*world, 3));
  EXPECT_EQ(pulses(), start + 2) << "vibration switched off";
}

TEST_F(Drag, FreedCellsAreFilledAfterTheCellsFreeAtLevelStart) {
  // Every cell holds a unit but 7 and 8; neighbours never match.
  std::vector<SavedCell> full;
  // Melee cells get level i + 1 and archer cells level i - 9, so cell 5 holds melee 6 and cell 10
  // archer 1. No two equal units exist to merge by mistake.
  for (int i = 0; i < 15; ++i) {
    if (i == 7 || i == 8) continue;
    full.push_back(i < 10 ? SavedCell{i, i + 1, 0} : SavedCell{i, 0, i - 9});
  }
  arrange_board(*world, full);
  ASSERT_EQ(free_cells(*world), (std::vector<int>{7, 8}));
  // The feet of the unit on 1 are hidden by the tall one on 6: it is held by its head.
  for (const auto& [from, to] : {std::pair{5, 7}, std::pair{1, 8}}) {
    testing_support::drag_through(*world, {screen_point(*world, head_of(*world, from)),
                                           screen_point(*world, head_over(*world, from, to))});
  }
  // Cells leave the list when filled and join its end when freed: {7, 8} becomes {8, 5} and then
  // {5, 1}.
  EXPECT_EQ(free_cells(*world), (std::vector<int>{5, 1}));
  game::GameController& board = board_of(*world);
  // Bought units take the front of the list: the melee unit gets 5 and the archer then gets 1.
  board.add_monster_to_scene();
  EXPECT_EQ(board_state(*world)[5], melee(1));
  EXPECT_TRUE(cell(*world, 5).effect_one->is_playing());
  board.add_warrior_to_scene();
  EXPECT_EQ(board_state(*world)[1], archer(1));
  EXPECT_TRUE(free_cells(*world).empty());

  // Now the board is full.
  const auto before = board_state(*world);
  engine::clear_log();
  board.add_monster_to_scene();
  board.add_warrior_to_scene();
  EXPECT_EQ(engine::log_count("list is empty"), 2);
  EXPECT_EQ(board_state(*world), before);
}

TEST_F(Drag, AUnitOfTheOtherKindBoughtOntoTheLandingCellSendsTheDraggedUnitHome) {
  // The free list starts with cell 0; the drag waits over it while a unit
  // granted for a video lands there.
  testing_support::press_at(*world, at(2));
  testing_support::move_to(*world, at(1));
  testing_support::move_to(*world, at(0));
  ASSERT_EQ(board_of(*world).current_object.get(), &cell_object(*world, 0));
  board_of(*world).add_warrior_to_scene();
  // The landing cell is judged again at the release: it was free when chosen but holds an archer
  // now, so the drag ends at home.
  testing_support::release(*world);
  const auto state = board_state(*world);
  EXPECT_EQ(state[0], archer(1)) << "never both kinds on one cell";
  EXPECT_EQ(state[2], melee(1));
  EXPECT_LT(glm::distance(cell(*world, 2).dinosaur_parent->position(), anchor(2)), 1e-4f);
  EXPECT_EQ(roster().list_active_monsters.size(), 1u);
  EXPECT_EQ(roster().list_active_warriors.size(), 2u);
}

TEST_F(Drag, AStoppedBoardIgnoresEvenTheRelease) {
  testing_support::press_at(*world, at(2));
  testing_support::move_to(*world, at(3));
  board_of(*world).game_run = false;
  testing_support::release(*world);
  // The release is not handled at all, so the unit is neither landed on 3 nor put back, and the
  // board still counts it as the unit of cell 2.
  EXPECT_TRUE(board_of(*world).can_move) << "the drag stays frozen";
  EXPECT_EQ(board_state(*world)[2], melee(1));
  EXPECT_EQ(board_state(*world)[3], empty);
}

}  // namespace
