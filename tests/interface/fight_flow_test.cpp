/*
 * Plays fights and the win and loss sequences in a built level, pressing buttons by name and
 * stepping the world's own clock. The fixture gives each test a fresh level in a temporary
 * directory; the test then prepares the store and the board, starts a fight or the win sequence,
 * and checks panels, sounds, log lines and stored values at chosen moments. The waits follow the
 * delays of those sequences, so their order matters: a press made while the loading overlay is
 * still up does not reach the wheel or the retry button.
 */
#include <string>

#include <gtest/gtest.h>

#include "ads/remote_ads.h"
#include "board/game_controller.h"
#include "interface/spin_prize.h"
#include "interface/ui_manager.h"
#include "platform/ads.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "progress/game_manager.h"
#include "scenes/ui_builder.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;
using testing_support::plays;
using testing_support::shown;

// Unit of the margins around a delay. Panels are checked two frames before and two frames after
// they are due, so rounding in the summed step times cannot fail a test.
constexpr double frame = 1.0 / 60.0;

class FightFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testing_support::make_level_world(dir.str());
    // The log belongs to no world, so lines from an earlier test would still be counted. Emptying
    // it after the level is built makes log_count start at zero for the test's own actions.
    engine::clear_log();
  }

  game::GameManager& store() { return *game::GameManager::instance; }
  game::UiManager& ui() { return *game::UiManager::instance; }

  // The limit is in world time, not real time. The condition is tested before the first step and
  // once more after the last, so something that comes true on the final step still counts; false
  // means that the time ran out.
  bool step_until(const std::function<bool()>& done, double max_seconds) {
    const double until = world->time() + max_seconds;
    while (world->time() < until) {
      if (done()) return true;
      world->step();
    }
    return done();
  }

  // The win sequence as the battle's end starts it, with these earnings,
  // up to the moment the wheel takes presses (its panel's loading overlay gone).
  game::SpinPrize& win_panel_with_earnings(int earnings) {
    // Written straight into the level's counter and not added to the balance, so a test that
    // stored 1000 coins sees later payments alone.
    ui().total_coin_in_level = earnings;
    ui().show_win();
    // 2.5 s until the panel opens, 1.0 s for its loading overlay, and a frame of margin. On return
    // the wheel has therefore been running for about one second, which the waits in the tests
    // count on.
    world->run_seconds(2.5 + 1.0 + frame);
    auto* wheel = world->find_object_of_type<game::SpinPrize>();
    EXPECT_NE(wheel, nullptr);
    return *wheel;
  }

  // Declared before the world so that it is destroyed after it: members go in reverse order, and
  // the world has the directory's path for as long as it lives.
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(FightFlow, AWinStoresTheNextLevelAtOnceAndShowsItsPanelTwoAndAHalfSecondsLater) {
  // Each entry is a cell, its melee unit's type and its archer's type, with 0 for none: two melee
  // units of type 4 here, strong enough to win the first level.
  testing_support::arrange_board(*world, {{0, 4, 0}, {1, 4, 0}});
  ASSERT_EQ(store().getlevel(), 0);
  ASSERT_TRUE(click(*world, "btn_fight"));
  for (const char* hidden : {"game_control", "btn_cadre", "btn_setting"}) {
    EXPECT_FALSE(shown(*world, hidden)) << hidden;
  }
  EXPECT_TRUE(shown(*world, "btn_retr"));
  EXPECT_FALSE(ui().cadre_mesh->enabled);
  EXPECT_EQ(plays(*world, "fight"), 1);

  // Stepping stops in the frame that logs the win, so the time read next is the zero point of the
  // panel's delay.
  ASSERT_TRUE(step_until([&] { return engine::log_count("you win") == 1; }, 60.0));
  const double won = world->time();
  EXPECT_EQ(store().getlevel(), 1) << "stored the moment the last enemy fell";
  EXPECT_EQ(plays(*world, "win"), 1);
  EXPECT_TRUE(ui().confetti->is_playing());

  // The end point is absolute, so the current time is taken off to get a duration. This stops
  // about 2.467 s after the win, and the four frames below carry it to about 2.533 s, one check on
  // either side of 2.5 s.
  world->run_seconds(won + 2.5 - 2 * frame - world->time());
  EXPECT_FALSE(shown(*world, "winpanel"));
  EXPECT_TRUE(shown(*world, "ingame"));
  world->run_seconds(4 * frame);
  EXPECT_TRUE(shown(*world, "winpanel"));
  EXPECT_FALSE(shown(*world, "ingame"));
  EXPECT_TRUE(shown(*world, "loadingads")) << "the panel asks for an interstitial";
  // The blow that felled the last enemy paid after the win; the panel counts it.
  EXPECT_GT(ui().total_coin_in_level, 0);
  // '+' as a character: g++ 12 at -O3 warns falsely (-Wrestrict) on a
  // string literal put in front of a temporary string.
  EXPECT_EQ(label_text(*world, "txt_earning_win"),
            '+' + std::to_string(ui().total_coin_in_level) + 'M');
  EXPECT_FALSE(shown(*world, "lose_panel"));
}

