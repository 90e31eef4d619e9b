/*
 * Buys units with coins and with rewarded videos and checks what each way costs and gives. A test
 * stores a balance and prices, reloads the level so that it chooses between the coin and the
 * advert button for each kind, presses one, and compares the store, the board, the labels, the
 * sounds and the pulses. A coin purchase takes effect within the press, while an advert's unit
 * arrives after the video is closed and the world has stepped.
 */
#include <string>

#include <gtest/gtest.h>

#include "interface/ui_manager.h"
#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;
using testing_support::plays;
using testing_support::pulses;
using testing_support::shown;

// The store starts as on a first run, so tests that do not call start_with have no coins and see
// the advert buttons.
class Purchase : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testing_support::make_level_world(dir.str());
    engine::clear_log();
  }

  game::GameManager& store() { return *game::GameManager::instance; }

  // Balance and prices as stored, then the level scene again.
  void start_with(int coin, int monster_price, int warrior_price) {
    // All three values are stored before the reload, because the level compares balance and prices
    // when it loads. Changed without a reload, they would leave the old buttons and price labels
    // in place.
    store().setcoin(coin);
    store().set_actual_coin_monster(monster_price);
    store().set_actual_coin_warrior(warrior_price);
    testing_support::reload_level(*world);
  }

  // Has to outlive the world, which was built on its path; members are destroyed from the last to
  // the first.
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(Purchase, AFirstRunOffersAdvertsAndLeavesThePriceLabelsAlone) {
  // First run: balance 0 and both prices 4.
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL1");
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "0");
  for (const char* name : {"btn_monster_ads", "btn_warrior_ads"}) EXPECT_TRUE(shown(*world, name));
  for (const char* name : {"btn_monster_", "btn_warrior_"}) EXPECT_FALSE(shown(*world, name));
  // A price the balance cannot pay is never written: the labels keep the
  // layout's text even when the stored price differs from it.
  start_with(0, 132, 260);
  EXPECT_EQ(label_text(*world, "txt_coin_monster"), "4");
  EXPECT_EQ(label_text(*world, "txt_coin_warrior"), "4");
  // Adverts need time to load, so the banner is looked for after this wait and not right after the
  // start.
  testing_support::wait_for_adverts(*world);
  EXPECT_TRUE(world->ads().banner_visible());
}

TEST_F(Purchase, BuyingWithCoinsTakesThePriceRaisesItAndSwitchesShortKindsToAdverts) {
  start_with(300, 132, 260);
  EXPECT_TRUE(shown(*world, "btn_monster_"));
  EXPECT_TRUE(shown(*world, "btn_warrior_"));
  EXPECT_EQ(label_text(*world, "txt_coin_monster"), "132");
  EXPECT_EQ(label_text(*world, "txt_coin_warrior"), "260");
  // A new unit goes to the first free cell, so the cell has to be noted before the purchase fills
  // it.
  const int first_free = testing_support::free_cells(*world).front();
  const int pulses_before = pulses(*world);

  ASSERT_TRUE(click(*world, "btn_monster_"));
  // The purse falls by the old price, 300 - 132 = 168, and then the price rises by 128 to 260. The
  // archers' price stays at 260, so one purchase leaves both kinds out of reach.
  EXPECT_EQ(store().getcoin(), 168);
  EXPECT_EQ(store().get_actual_coin_monster(), 260);
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "168");
  EXPECT_EQ(label_text(*world, "txt_coin_monster"), "260");
  EXPECT_EQ(testing_support::board_state(*world)[static_cast<std::size_t>(first_free)].monster_type,
            1);
  EXPECT_EQ(store().get_save_monster(first_free), 1) << "the board is stored at once";
  EXPECT_EQ(pulses(*world), pulses_before + 1);
  EXPECT_EQ(plays(*world, "deploy"), 1);
  // 168 pays neither 260 nor 260.
  for (const char* name : {"btn_monster_ads", "btn_warrior_ads"}) EXPECT_TRUE(shown(*world, name));
  for (const char* name : {"btn_monster_", "btn_warrior_"}) EXPECT_FALSE(shown(*world, name));
}

