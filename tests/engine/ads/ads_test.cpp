/*
 * Runs the advert service frame by frame on a headless world and checks when banners,
 * interstitials and rewarded videos load, show, close and report back. The usual order is
 * initialise, wait out the load delay, show, then close; showing an advert that hasn't loaded does
 * nothing. A video's outcome reaches the game through the completion callback passed when it is
 * shown, and only after the video has been closed. Settings given to the world choose the fill,
 * the delays and the video length, and its seed makes a partial fill repeatable.
 */
#include "platform/ads.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

using engine::Advertising;
using engine::Component;
using engine::SceneObject;
using engine::World;

// Notes, in frame order, when its update runs and when a video completion
// arrives, so a test can tell at which frame step the completion came.
struct Journal {
  std::vector<std::string> entries;
};

// Keeps a reference, so the journal has to live for as long as the world goes on updating this
// component.
class UpdateMarker : public Component {
 public:
  explicit UpdateMarker(Journal& journal) : journal_(journal) {}
  void update() override { journal_.entries.push_back("update"); }

 private:
  Journal& journal_;
};

class Counter : public Component {
 public:
  Counter() {
    // A button is bound to this action by its name, so the string must match the one given to
    // bind.
    expose("btn_press", [this] { ++presses; });
  }
  int presses = 0;
};

// The given values are set after the headless defaults and so replace them. The settings must be
// complete before the world is built from them.
std::unique_ptr<World> make_world(const testing_support::TempDir& dir,
                                  std::vector<std::pair<std::string, std::string>> values = {},
                                  std::uint64_t seed = 1) {
  auto settings = testing_support::headless_settings(dir.str(), seed);
  for (auto& [key, value] : values) settings.set(key, value);
  return std::make_unique<World>(settings);
}

// Press and release each get a frame of their own, so a tap moves the world on by two frames.
void tap(World& world, glm::vec2 at) {
  world.input().feed_press(at);
  world.step();
  world.input().feed_release();
  world.step();
}

// Returns false, without stepping the world, when the button can't be located. True means only
// that its position was tapped: something lying on top may have taken the press.
bool click(World& world, const std::string& button) {
  auto at = engine::locate_button(world, button);
  if (!at) return false;
  tap(world, *at);
  return true;
}

// The call count tells a completion that never came from one that reported false, and shows up a
// second delivery.
struct VideoResult {
  int calls = 0;
  bool completed = false;
  std::string advertiser;
};

// The callback holds the result by reference and the journal by pointer, so both must outlive the
// video. With no journal, only the result is noted.
Advertising::VideoCompletion record(VideoResult& result, Journal* journal = nullptr) {
  return [&result, journal](bool completed, std::string advertiser) {
    ++result.calls;
    result.completed = completed;
    result.advertiser = std::move(advertiser);
    if (journal != nullptr) journal->entries.push_back("completion");
  };
}

TEST(AdsTest, OnlyTheFirstInitialiseTakesTheUnitIdentifiers) {
  testing_support::TempDir dir;
  auto world = make_world(dir);
  Advertising& ads = world->ads();
  int reads = 0;
  std::string banner = "banner-1";
  // The source reads the banner variable afresh on each call, so a second read would return
  // banner-2 and show in the checks below.
  ads.unit_id_source = [&] {
    ++reads;
    return Advertising::UnitIds{banner, "inter-1", "reward-1"};
  };
  engine::clear_log();
  ads.initialise();
  banner = "banner-2";
  ads.initialise();
  ads.initialise();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(ads.unit_ids().banner, "banner-1");
  EXPECT_EQ(ads.initialise_requests(), 3);
  EXPECT_EQ(engine::log_count(
                "advert network started: banner banner-1, interstitial inter-1, rewarded reward-1"),
            1);
}

TEST(AdsTest, FillSettingDecidesWhetherAdvertsLoad) {
  struct Row {
    const char* fill;
    bool loads;
  };
  // The numbers are a probability, so 1 acts as always and 0 as never.
  const Row rows[] = {{"always", true},
                      {"never", false},
                      {"1", true},
                      {"0", false},
                      {"plenty", true}};  // unreadable: logged, and every load fills
  for (const Row& row : rows) {
    testing_support::TempDir dir;
    // Cleared for each row, before the world reads its settings. The count after the loop
    // therefore sees only the last row, which has to stay the unreadable one.
    engine::clear_log();
    auto world = make_world(dir, {{"ads.fill", row.fill}});
    Advertising& ads = world->ads();
    ads.initialise();
    EXPECT_FALSE(ads.is_rewarded_video_available()) << row.fill << ": not before the load delay";
    world->run_seconds(3.0);
    EXPECT_EQ(ads.is_rewarded_video_available(), row.loads) << row.fill;
    EXPECT_EQ(ads.is_interstitial_available(), row.loads) << row.fill;
    ads.show_interstitial();
    EXPECT_EQ(ads.interstitials_shown(), row.loads ? 1 : 0) << row.fill;
    EXPECT_EQ(ads.overlay_visible(), row.loads) << row.fill;
    VideoResult result;
    // Takes the interstitial down before the video is asked for. Where nothing loaded, neither
    // call has an effect.
    ads.close_interstitial();
    ads.show_rewarded_video(record(result));
    world->run_seconds(10.0);
    EXPECT_EQ(ads.videos_shown(), row.loads ? 1 : 0) << row.fill;
    EXPECT_EQ(result.calls, 0) << row.fill << ": no completion while the video is up or unshown";
  }
  EXPECT_EQ(
      engine::log_count("ads.fill: cannot read 'plenty' (always, never or 0..1), using always"), 1);
}