TEST_F(FightFlow, AClaimAtTheMiddleOfTheScalePaysFourTimesTheEarningsMoreAndStartsTheNextLevel) {
  store().setcoin(1000);
  game::SpinPrize& wheel = win_panel_with_earnings(120);
  // Hold the pointer at 0, the middle zone.
  wheel.speed_arrow = 0.0f;
  wheel.arrow->anchored_position.x = 0.0f;
  // The multiplier and its label follow the pointer as the world steps, so the new position needs
  // a step before either can be read.
  world->step();
  EXPECT_EQ(label_text(*world, "coin_text"), "600M");
  EXPECT_EQ(wheel.multi, 5);

  world->ads().options.video_seconds = 1.0;
  const int loads = world->scene_loads();
  ASSERT_TRUE(click(*world, "button_Claim"));
  EXPECT_FALSE(wheel.active);
  EXPECT_TRUE(shown(*world, "coins"));
  EXPECT_EQ(plays(*world, "coin"), 1);
  world->run_seconds(1.0);
  ASSERT_TRUE(world->ads().video_visible());
  EXPECT_FALSE(shown(*world, "coins"));
  // Just longer than the one-second video set above, so closing it counts as completed. Closed
  // earlier it would count as skipped and pay nothing.
  world->run_seconds(1.05);
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed True"), 1);
  // The label shows the whole multiplied sum, 120 * 5 = 600, but a claim adds the other four
  // shares, since hits pay their coins as they land: 1000 + 120 * 4 = 1480.
  EXPECT_EQ(store().getcoin(), 1480);
  EXPECT_EQ(world->scene_loads(), loads + 1);
  world->step();
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL2");
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "1480");
}

TEST_F(FightFlow, DecliningKeepsTheBalanceAndReloadsOneSecondLater) {
  store().setcoin(1000);
  win_panel_with_earnings(120);
  EXPECT_FALSE(shown(*world, "no_thanks_btn"));
  // The helper returned about 1.0 s after the wheel started; another half second passes the 1.5 s
  // at which the button appears.
  world->run_seconds(0.5);
  ASSERT_TRUE(shown(*world, "no_thanks_btn")) << "1.5 s after the wheel starts";
  const int loads = world->scene_loads();
  ASSERT_TRUE(click(*world, "no_thanks_btn"));
  EXPECT_EQ(plays(*world, "coin"), 1);
  EXPECT_TRUE(shown(*world, "coins"));
  // Stops about 0.933 s after the press, with the scene still the old one; the next four frames
  // reach the full second and the load.
  world->run_seconds(1.0 - 4 * frame);
  EXPECT_EQ(world->scene_loads(), loads);
  world->run_seconds(4 * frame);
  EXPECT_EQ(world->scene_loads(), loads + 1);
  world->step();
  EXPECT_EQ(store().getcoin(), 1000);
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL2");
  EXPECT_EQ(world->ads().videos_shown(), 0);
}

TEST_F(FightFlow, DecliningWhileTheClaimedVideoIsOnItsWayStillPaysTheWatchedVideo) {
  store().setcoin(1000);
  game::SpinPrize& wheel = win_panel_with_earnings(120);
  wheel.speed_arrow = 0.0f;
  wheel.arrow->anchored_position.x = 0.0f;
  world->run_seconds(0.5);
  world->ads().options.video_seconds = 1.0;
  ASSERT_TRUE(click(*world, "button_Claim"));
  ASSERT_TRUE(click(*world, "no_thanks_btn"));  // the reload comes a second later
  // The video and the reload both come about a second after the presses, so 1.2 s passes both. The
  // wheel went with the old scene, and its reference must not be used from here on.
  world->run_seconds(1.2);
  ASSERT_TRUE(world->ads().video_visible());
  ASSERT_EQ(world->find_object_of_type<game::SpinPrize>(), nullptr) << "the next level is loaded";
  world->run_seconds(1.05);
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed True"), 1);
  EXPECT_EQ(store().getcoin(), 1480);
  EXPECT_EQ(label_text(*world, "txt_mmoney"), "1480");
}

TEST_F(FightFlow, AClaimWhoseVideoIsSkippedPaysNothingAndLeavesTheWheelFrozen) {
  store().setcoin(1000);
  game::SpinPrize& wheel = win_panel_with_earnings(120);
  world->run_seconds(0.5);
  ASSERT_TRUE(click(*world, "button_Claim"));
  // The pointer was left moving here, unlike in the tests that hold it at 0, so an unchanged
  // position later shows that the claim stopped it.
  const float stopped_at = wheel.arrow->anchored_position.x;
  world->run_seconds(1.0);
  ASSERT_TRUE(click(*world, "ad_video_close"));
  // Declining reloads after one second, so this wait is long enough to show that a skipped video
  // starts no such reload.
  world->run_seconds(1.0);
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed False"), 1);
  EXPECT_EQ(store().getcoin(), 1000);
  EXPECT_EQ(wheel.arrow->anchored_position.x, stopped_at);
  EXPECT_TRUE(shown(*world, "no_thanks_btn"));
  EXPECT_TRUE(shown(*world, "winpanel")) << "no reload";
}