TEST_F(Purchase, ABalanceEqualToThePriceBuysAndLeavesNothing) {
  // The price of 900 keeps melee units out of reach, so the archer button is the one on offer. It
  // tests the edge of the comparison: 260 against 260 still buys, and the price goes to 260 + 128
  // = 388.
  start_with(260, 900, 260);
  ASSERT_TRUE(click(*world, "btn_warrior_"));
  EXPECT_EQ(store().getcoin(), 0);
  EXPECT_EQ(store().get_actual_coin_warrior(), 388);
  EXPECT_EQ(label_text(*world, "txt_coin_warrior"), "388");
  EXPECT_TRUE(shown(*world, "btn_warrior_ads"));
}

TEST_F(Purchase, ARewardedVideoPlacesTheUnitWhetherWatchedOrClosedEarly) {
  testing_support::wait_for_adverts(*world);
  // Taken before either unit arrives. The first video fills entry 0 and the second entry 1, which
  // is why two free cells are required.
  const auto free_before = testing_support::free_cells(*world);
  ASSERT_GE(free_before.size(), 2u);
  world->ads().options.video_seconds = 2.0;

  // Watched to the end.
  ASSERT_TRUE(click(*world, "btn_monster_ads"));
  EXPECT_TRUE(world->ads().video_visible());
  // The sound belongs to the press: it has played while the video is still open and no unit has
  // arrived.
  EXPECT_EQ(plays(*world, "deploy"), 1);
  // Longer than the two-second video, so the close button reports it as completed.
  world->run_seconds(2.1);
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed True"), 1);
  EXPECT_EQ(
      testing_support::board_state(*world)[static_cast<std::size_t>(free_before[0])].monster_type,
      1);
  EXPECT_EQ(store().get_save_monster(free_before[0]), 1);

  // Skipped at once: the archer still comes.
  testing_support::wait_for_adverts(*world);
  // This needs an advert of its own, since the first was used up; without the wait above the press
  // would find none and show the message.
  ASSERT_TRUE(click(*world, "btn_warrior_ads"));
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed False"), 1);
  EXPECT_EQ(
      testing_support::board_state(*world)[static_cast<std::size_t>(free_before[1])].warrior_type,
      1);
  EXPECT_EQ(store().get_save_warrior(free_before[1]), 1);

  // Adverts cost nothing.
  EXPECT_EQ(store().getcoin(), 0);
  EXPECT_EQ(store().get_actual_coin_monster(), 4);
  EXPECT_EQ(store().get_actual_coin_warrior(), 4);
}

TEST_F(Purchase, AVideoThatClosesAfterItsLevelWasLeftStillGrantsTheUnitOnTheBoardShown) {
  testing_support::wait_for_adverts(*world);
  ASSERT_TRUE(click(*world, "btn_monster_ads"));
  ASSERT_TRUE(world->ads().video_visible());
  testing_support::reload_level(*world);  // a developer key can do this under the video
  // Read after the reload, because the unit goes to the board on screen when the video closes and
  // not to the one where the button was pressed.
  const auto free_before = testing_support::free_cells(*world);
  ASSERT_FALSE(free_before.empty());
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  // The watched video is not lost: the new level's board gets the unit and keeps it.
  EXPECT_EQ(
      testing_support::board_state(*world)[static_cast<std::size_t>(free_before[0])].monster_type,
      1);
  EXPECT_EQ(store().get_save_monster(free_before[0]), 1);
}