TEST(AdsTest, NothingLoadsBeforeInitialiseAndInterstitialsNeedAdvertsAllowed) {
  testing_support::TempDir dir;
  auto world = make_world(dir);
  Advertising& ads = world->ads();
  world->run_seconds(3.0);
  EXPECT_FALSE(ads.is_rewarded_video_available());
  ads.show_interstitial();
  EXPECT_EQ(ads.interstitials_shown(), 0);

  ads.initialise();
  world->run_seconds(1.0);
  // Turning adverts off blocks the interstitial but doesn't discard the loaded one: once they are
  // allowed again it shows with no further wait.
  ads.adverts_allowed = false;
  ads.show_interstitial();
  EXPECT_EQ(ads.interstitials_shown(), 0);
  EXPECT_TRUE(ads.is_rewarded_video_available()) << "rewarded videos are the player's choice";
  ads.adverts_allowed = true;
  ads.show_interstitial();
  EXPECT_EQ(ads.interstitials_shown(), 1);
  // The next one loads a load delay after the last was shown.
  EXPECT_FALSE(ads.is_interstitial_available());
  world->run_seconds(1.0);
  EXPECT_TRUE(ads.is_interstitial_available());
}

TEST(AdsTest, InterstitialCoversTheGameUntilItsCloseButtonIsClicked) {
  testing_support::TempDir dir;
  auto world = make_world(dir, {{"ads.interstitial_close_delay_seconds", "2"}});
  // A game button in the middle of the screen, under the advert.
  auto& hud = world->create_object("hud");
  hud.add_component<engine::Canvas>();
  auto& game_button = world->create_object("btn_game", &hud);
  game_button.add_component<engine::RectTransform>()->place({0.5f, 0.5f}, {300, 300});
  game_button.add_component<engine::UiImage>();
  auto* counter = world->create_object("game").add_component<Counter>();
  game_button.add_component<engine::UiButton>()->bind(*counter, "btn_press");

  Advertising& ads = world->ads();
  ads.initialise();
  world->run_seconds(1.0);
  ads.show_interstitial();
  world->step();
  ASSERT_TRUE(ads.interstitial_visible());
  // The point lies well away from the button in the middle, so the advert must cover the whole
  // screen.
  EXPECT_TRUE(engine::is_point_over_ui(*world, {20, 900}));

  // The button is still found beneath the advert, so the click returns true, but the press doesn't
  // reach it.
  EXPECT_TRUE(click(*world, "btn_game"));
  EXPECT_EQ(counter->presses, 0) << "the advert is on top";
  EXPECT_FALSE(engine::locate_button(*world, "ad_close").has_value())
      << "the close button waits for its delay";
  world->run_seconds(2.0);
  EXPECT_TRUE(click(*world, "ad_close"));
  EXPECT_FALSE(ads.overlay_visible());
  EXPECT_TRUE(click(*world, "btn_game"));
  EXPECT_EQ(counter->presses, 1);
}

class VideoTest : public ::testing::Test {
 protected:
  // The order of these members matters: the world is built on the folder, and the advert reference
  // is taken from the world.
  testing_support::TempDir dir;
  std::unique_ptr<World> world = make_world(dir, {{"ads.video_seconds", "5"}});
  Advertising& ads = world->ads();
  Journal journal;
  VideoResult result;

  void SetUp() override {
    world->create_object("marker").add_component<UpdateMarker>(journal);
    ads.initialise();
    world->run_seconds(1.0);
    ASSERT_TRUE(ads.is_rewarded_video_available());
    // Each test in this fixture starts with the five-second video already on screen and its
    // completion wired to the result and the journal.
    ads.show_rewarded_video(record(result, &journal));
    world->step();
    ASSERT_TRUE(ads.video_visible());
    EXPECT_FALSE(ads.is_rewarded_video_available());
  }
};

TEST_F(VideoTest, ClosedEarlyGivesNotCompleted) {
  world->run_seconds(2.0);
  // Two of the five seconds have been watched. The two frames of the click are enough for the
  // completion to arrive.
  EXPECT_TRUE(click(*world, "ad_video_close"));
  EXPECT_FALSE(ads.video_visible());
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.completed);
  EXPECT_EQ(result.advertiser, "CadreAds");
  world->run_seconds(1.0);
  EXPECT_EQ(result.calls, 1);
}

