/*
 * Checks the connection screens around the game: the splash controller and the menu controller
 * each probe the network, then open the level scene or raise a popup that offers only quitting.
 * The loopback server decides the outcome by answering, staying silent, holding its answer or not
 * existing at all, and the log shows in what order a check reported its steps. The splash
 * controller is a singleton that outlives its scene, so its tests also cover reloads and answers
 * that arrive late. Escape and the size of the buttons are checked across these screens.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/ui.h"
#include "start_fixture.h"
#include "startup/connection_screen.h"
#include "startup/main_canvas.h"
#include "startup/splash_scene_manager.h"

namespace {

using namespace startup_tests;
using testing_support::shown;

// The lines a check writes, in the order written.
std::vector<std::string> check_lines() {
  std::vector<std::string> lines;
  for (const std::string& line : engine::log_lines()) {
    // Whole lines are compared, so the loader's own messages, which begin with "no internet", stay
    // out of the sequence.
    if (line == "Success" || line == "Error" || line == "go Main" ||
        line == "Internet Not Available") {
      lines.push_back(line);
    }
  }
  return lines;
}

// The probe page is fetched twice on the way: once by the loader before its download and once by
// the controller's own check.
TEST(SplashScreen, WithAConnectionTheLevelSceneOpensWithoutInput) {
  LoopbackServer server;
  serve(server, R"({"adscounter":2})");
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_ready());
  EXPECT_EQ(run.world->active_scene_index(), game::splash_scene_index)
      << "the check starts only once loading is over";
  // One hit at the moment of readiness is the loader's. A second one here would mean that the
  // controller had started too early.
  EXPECT_EQ(server.hits("/probe.html"), 1);
  ASSERT_TRUE(run.step_until_scene(game::level_scene_index));
  EXPECT_EQ(server.hits("/probe.html"), 2);
  // Comparing the whole list checks the order as well, and that no line of the failure path was
  // written.
  EXPECT_EQ(check_lines(), (std::vector<std::string>{"Success", "go Main"}));
  EXPECT_TRUE(game::SplashSceneManager::_instance) << "the controller survives the load";
}

TEST(SplashScreen, WithoutAConnectionThePopupSaysSoAndOnlyQuitting) {
  // The address is kept because the popup has to name the page that could not be reached.
  const std::string base = "http://127.0.0.1:" + std::to_string(testing_support::unused_port());
  StartWorld run(base);
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(testing_support::step_until(*run.world,
                                          [&] { return shown(*run.world, "panelpopupnoconx"); }));
  // Both failure lines come in this order and "go Main" is absent, so the level scene was never
  // asked for.
  EXPECT_EQ(check_lines(), (std::vector<std::string>{"Error", "Internet Not Available"}));
  const std::string words = testing_support::label_text(*run.world, "popup_message");
  EXPECT_NE(words.find("needs an internet connection"), std::string::npos) << words;
  EXPECT_NE(words.find(base + "/probe.html"), std::string::npos) << words;

  // It stays up, over the whole screen, and stops presses reaching the play
  // buttons under it.
  run.world->run_seconds(2.0);
  EXPECT_TRUE(shown(*run.world, "panelpopupnoconx"));
  EXPECT_EQ(run.world->active_scene_index(), game::splash_scene_index);
  engine::SceneObject& veil = *run.world->find_object("panelpopupnoconx");
  // The sizes must match exactly: a strip left uncovered would let a press through to the buttons
  // below.
  const auto covered = engine::screen_rect(veil);
  ASSERT_TRUE(covered);
  EXPECT_EQ(covered->width, run.world->screen_size().x);
  EXPECT_EQ(covered->height, run.world->screen_size().y);
  // An image that takes no raycasts would cover the buttons to the eye only, and presses would
  // still reach them.
  EXPECT_TRUE(veil.get_component<engine::UiImage>()->raycast_target);

  ASSERT_TRUE(testing_support::click(*run.world, "btn_exit"));
  EXPECT_TRUE(run.world->quit_requested());
  EXPECT_EQ(engine::log_count("no internet khrajt man game"), 1);
}

TEST(SplashScreen, EscapeQuitsWhileTheCheckIsInFlightAndLaterInTheLevelScene) {
  {
    // The block ends this world and server before the second run starts, so that run gets its own
    // controller and log.
    LoopbackServer server;
    serve(server, "{}");
    StartWorld slow(server.url(""));
    slow.world->load_scene(game::splash_scene_name);
    ASSERT_TRUE(slow.step_until_ready());
    // Changed only now, when the loader's probe has already been answered. Silencing the page
    // earlier would leave the loader without a connection and never reach the controller's check.
    server.route("/probe.html", LoopbackServer::silent());
    // One frame is enough for the controller to start; the two assertions below make sure it has
    // before the key is sent.
    slow.world->step();
    ASSERT_TRUE(game::SplashSceneManager::_instance);
    ASSERT_TRUE(game::SplashSceneManager::_instance->started());
    // A fed key takes effect in the next step, so each Escape is followed by one frame before the
    // request to quit is read.
    slow.world->input().feed_key(engine::Key::Escape);
    slow.world->step();
    EXPECT_TRUE(slow.world->quit_requested());
    EXPECT_TRUE(check_lines().empty()) << "the check was still in flight";
  }

  LoopbackServer online;
  serve(online, "{}");
  StartWorld run(online.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_scene(game::level_scene_index));
  // Shows that the level scene does not ask to quit by itself, so the request below comes from the
  // key.
  run.world->run_frames(5);
  EXPECT_FALSE(run.world->quit_requested());
  run.world->input().feed_key(engine::Key::Escape);
  run.world->step();
  EXPECT_TRUE(run.world->quit_requested());
}

// Before the splash controller is shown: while the configuration is on its
// way (from a server that never answers) and during the pause after it.
TEST(SplashScreen, EscapeQuitsFromTheFirstFramesWhileTheConfigurationLoads) {
  LoopbackServer server;
  serve(server, "{}");
  // The probe still answers, so the loader gets past it and is left waiting for the configuration.
  server.route("/config.json", LoopbackServer::silent());
  StartWorld hanging(server.url(""));
  hanging.world->load_scene(game::splash_scene_name);
  hanging.world->run_frames(10);
  ASSERT_FALSE(hanging.ready());
  hanging.world->input().feed_key(engine::Key::Escape);
  hanging.world->step();
  EXPECT_TRUE(hanging.world->quit_requested());

  LoopbackServer online;
  serve(online, R"({"adscounter":2})");
  StartWorld pausing(online.url(""));
  pausing.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(
      testing_support::step_until(*pausing.world, [] { return game::DataLoader::alreadyloaded; }));
  // One second lies well inside the four-second pause, with the configuration applied and the
  // screen not yet ready.
  pausing.world->run_seconds(1.0);
  ASSERT_FALSE(pausing.ready());
  pausing.world->input().feed_key(engine::Key::Escape);
  pausing.world->step();
  EXPECT_TRUE(pausing.world->quit_requested());
}

TEST(SplashScreen, ASecondSplashLoadKeepsTheFirstController) {
  LoopbackServer server;
  serve(server, "{}");
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_scene(game::level_scene_index));
  // A plain pointer to compare with later; it stays usable because the controller survives both
  // scene loads.
  game::SplashSceneManager* first = game::SplashSceneManager::_instance.get();
  ASSERT_NE(first, nullptr);

  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_ready());
  run.world->run_frames(3);
  EXPECT_EQ(game::SplashSceneManager::_instance.get(), first);
  // The second load builds the splash scene again, controller included, so the extra one must be
  // gone once a few frames have run.
  EXPECT_EQ(run.world->find_objects_of_type<game::SplashSceneManager>(true).size(), 1u);
  // Its check is not repeated: the second splash stays until a button is used.
  EXPECT_EQ(run.world->active_scene_index(), game::splash_scene_index);
  ASSERT_TRUE(testing_support::click(*run.world, "btn_play"));
  run.world->step();
  EXPECT_EQ(run.world->active_scene_index(), game::level_scene_index);
}

TEST(SplashScreen, ACheckAnsweredAfterThePlayerWentOnLeavesTheLevelAlone) {
  LoopbackServer server;
  serve(server, "{}");
  // The check is answered only once the player has gone on, and is given
  // all the time it needs.
  StartWorld run(server.url(""),
                 [](engine::Settings& settings) { settings.set("web.timeout_seconds", "60"); });
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_ready());
  // Shared between the test and the server's handler. It is atomic because the server answers
  // outside the test's own stepping, and it is held by a shared pointer so that it lives as long
  // as either side needs it.
  const auto answer = std::make_shared<std::atomic<bool>>(false);
  // Installed after the ready state, so the loader's earlier probe is not held back, only the
  // check that starts in the next frame.
  server.route("/probe.html", LoopbackServer::held(answer, "up"));
  run.world->step();
  ASSERT_TRUE(testing_support::click(*run.world, "btn_play"));
  run.world->step();
  ASSERT_EQ(run.world->active_scene_index(), game::level_scene_index);
  // Taken after the level scene has opened, so any later increase must come from the late answer.
  const int loads = run.world->scene_loads();
  *answer = true;
  // "Success" proves that the answer did arrive and was handled; without this wait the test would
  // pass even if the check were still pending.
  ASSERT_TRUE(
      testing_support::step_until(*run.world, [] { return engine::log_count("Success") == 1; }));
  run.world->run_frames(3);
  EXPECT_EQ(run.world->scene_loads(), loads);
  // The check reports its success but must stop before moving on, since a second load would
  // restart the level under the player.
  EXPECT_EQ(engine::log_count("go Main"), 0);
}

TEST(MenuScreen, OpensTheLevelsSceneByNameOrShowsThePopup) {
  LoopbackServer server;
  serve(server, "{}");
  StartWorld run(server.url(""));
  run.world->load_scene(game::menu_scene_name);
  ASSERT_NE(run.world->find_object_of_type<game::MainCanvas>(), nullptr);
  // The component exists but the static instance stays empty, so code must not reach the menu
  // controller the way it reaches the splash one.
  EXPECT_FALSE(game::MainCanvas::_instance);
  ASSERT_TRUE(run.step_until_scene(game::level_scene_index));
  EXPECT_EQ(run.world->active_scene_name(), game::level_scene_name);
  EXPECT_EQ(check_lines(), (std::vector<std::string>{"Success", "go Main"}));
  // The search is made after the level has opened, where the splash controller would still be
  // found.
  EXPECT_EQ(run.world->find_object_of_type<game::MainCanvas>(true), nullptr)
      << "the menu controller ends with its scene";

  StartWorld offline("http://127.0.0.1:" + std::to_string(testing_support::unused_port()));
  offline.world->load_scene(game::menu_scene_name);
  ASSERT_TRUE(testing_support::step_until(
      *offline.world, [&] { return shown(*offline.world, "panelpopupnoconx"); }));
  // A second later the popup has not given way to the level scene, and Escape still works from
  // there.
  offline.world->run_seconds(1.0);
  EXPECT_EQ(offline.world->active_scene_index(), game::menu_scene_index);
  offline.world->input().feed_key(engine::Key::Escape);
  offline.world->step();
  EXPECT_TRUE(offline.world->quit_requested());
}

// Runs without a connection, so no answered check can open the level scene while the buttons are
// being measured.
TEST(StartScreens, EveryButtonIsATouchTargetOnThePortraitScreen) {
  struct Screen {
    const char* scene;
    std::vector<std::string> buttons;
  };
  const Screen screens[] = {
      {game::splash_scene_name, {"btn_play", "btn_play_advert", "btn_quit", "btn_exit"}},
      {game::menu_scene_name, {"btn_begin", "btn_exit"}},
  };
  StartWorld run("http://127.0.0.1:" + std::to_string(testing_support::unused_port()));
  for (const Screen& screen : screens) {
    run.world->load_scene(screen.scene);
    // Opened by hand because btn_exit belongs to the popup, which is normally seen only after a
    // failed check.
    run.world->find_object("panelpopupnoconx")->set_active(true);
    // Converts pixels to points: at a scale of 2 the factor is 0.5, so a button 88 pixels wide
    // just reaches the 44 point minimum.
    const float points = 1.0f / engine::ui_scale(*run.world);
    for (const std::string& name : screen.buttons) {
      const engine::SceneObject* button = run.world->find_object(name);
      ASSERT_NE(button, nullptr) << name;
      ASSERT_NE(button->get_component<engine::UiButton>(), nullptr) << name;
      const auto rect = engine::screen_rect(*button);
      ASSERT_TRUE(rect) << name;
      EXPECT_GE(rect->width * points, 44.0f) << name;
      EXPECT_GE(rect->height * points, 44.0f) << name;
      // These four limits are in pixels like the rectangle itself, so no scale is applied: the
      // button must lie wholly on the screen, touching the edge at most.
      EXPECT_GE(rect->x, 0.0f) << name;
      EXPECT_GE(rect->y, 0.0f) << name;
      EXPECT_LE(rect->x + rect->width, run.world->screen_size().x) << name;
      EXPECT_LE(rect->y + rect->height, run.world->screen_size().y) << name;
    }
  }
}

}  // namespace
