/*
 * Checks the advert facade on the splash scene: which interstitial requests are shown, how long
 * the loading overlay stays and what a rewarded video tells its caller. The fixture builds a new
 * world for each test and waits for adverts to load, so a test starts with both kinds ready. Time
 * moves only when a test steps the world, which lets the half-second decision and the one-second
 * overlay be probed a frame or two to either side.
 */
#include "ads/remote_ads.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/ads.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::shown;

constexpr double frame = 1.0 / 60.0;

// The first screen of a run, with the facade and the progress store.
class RemoteAds : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testing_support::make_game_world(dir.str());
    world->load_scene(game::splash_scene_name);
    world->step();
    testing_support::wait_for_adverts(*world);
    // Cleared last, so that lines written during start-up stay out of the counts the tests take.
    engine::clear_log();
  }

  game::remoteAds& facade() { return *game::remoteAds::instance; }

  // One request, then whatever it showed closed and reloaded.
  bool request_shows() {
    const int before = world->ads().interstitials_shown();
    facade().showInter();
    // The decision falls half a second after the request; the two extra frames keep rounding in
    // the summed steps from missing it.
    world->run_seconds(0.5 + 2 * frame);
    const bool showed = world->ads().interstitials_shown() > before;
    if (showed) {
      EXPECT_TRUE(click(*world, "ad_close"));
    }
    testing_support::wait_for_adverts(*world);
    return showed;
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(RemoteAds, OnlyEveryNthRequestShowsAnInterstitial) {
  struct Row {
    int adscounter;
    std::vector<bool> shows;
  };
  // With 3, the first two requests only count and the third shows and resets the count. Zero and
  // negative values behave like 1.
  const Row rows[] = {
      {2, {false, true, false, true, false, true}},
      {3, {false, false, true, false, false, true}},
      {1, {true, true, true}},
      {0, {true, true}},
      {-4, {true, true}},
  };
  for (const Row& row : rows) {
    facade().adscounter = row.adscounter;
    std::vector<bool> seen;
    for (std::size_t i = 0; i < row.shows.size(); ++i) seen.push_back(request_shows());
    EXPECT_EQ(seen, row.shows) << "adscounter " << row.adscounter;
    // The rows share one world, so a count left over here would shift the next row's pattern.
    EXPECT_EQ(facade().requests_counted(), 0) << "each row ends on a shown one";
  }
}

TEST_F(RemoteAds, ARequestWithNoInterstitialLoadedStillUsesItsTurn) {
  // Stops further loads only; the interstitial loaded in SetUp is still there for the first
  // request.
  world->ads().options.fill = engine::Advertising::Fill::Never;
  facade().adscounter = 1;
  ASSERT_TRUE(request_shows());  // the one loaded at start
  EXPECT_FALSE(request_shows());
  EXPECT_EQ(facade().requests_counted(), 0);
  EXPECT_FALSE(shown(*world, "loadingads"));
}

TEST_F(RemoteAds, OverlappingRequestsBothCountAndTheOverlayGoesOneSecondAfterTheFirst) {
  // Two requests stay below a limit of 5, so no advert gets mixed up with the overlay's timing.
  facade().adscounter = 5;
  facade().showInter();
  EXPECT_TRUE(shown(*world, "loadingads"));
  world->run_seconds(0.2);
  facade().showInter();
  // Ends two frames short of one second after the first request. Three frames later the overlay is
  // gone, although the second request is then only about 0.8 s old.
  world->run_seconds(0.8 - 2 * frame);
  EXPECT_TRUE(shown(*world, "loadingads"));
  world->run_seconds(3 * frame);
  EXPECT_FALSE(shown(*world, "loadingads"));
  EXPECT_EQ(facade().requests_counted(), 2);
  // Carries the clock past 1.2 s, where the second request's own hide falls due.
  world->run_seconds(0.5);
  EXPECT_FALSE(shown(*world, "loadingads")) << "the second hide finds nothing to do";
}

TEST_F(RemoteAds, ARequestFollowedAtOnceByASceneLoadIsStillDecidedAndItsOverlayStillGoes) {
  facade().adscounter = 1;
  facade().showInter();
  world->load_scene(game::level_scene_name);
  world->step();
  ASSERT_EQ(world->active_scene_name(), game::level_scene_name);
  EXPECT_TRUE(shown(*world, "loadingads"));
  // The step after the load already used one frame, so this stops one frame short of half a second
  // and the next two frames cross it.
  world->run_seconds(0.5 - 2 * frame);
  EXPECT_EQ(world->ads().interstitials_shown(), 0);
  world->run_seconds(2 * frame);
  EXPECT_EQ(world->ads().interstitials_shown(), 1);
  EXPECT_TRUE(world->ads().interstitial_visible());
  world->run_seconds(0.5);
  EXPECT_FALSE(shown(*world, "loadingads"));
}

TEST_F(RemoteAds, ASecondFacadeFromALaterLoadRemovesItselfAndTheCountCarriesOn) {
  facade().adscounter = 3;
  facade().showInter();
  world->run_seconds(0.6);
  ASSERT_EQ(facade().requests_counted(), 1);
  // Kept to tell the first facade from the copy that the second splash load brings.
  game::remoteAds* first = &facade();
  world->load_scene(game::splash_scene_name);
  world->run_frames(2);
  EXPECT_EQ(game::remoteAds::instance.get(), first);
  EXPECT_EQ(world->find_objects_of_type<game::remoteAds>(true).size(), 1u);
  EXPECT_EQ(facade().requests_counted(), 1);
}

TEST_F(RemoteAds, ARewardedVideoTellsTheCallerAtOnceAndLogsHowItEnded) {
  int called = 0;
  bool given = false;
  facade().ShowRewardedAd([&](bool ok) {
    ++called;
    given = ok;
  });
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(given);
  EXPECT_TRUE(world->ads().video_visible()) << "the callback came before the video closed";
  // Closed before the video has played out, so the log says Completed False although the caller
  // was already told true.
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed False"), 1);
  EXPECT_EQ(called, 1);

  // No callback: the video still plays.
  testing_support::wait_for_adverts(*world);
  // A half-second video followed by 0.6 s of play reaches its end, so closing it now logs
  // Completed True.
  world->ads().options.video_seconds = 0.5;
  facade().ShowRewardedAd({});
  world->run_seconds(0.6);
  ASSERT_TRUE(click(*world, "ad_video_close"));
  world->step();
  EXPECT_EQ(engine::log_count("Closed rewarded from: CadreAds -> Completed True"), 1);
}

TEST_F(RemoteAds, WithNoVideoReadyTheCallbackNeverComesAndTheOverlayGoes) {
  world->ads().options.fill = engine::Advertising::Fill::Never;
  facade().ShowRewardedAd({});  // takes the video loaded at start
  ASSERT_TRUE(click(*world, "ad_video_close"));
  // Outlasts the overlay of the first request, so the last check sees only what the second one
  // left.
  world->run_seconds(1.5);
  int called = 0;
  facade().ShowRewardedAd([&](bool) { ++called; });
  EXPECT_FALSE(world->ads().video_visible());
  world->run_seconds(1.0 + frame);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(shown(*world, "loadingads"));
}

// A video is loaded, but an interstitial covers the screen, so the network
// refuses it: the caller is told nothing, as when no video is ready.
TEST_F(RemoteAds, AVideoRefusedUnderAnInterstitialCallsNothing) {
  // Shown through the network directly, so that the facade's counter and delay play no part.
  world->ads().show_interstitial();
  ASSERT_TRUE(world->ads().interstitial_visible());
  ASSERT_TRUE(world->ads().is_rewarded_video_available());
  int called = 0;
  facade().ShowRewardedAd([&](bool) { ++called; });
  world->run_seconds(1.0 + frame);
  EXPECT_EQ(called, 0);
  EXPECT_FALSE(world->ads().video_visible());
  EXPECT_EQ(world->ads().videos_shown(), 0);
  EXPECT_FALSE(shown(*world, "loadingads"));

  // Once the interstitial is closed the same call plays and tells at once.
  ASSERT_TRUE(click(*world, "ad_close"));
  // Adds 1 for true and 100 for false, so a total of 1 proves a single call that reported success.
  facade().ShowRewardedAd([&](bool ok) { called += ok ? 1 : 100; });
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(world->ads().video_visible());
}

TEST_F(RemoteAds, TheAdNetworkTakesTheFacadesUnitIdsAtItsFirstStart) {
  const engine::Advertising::UnitIds& ids = world->ads().unit_ids();
  EXPECT_EQ(ids.banner, facade().admobbanner);
  EXPECT_EQ(ids.interstitial, facade().admobinter);
  EXPECT_EQ(ids.rewarded, facade().admobreward);
  EXPECT_FALSE(ids.banner.empty());
  // The ids were handed over at the first start; starting again must not pick up a later edit.
  facade().admobbanner = "changed later";
  world->ads().initialise();
  EXPECT_NE(world->ads().unit_ids().banner, "changed later");
}

TEST_F(RemoteAds, TheBannerShowsAtTheBottomUntilHidden) {
  facade().showBanner();
  world->step();
  ASSERT_TRUE(world->ads().banner_visible());
  const auto rect = engine::screen_rect(*world->find_object("ad_banner"));
  ASSERT_TRUE(rect);
  // Screen y grows downwards, so the banner's lower edge lies at the screen height.
  EXPECT_FLOAT_EQ(rect->y + rect->height, world->screen_size().y);
  EXPECT_FLOAT_EQ(rect->width, world->screen_size().x) << "a smart banner spans the screen";
  facade().hidebanner();
  world->step();
  EXPECT_FALSE(world->ads().banner_visible());
}

}  // namespace
