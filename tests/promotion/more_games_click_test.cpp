/*
 * Walks through the "more games" panel by pressing the level scene's real buttons, with a loopback
 * server standing in for the content server. Opening the panel starts the fetch of the feed and
 * its two pictures, and the tests follow it through the server's hit count, the log and the labels
 * and textures on screen. The same presses show how the panels stack over the board and when the
 * board gets its input back.
 */
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"
#include "support/level_world.h"
#include "support/loopback_server.h"
#include "support/shipped_remote.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::LoopbackServer;
using testing_support::shown;
using namespace std::chrono_literals;

// The level scene as a player meets it, its content server serving the
// shipped feed and pictures.
class MoreGamesInTheGame : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::clear_log();
    // The order matters: the server is given its content first, then its address goes into the
    // settings, and the world is built from those settings.
    testing_support::serve_shipped_promotion(server);
    engine::Settings settings = testing_support::headless_settings(dir.str());
    settings.set("remote.base_url", server.url(""));
    world = std::make_unique<engine::World>(settings);
    const game::LevelSceneData data = testing_support::shipped_level_data();
    // The builder keeps its own copy of the data, because the local one is gone when SetUp returns
    // while the scene stays registered for later loads.
    world->register_scene(game::level_scene_name, game::level_scene_index,
                          [data](engine::World& w) { game::build_level_scene(w, data); });
    world->load_scene(game::level_scene_name);
    world->run_frames(2);
  }

  // Both lookups are dereferenced unchecked, so the name must belong to an object in the scene
  // that carries a raw image.
  [[nodiscard]] const engine::UiRawImage& picture(const char* name) const {
    return *world->find_object(name)->get_component<engine::UiRawImage>();
  }

  // The world is declared last and so destroyed first, while the server and the folder it uses
  // still exist.
  testing_support::TempDir dir;
  LoopbackServer server;
  std::unique_ptr<engine::World> world;
};

TEST_F(MoreGamesInTheGame, TheSettingsPanelOpensOurOtherGameAndItsStorePage) {
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_EQ(server.total_hits(), 0) << "nothing is fetched before the panel opens";
  ASSERT_TRUE(click(*world, "btn_more_games"));
  EXPECT_TRUE(shown(*world, "more_games_panel"));
  // The pictures come over a real connection and take no fixed number of frames, so the test steps
  // until both are logged as saved. SetUp cleared the log, so the count starts from zero.
  ASSERT_TRUE(
      testing_support::step_until(*world, [&] { return engine::log_count("image saved") == 2; }));
  EXPECT_EQ(testing_support::label_text(*world, "title"), "Tessarium");
  // The differing widths, 256 and 640, show that each picture landed in its own place.
  EXPECT_EQ(picture("image_icon").texture->width, 256);
  EXPECT_EQ(picture("image_start").texture->width, 640);
  EXPECT_FALSE(testing_support::board_of(*world).game_run) << "the board waits under the panels";

  ASSERT_TRUE(click(*world, "btn_open_link"));
  // The link is expected to start with the test server's address, so the store page follows the
  // configured base URL.
  EXPECT_EQ(engine::log_count("open url " + server.url("") +
                              "/store/apps/details?id=com.quorvelworks.tessarium"),
            1);

  ASSERT_TRUE(click(*world, "btn_close_more_games"));
  EXPECT_FALSE(shown(*world, "more_games_panel"));
  EXPECT_TRUE(shown(*world, "setting_panel"));
  ASSERT_TRUE(click(*world, "btn_close"));
  EXPECT_TRUE(testing_support::board_of(*world).game_run);

  // Opening it again in the same scene shows what it has without asking again.
  const int requests = server.total_hits();
  ASSERT_TRUE(click(*world, "btn_setting"));
  ASSERT_TRUE(click(*world, "btn_more_games"));
  // Thirty frames give a repeated fetch time to reach the server and show up in the hit count.
  world->run_frames(30);
  EXPECT_EQ(server.total_hits(), requests);
  EXPECT_EQ(testing_support::label_text(*world, "title"), "Tessarium");
}

TEST_F(MoreGamesInTheGame, EveryButtonOfThePanelIsATouchTargetOfAtLeast44Points) {
  ASSERT_TRUE(click(*world, "btn_setting"));
  ASSERT_TRUE(click(*world, "btn_more_games"));
  // Screen rectangles are divided by this scale to get points: at a scale of 2, a button 88 pixels
  // wide would just reach 44.
  const float points = engine::ui_scale(*world);
  for (const char* name : {"btn_more_games", "btn_open_link", "btn_close_more_games"}) {
    const auto rect = engine::screen_rect(*world->find_object(name));
    ASSERT_TRUE(rect) << name;
    EXPECT_GE(rect->width / points, 44.0f) << name;
    EXPECT_GE(rect->height / points, 44.0f) << name;
  }
  // The panel covers the settings below it, so a press cannot fall through.
  EXPECT_FALSE(click(*world, "btn_close"));
  EXPECT_TRUE(shown(*world, "more_games_panel"));
}

}  // namespace