TEST_F(VideoTest, WatchedToTheEndGivesCompletedAtFrameStepTwo) {
  // 4.5 of 5 seconds fills the bar to about 0.9; a further 0.6 passes the end, where the bar stops
  // at 1.
  world->run_seconds(4.5);
  auto* progress = world->find_object("ad_video_progress")->get_component<engine::UiImage>();
  EXPECT_GT(progress->fill_amount, 0.8f);
  EXPECT_LT(progress->fill_amount, 1.0f);
  world->run_seconds(0.6);
  EXPECT_FLOAT_EQ(progress->fill_amount, 1.0f);
  EXPECT_EQ(world->find_object("ad_video_close_label")->get_component<engine::UiText>()->text,
            "Close");

  // Closing does not call the game back at once; the next frame's step 2
  // does, before any update.
  ads.close_video();
  EXPECT_EQ(result.calls, 0);
  // Removes the updates noted so far, leaving just the entries of the one frame stepped next.
  journal.entries.clear();
  world->step();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"completion", "update"}));
  EXPECT_TRUE(result.completed);
  EXPECT_EQ(ads.videos_completed(), 1);
}

// The video is shown before the scene changes, so its overlay, its running time and its pending
// callback all have to carry over into the new scene.
TEST_F(VideoTest, OverlaySurvivesASceneLoadAndStillDelivers) {
  world->register_scene("levels", 1, [](World& w) { w.create_object("level"); });
  world->load_scene("levels");
  world->step();
  EXPECT_TRUE(ads.video_visible());
  world->run_seconds(5.0);
  EXPECT_TRUE(click(*world, "ad_video_close"));
  EXPECT_EQ(result.calls, 1);
  EXPECT_TRUE(result.completed);
}

TEST(AdsTest, BannerShowsOnceLoadedAtItsEdgeAndHides) {
  testing_support::TempDir dir;
  auto world = make_world(dir);
  Advertising& ads = world->ads();
  ads.initialise();
  // Asking before the banner has loaded isn't lost: it appears after the delay without a second
  // call.
  ads.show_banner(engine::BannerPosition::Bottom, engine::BannerType::SmartBanner);
  world->step();
  EXPECT_FALSE(ads.banner_visible()) << "not loaded yet";
  world->run_seconds(1.0);
  ASSERT_TRUE(ads.banner_visible());
  auto rect = engine::screen_rect(*world->find_object("ad_banner"));
  ASSERT_TRUE(rect.has_value());
  EXPECT_FLOAT_EQ(rect->x, 0.0f);
  EXPECT_FLOAT_EQ(rect->width, 540.0f);
  EXPECT_FLOAT_EQ(rect->y + rect->height, 960.0f);
  EXPECT_FLOAT_EQ(rect->height, 50.0f);

  // Showing it again while it is visible moves and resizes it at once, with no frame in between.
  // The smart banner spans the full 540 of the screen, the plain one a fixed 320.
  ads.show_banner(engine::BannerPosition::Top, engine::BannerType::Banner);
  rect = engine::screen_rect(*world->find_object("ad_banner"));
  EXPECT_FLOAT_EQ(rect->y, 0.0f);
  EXPECT_FLOAT_EQ(rect->width, 320.0f);

  ads.hide_banner();
  EXPECT_FALSE(ads.banner_visible());
  // A hidden banner stays loaded, so it comes back without another delay.
  ads.show_banner(engine::BannerPosition::Bottom, engine::BannerType::SmartBanner);
  EXPECT_TRUE(ads.banner_visible());
  ads.adverts_allowed = false;
  world->step();
  EXPECT_FALSE(ads.banner_visible());
}

// Shows and closes every interstitial as soon as it loads for a minute of
// game time, noting the frames it showed at.
std::vector<std::uint64_t> interstitial_frames(std::uint64_t seed) {
  testing_support::TempDir dir;
  auto world = make_world(dir, {{"ads.fill", "0.5"}}, seed);
  Advertising& ads = world->ads();
  ads.initialise();
  std::vector<std::uint64_t> frames;
  // 60 steps a second for 60 seconds. The seed is what decides which of the half-chance loads
  // fill.
  for (int i = 0; i < 60 * 60; ++i) {
    world->step();
    if (ads.is_interstitial_available()) {
      ads.show_interstitial();
      ads.close_interstitial();
      frames.push_back(world->frame_count());
    }
  }
  return frames;
}

TEST(AdsTest, ProbabilityFillRepeatsForTheSameSeed) {
  // Each call has its own world and folder, so the seed is all the two runs share. Comparing frame
  // numbers checks when the adverts filled as well as how many did.
  const auto first = interstitial_frames(7);
  EXPECT_EQ(first, interstitial_frames(7));
  // About half of the sixty loads of the minute fill.
  EXPECT_GT(first.size(), 10u);
  // The expected number is about 60 × 0.5 = 30; the wide bounds accept 11 to 49, so another seed
  // should also pass, while a fill of always or never would not.
  EXPECT_LT(first.size(), 50u);
}

}  // namespace
