/*
 * Plays the unit collection through a level world: merges on the board, the panel that presents a
 * newly reached unit, and the card panel with its monster and warrior tabs. The stored counts of
 * reached levels tie these together: a merge beyond the count raises it and opens the unit panel,
 * and the cards show unlocked up to it. While either panel is open the board's run flag is down,
 * and closing the panel raises it again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/ui.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::plays;
using testing_support::pulses;
using testing_support::shown;

class Collection : public ::testing::Test {
 protected:
  void SetUp() override { world = testing_support::make_level_world(dir.str()); }

  // Looks the instance up on every call, so a level reload that replaces it leaves no stale
  // reference behind.
  game::GameManager& store() { return *game::GameManager::instance; }
  bool board_runs() { return testing_support::board_of(*world).game_run; }
  void drag(int from, int to) {
    testing_support::drag(*world, testing_support::cell_object(*world, from),
                          testing_support::cell_object(*world, to));
  }

  // Which cards of a kind show unlocked: own image drawn and cover hidden.
  std::vector<int> unlocked_cards(const std::string& kind, int cards) {
    std::vector<int> unlocked;
    for (int level = 1; level <= cards; ++level) {
      const std::string name = "card_" + kind + "_" + std::to_string(level);
      const engine::SceneObject* card = world->find_object(name);
      EXPECT_NE(card, nullptr) << name;
      if (card == nullptr) continue;
      const bool image = card->get_component<engine::UiImage>()->enabled;
      // The cover is found by its position among the card's children, so reordering them breaks
      // this check.
      const bool covered = card->child(3)->active_self();
      // Exactly one of the two must hold; both or neither would mix the locked and unlocked looks.
      EXPECT_NE(image, covered) << name << " is half locked";
      if (image) unlocked.push_back(level);
    }
    return unlocked;
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(Collection, TheFirstMergeToANewLevelShowsItsUnitAndBlocksDragsUntilClosed) {
  // Level 2 counts as reached. Merging the 2s on cells 0 and 1 gives a 3, which is new, while the
  // 1s on cells 10 and 11 give a 2, which is not.
  store().set_count_active_monster(2);
  testing_support::arrange_board(*world, {{0, 2, 0}, {1, 2, 0}, {10, 1, 0}, {11, 1, 0}});
  const int pulses_before = pulses(*world);
  drag(0, 1);
  EXPECT_EQ(testing_support::board_state(*world)[1].monster_type, 3);
  EXPECT_EQ(store().get_count_active_monster(), 3);
  EXPECT_TRUE(shown(*world, "new_character_monster_panel"));
  EXPECT_TRUE(shown(*world, "unlock_monster_3"));
  EXPECT_FALSE(shown(*world, "unlock_monster_4"));
  EXPECT_EQ(plays(*world, "upgrade"), 1);
  EXPECT_GT(pulses(*world), pulses_before);
  EXPECT_FALSE(board_runs());

  drag(10, 11);
  EXPECT_EQ(testing_support::board_state(*world)[10].monster_type, 1) << "the board waits";
  ASSERT_TRUE(click(*world, "btn_close_new_character_monster_panel"));
  EXPECT_FALSE(shown(*world, "new_character_monster_panel"));
  EXPECT_TRUE(board_runs());
  drag(10, 11);
  EXPECT_EQ(testing_support::board_state(*world)[11].monster_type, 2);
  EXPECT_FALSE(shown(*world, "new_character_monster_panel")) << "level 2 was reached before";
}

TEST_F(Collection, TheCardsShowEveryLevelReachedSoFar) {
  struct Row {
    int count;
    std::vector<int> unlocked;
  };
  // Counts outside the range of cards are limited: 12 unlocks all ten, and -3 still unlocks the
  // first.
  const Row rows[] = {
      {1, {1}},
      {4, {1, 2, 3, 4}},
      {12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {-3, {1}},
  };
  for (const Row& row : rows) {
    store().set_count_active_monster(row.count);
    store().set_count_active_warrior(row.count);
    // The reload also puts the panel back on the monster tab, since the row before left it on the
    // warriors.
    testing_support::reload_level(*world);
    ASSERT_TRUE(click(*world, "btn_open_card_panel"));
    EXPECT_TRUE(shown(*world, "card_panel"));
    EXPECT_FALSE(board_runs());
    EXPECT_TRUE(shown(*world, "scroll_monster")) << "the melee tab opens first";
    EXPECT_EQ(unlocked_cards("monster", 10), row.unlocked) << "count " << row.count;

    ASSERT_TRUE(click(*world, "btn_show_warriors"));
    EXPECT_FALSE(shown(*world, "scroll_monster"));
    EXPECT_TRUE(shown(*world, "scroll_warrior"));
    EXPECT_TRUE(game::UiManager::instance->line_warrior->enabled);
    EXPECT_FALSE(game::UiManager::instance->line_monster->enabled);
    // There are nine warrior cards against ten monster cards, so a count of 12 ends at 9 here.
    std::vector<int> archers = row.unlocked;
    if (archers.size() > 9) archers.resize(9);
    EXPECT_EQ(unlocked_cards("warrior", 9), archers) << "count " << row.count;

    ASSERT_TRUE(click(*world, "btn_close_card_panel"));
    EXPECT_FALSE(shown(*world, "card_panel"));
    EXPECT_TRUE(board_runs());
  }
}

TEST_F(Collection, TheCollectionReopensOnTheTabLastChosen) {
  ASSERT_TRUE(click(*world, "btn_open_card_panel"));
  ASSERT_TRUE(click(*world, "btn_show_warriors"));
  ASSERT_TRUE(click(*world, "btn_close_card_panel"));
  ASSERT_TRUE(click(*world, "btn_open_card_panel"));
  EXPECT_TRUE(shown(*world, "scroll_warrior"));
  ASSERT_TRUE(click(*world, "btn_show_monsters"));
  EXPECT_TRUE(shown(*world, "scroll_monster"));
  EXPECT_TRUE(game::UiManager::instance->line_monster->enabled);
  // One sound for each of the five clicks: open, warriors, close, open, monsters.
  EXPECT_EQ(plays(*world, "button"), 5);
}

}  // namespace
