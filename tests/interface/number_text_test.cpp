/*
 * Checks the text form of amounts with commas between thousands, first for plain numbers and then
 * in the level's labels. The label test stores balance, prices and level, reloads so that the
 * scene shows them, and follows one purchase and one oversized payment through both the plain and
 * the comma-separated labels.
 */
#include "interface/number_text.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "interface/ui_manager.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;

// The edges are where a comma first appears (999 and 1000), six digits, where a comma must not
// lead the number or follow the minus sign, and LLONG_MIN, whose positive value does not fit in a
// long long.
TEST(NumberText, WritesThousandsWithCommas) {
  const struct {
    long long value;
    const char* written;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {16409, "16,409"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {-5, "-5"},
      {-1234, "-1,234"},
      {-100000, "-100,000"},
      {INT_MAX, "2,147,483,647"},
      {INT_MIN, "-2,147,483,648"},
      {LLONG_MAX, "9,223,372,036,854,775,807"},
      {LLONG_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(game::number_text(c.value), c.written) << c.value;
}

// The purse and both prices are shown as every amount is; the game's own
// labels keep their plain digits, and the stored values stay as they were.
TEST(NumberText, ThePurseAndThePricesAreWrittenWithIt) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  game::GameManager& store = *game::GameManager::instance;
  store.setcoin(16409);
  store.set_actual_coin_monster(1156);
  store.set_actual_coin_warrior(260);
  store.setLevel(1233);
  testing_support::reload_level(*world);
  world->step();
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "16409");
  EXPECT_EQ(label_text(*world, "txt_mmoney_shown"), "16,409");
  EXPECT_EQ(label_text(*world, "txt_coin_monster_shown"), "1,156");
  EXPECT_EQ(label_text(*world, "txt_coin_warrior_shown"), "260");
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL1234");

  // The price is taken and then raised by 128: 16409 - 1156 = 15253 and 1156 + 128 = 1284. The
  // comma-separated labels are read after a further step.
  ASSERT_TRUE(click(*world, "btn_monster_"));
  EXPECT_EQ(store.getcoin(), 15253);
  EXPECT_EQ(store.get_actual_coin_monster(), 1284);
  world->step();
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "15253");
  EXPECT_EQ(label_text(*world, "txt_mmoney_shown"), "15,253");
  EXPECT_EQ(label_text(*world, "txt_coin_monster_shown"), "1,284");

  game::UiManager& ui = *game::UiManager::instance;
  ui.calcul_total_coin_in_level(INT_MAX);
  // 15253 plus INT_MAX does not fit in an int, so the balance has to stop at INT_MAX.
  ui.increase_money(INT_MAX);
  EXPECT_EQ(store.getcoin(), INT_MAX);
  world->step();
  EXPECT_EQ(label_text(*world, "txt_mmoney_shown"), "2,147,483,647");
}

}  // namespace