TEST_F(FightFlow, WithNoVideoReadyAClaimShowsTheMessageAndLaterPressesWaitForIt) {
  world->ads().options.fill = engine::Advertising::Fill::Never;
  // With earnings of 0 the label reads 0 in any zone of the scale, so the moving pointer need not
  // be held.
  win_panel_with_earnings(0);
  EXPECT_EQ(label_text(*world, "coin_text").back(), 'M');
  EXPECT_EQ(label_text(*world, "coin_text").substr(0, 1), "0");
  ASSERT_TRUE(click(*world, "button_Claim"));
  // Pressed while the message is still up: it is let through but logs nothing more, which keeps
  // the count at 1.
  ASSERT_TRUE(click(*world, "button_Claim"));
  EXPECT_EQ(engine::log_count("reward video not available"), 1);
  // Looked up beneath winpanel because the board's advert buttons show a message of the same name,
  // and a search of the whole scene could find that one.
  engine::SceneObject* message =
      game::BuiltUi::find_in(*world->find_object("winpanel"), "msg_reward_video");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->active_in_hierarchy());
  world->run_seconds(1.5);
  EXPECT_FALSE(message->active_in_hierarchy());
  ASSERT_TRUE(click(*world, "button_Claim"));
  EXPECT_EQ(engine::log_count("reward video not available"), 2);
}

TEST_F(FightFlow, ALossShowsItsPanelAfterOneAndAHalfSecondsAndRetryReplaysTheSameLevel) {
  // Stored before the board is arranged, because arranging it loads the level again and that load
  // picks up the new number.
  store().setLevel(20);
  testing_support::arrange_board(*world, {{0, 1, 0}});
  ASSERT_TRUE(click(*world, "btn_fight"));
  ASSERT_TRUE(step_until([&] { return plays(*world, "lose") == 1; }, 60.0));
  const double lost = world->time();
  EXPECT_EQ(store().getlevel(), 20);
  // The same two-sided check as for a win: about 1.467 s after the loss the panel is hidden, and
  // four frames later, at about 1.533 s, it shows.
  world->run_seconds(lost + 1.5 - 2 * frame - world->time());
  EXPECT_FALSE(shown(*world, "lose_panel"));
  world->run_seconds(4 * frame);
  EXPECT_TRUE(shown(*world, "lose_panel"));
  EXPECT_FALSE(shown(*world, "ingame"));
  EXPECT_EQ(label_text(*world, "txt_earning_lose"),
            '+' + std::to_string(ui().total_coin_in_level) + 'M');
  EXPECT_TRUE(shown(*world, "loadingads"));

  // The loading overlay has to go before the retry button can be pressed.
  world->run_seconds(1.0);
  ASSERT_TRUE(click(*world, "btn_retry"));
  EXPECT_EQ(plays(*world, "button"), 1);
  world->step();
  EXPECT_EQ(store().getlevel(), 20);
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL21");
  // The unit that fell is back on its cell.
  EXPECT_EQ(testing_support::board_state(*world)[0].shown_monster, 1);
  EXPECT_TRUE(shown(*world, "loadingads")) << "the retry's interstitial request survives the load";
}

TEST_F(FightFlow, RetryDuringTheBattleReloadsTheSameLevelWithTheBoardAsStored) {
  testing_support::arrange_board(*world, {{0, 4, 0}, {6, 0, 2}});
  ASSERT_TRUE(click(*world, "btn_fight"));
  world->run_seconds(0.5);
  // Counted after the fight has begun, because arranging the board loads the scene as well.
  const int loads = world->scene_loads();
  ASSERT_TRUE(click(*world, "btn_retr"));
  EXPECT_EQ(world->scene_loads(), loads + 1);
  world->step();
  EXPECT_EQ(store().getlevel(), 0);
  EXPECT_TRUE(shown(*world, "game_control"));
  const auto board = testing_support::board_state(*world);
  EXPECT_EQ(board[0].shown_monster, 4);
  EXPECT_EQ(board[6].shown_warrior, 2);
  EXPECT_EQ(game::remoteAds::instance->requests_counted(), 0) << "decided 0.5 s later";
  // The request made by the retry outlives the scene it was made in and is counted half a second
  // later, in the reloaded level.
  world->run_seconds(0.5);
  EXPECT_EQ(game::remoteAds::instance->requests_counted(), 1);
}

TEST_F(FightFlow, NextStoresTheLevelPlusOneFromAnyState) {
  // Called by name on the manager, since the scene has no button for it to be clicked through.
  game::UiManager::instance->call("btn_next");
  world->step();
  EXPECT_EQ(store().getlevel(), 1);
  EXPECT_EQ(plays(*world, "click"), 1);
  EXPECT_EQ(label_text(*world, "level_nbr_txt"), "LEVEL2");
  EXPECT_FALSE(engine::locate_button(*world, "btn_next")) << "no button moves the level on";
}

}  // namespace