TEST_F(Purchase, WithNoVideoReadyTheMessageShowsForOneAndAHalfSecondsAndPressesOnlyVibrate) {
  // No advert is ever filled with this option, so waiting for adverts changes nothing and each
  // press finds none ready.
  world->ads().options.fill = engine::Advertising::Fill::Never;
  testing_support::wait_for_adverts(*world);
  const auto free_before = testing_support::free_cells(*world);

  ASSERT_TRUE(click(*world, "btn_monster_ads"));
  EXPECT_TRUE(shown(*world, "msg_reward_video"));
  EXPECT_EQ(engine::log_count("reward video not available"), 1);
  EXPECT_EQ(plays(*world, "deploy"), 0);

  world->run_seconds(1.0);
  const int pulses_before = pulses(*world);
  // Pressed one second into the message. It neither logs again nor restarts the timer: the message
  // still shows at 1.4 s and is gone at 1.5 s, counted from the first press.
  ASSERT_TRUE(click(*world, "btn_warrior_ads")) << "the message lets presses through";
  EXPECT_EQ(pulses(*world), pulses_before + 1);
  EXPECT_EQ(engine::log_count("reward video not available"), 1);
  world->run_seconds(0.4);
  EXPECT_TRUE(shown(*world, "msg_reward_video"));
  world->run_seconds(0.1);
  EXPECT_FALSE(shown(*world, "msg_reward_video"));

  ASSERT_TRUE(click(*world, "btn_monster_ads"));
  EXPECT_TRUE(shown(*world, "msg_reward_video"));
  EXPECT_EQ(engine::log_count("reward video not available"), 2);
  // The same free cells as before the presses mean that no unit was handed out without a video.
  EXPECT_EQ(testing_support::free_cells(*world), free_before);
  EXPECT_EQ(world->ads().videos_shown(), 0);
}

TEST_F(Purchase, AFullBoardOnlyVibratesAndTheMeleeCoinButtonStillSounds) {
  std::vector<testing_support::SavedCell> full;
  // Fills all 15 cells, melee units of type 1 on the even ones and archers of type 1 on the odd
  // ones, so no cell is free for either kind.
  for (int i = 0; i < 15; ++i) full.push_back({i, i % 2 == 0 ? 1 : 0, i % 2 == 0 ? 0 : 1});
  testing_support::arrange_board(*world, full);

  // The two coin buttons differ on a full board: the melee one plays its sound before giving up,
  // the archer one stays silent.
  struct Press {
    const char* button;
    int deploys;
  };
  // Coin buttons first (a rich player), then the advert buttons (a poor one).
  start_with(5000, 4, 4);
  testing_support::wait_for_adverts(*world);
  for (const Press& press : {Press{"btn_monster_", 1}, Press{"btn_warrior_", 0}}) {
    // Emptied for each button, so the count below belongs to one press.
    world->service<engine::AudioDevice>().clear_plays();
    const int pulses_before = pulses(*world);
    ASSERT_TRUE(click(*world, press.button)) << press.button;
    EXPECT_EQ(pulses(*world), pulses_before + 1) << press.button;
    EXPECT_EQ(plays(*world, "deploy"), press.deploys) << press.button;
  }
  // A refused purchase must take no coins and leave the price where it was.
  EXPECT_EQ(store().getcoin(), 5000);
  EXPECT_EQ(store().get_actual_coin_monster(), 4);

  start_with(0, 4, 4);
  testing_support::wait_for_adverts(*world);
  for (const char* button : {"btn_monster_ads", "btn_warrior_ads"}) {
    world->service<engine::AudioDevice>().clear_plays();
    const int pulses_before = pulses(*world);
    ASSERT_TRUE(click(*world, button)) << button;
    EXPECT_EQ(pulses(*world), pulses_before + 1) << button;
    EXPECT_EQ(plays(*world, "deploy"), 0) << button;
  }
  // The full board is noticed before an advert is asked for: neither a video nor the message about
  // a missing one appears.
  EXPECT_FALSE(world->ads().video_visible());
  EXPECT_FALSE(shown(*world, "msg_reward_video"));
}

TEST_F(Purchase, CoinsEarnedInTheLevelDoNotBringTheCoinButtonBack) {
  ASSERT_TRUE(shown(*world, "btn_monster_ads"));
  // The balance now pays the price of 4 many times over, yet the buttons stay as they were chosen
  // at load; the reload below brings the coin button.
  game::UiManager::instance->increase_money(1000);
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "1000");
  EXPECT_TRUE(shown(*world, "btn_monster_ads"));
  EXPECT_FALSE(shown(*world, "btn_monster_"));
  testing_support::reload_level(*world);
  EXPECT_TRUE(shown(*world, "btn_monster_"));
  EXPECT_EQ(label_text(*world, "txt_coin_monster"), "4");
}

}  // namespace
