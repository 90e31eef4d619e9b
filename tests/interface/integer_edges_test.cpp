#include <climits>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "interface/ui_manager.h"
#include "platform/log.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;

// A long game or an edited save puts coins, prices and the level at the
// 32-bit edges: every sum stops there instead of wrapping a full purse round
// to a debt (or trapping, where overflow is checked).
TEST(IntegerEdges, CoinsPricesEarningsAndLevelsStopAtTheEdges) {
  struct Edge {
    const char* what;
    int coin;
    int price;  // of both kinds; a purchase buys a melee unit
    int level;
    std::function<void(engine::World&)> act;
    int coin_after;
    int price_after;  // of melee units
    int level_after;
  };
  const auto paid_hit = [](engine::World&) {
    game::UiManager::instance->calcul_total_coin_in_level(140);
    game::UiManager::instance->increase_money(140);
  };
  const auto buy = [](engine::World& world) { ASSERT_TRUE(click(world, "btn_monster_")); };
  const auto win = [](engine::World&) { game::UiManager::instance->show_win(); };
  const Edge edges[] = {
      {"a paid hit on a full purse", INT_MAX - 7, 4, 3, paid_hit, INT_MAX, 4, 3},
      {"buying at the highest price", INT_MAX, INT_MAX - 10, 3, buy, 10, INT_MAX, 3},
      {"buying at the lowest price of an edited save", INT_MAX, INT_MIN, 3, buy, INT_MAX,
       INT_MIN + 128, 3},
      {"winning the highest level", 0, 4, INT_MAX, win, 0, 4, INT_MAX},
  };
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.what);
    testing_support::TempDir dir;
    auto world = testing_support::make_level_world(dir.str());
    game::GameManager& store = *game::GameManager::instance;
    store.setcoin(edge.coin);
    store.set_actual_coin_monster(edge.price);
    store.set_actual_coin_warrior(edge.price);
    store.setLevel(edge.level);
    testing_support::reload_level(*world);
    EXPECT_EQ(label_text(*world, "level_nbr_txt"),
              "LEVEL" + std::to_string(edge.level == INT_MAX ? INT_MAX : edge.level + 1));

    edge.act(*world);
    world->step();
    EXPECT_EQ(store.getcoin(), edge.coin_after);
    EXPECT_EQ(store.get_actual_coin_monster(), edge.price_after);
    EXPECT_EQ(store.get_actual_coin_warrior(), edge.price);
    EXPECT_EQ(store.getlevel(), edge.level_after);
  }
}

TEST(IntegerEdges, EarningsOfALevelStopAtTheEdge) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  game::UiManager& ui = *game::UiManager::instance;
  ui.total_coin_in_level = INT_MAX - 100;
  ui.calcul_total_coin_in_level(140);
  EXPECT_EQ(ui.total_coin_in_level, INT_MAX);
}

}  // namespace
