/*
 * Plays the rating prompt inside the real game, from the splash scene into the level scene, to
 * check when it asks and what an answer does. Two tests build a world in this process through
 * start_game() and reach the prompt by RateBox::instance. The last one runs the game program three
 * times with a click script and one data directory, so saved preferences carry over from run to
 * run.
 */
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "rating/rate_box.h"
#include "rating/rate_box_prefs.h"
#include "rating/rate_box_ui.h"
#include "scenes/scenes.h"
#include "support/process.h"
#include "support/remote_server.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using game::QX::Prefs;
using game::QX::RateBox;
using game::QX::RateBoxUI;
using testing_support::click;

// The game from its first scene, with the prompt's values changed by settings.
std::unique_ptr<engine::World> start_game(
    const std::string& data_dir,
    std::initializer_list<std::pair<const char*, const char*>> values) {
  engine::Settings settings = testing_support::headless_settings(data_dir);
  // These two conditions could hold the prompt back, so they are off by default. The caller's
  // values are set afterwards and win over them.
  settings.set("rating.show_on_alternate_sessions", "false");
  settings.set("rating.require_internet_connection", "false");
  for (const auto& [key, value] : values) settings.set(key, value);
  auto world = std::make_unique<engine::World>(settings);
  game::register_scenes(*world);
  // The prompt comes with the first scene; the level scene follows at once,
  // as it does once a connection check has passed.
  world->load_scene(game::splash_scene_name);
  // One frame lets the splash scene create the prompt before the level scene replaces it.
  world->run_frames(1);
  world->load_scene(game::level_scene_name);
  world->run_frames(2);
  return world;
}

int dialogs(const engine::World& world) {
  return static_cast<int>(world.find_objects_of_type<RateBoxUI>().size());
}

TEST(RatingInGame, ThePromptOfTheFirstSceneAsksOverTheLevelSceneAndOutlivesItsLoads) {
  testing_support::TempDir dir;
  // 0.05 minutes is 3 seconds, long enough that the few frames run by start_game() do not bring
  // the dialog up.
  auto world = start_game(dir.str(), {{"rating.delay_after_launch_minutes", "0.05"}});
  ASSERT_EQ(world->active_scene_index(), game::level_scene_index);
  ASSERT_TRUE(RateBox::instance);
  EXPECT_TRUE(RateBox::instance->object().survives_loads());
  EXPECT_EQ(dialogs(*world), 0);
  world->run_seconds(3.0);
  ASSERT_EQ(dialogs(*world), 1) << "three seconds after the launch";
  EXPECT_FALSE(click(*world, "btn_fight")) << "the dialog keeps the game waiting behind it";

  // A reload takes the dialog with its scene; the prompt stays.
  world->load_scene(game::level_scene_name);
  world->run_frames(2);
  EXPECT_EQ(dialogs(*world), 0);
  ASSERT_TRUE(RateBox::instance);
  // Asked for by hand, since the launch prompt has already been shown and went away with the
  // scene.
  RateBox::Show();
  world->run_seconds(0.5);
  ASSERT_TRUE(click(*world, "star_5"));
  // Clearing just before the press makes the count of one belong to this click. Five stars lead to
  // the store page.
  engine::clear_log();
  ASSERT_TRUE(click(*world, "rateButton"));
  EXPECT_EQ(engine::log_count("open url " + world->settings().address("store.url", "") +
                              "/store/apps/details?id=com.cadreclash.game"),
            1);

  // The first scene again brings a second prompt, which goes at once.
  world->load_scene(game::splash_scene_name);
  world->run_frames(3);
  EXPECT_EQ(world->find_objects_of_type<RateBox>().size(), 1u);
}

TEST(RatingInGame, EveryTenthWonLevelAsksOnceTheWinPanelShows) {
  testing_support::TempDir dir;
  // With the launch prompt off, a dialog can only come from the count of wins.
  auto world = start_game(dir.str(), {{"rating.display_on_launch", "false"}});
  for (int win = 1; win <= 10; ++win) {
    game::UiManager::instance->show_win();
    // The checks stand on either side of the panel's appearance: no dialog after 2.0 seconds,
    // panel up and win counted by 2.6.
    world->run_seconds(2.0);
    EXPECT_EQ(dialogs(*world), 0) << "win " << win << ": not before the panel";
    world->run_seconds(0.6);
    EXPECT_TRUE(testing_support::shown(*world, "winpanel"));
    EXPECT_EQ(world->prefs().get_int(Prefs::EVENT_COUNT), win);
    EXPECT_EQ(dialogs(*world), win == 10 ? 1 : 0) << "win " << win;
    // Reloading clears the panel, and on the tenth win the dialog too, while the count goes on in
    // the preferences.
    world->load_scene(game::level_scene_name);
    world->run_frames(2);
  }
}

TEST(RatingInGame, AScriptAnswersTheDialogByName) {
  testing_support::TempDir dir;
  // Started as a player starts it, with the content server answering, so
  // the splash loads rather than showing its no-connection popup.
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  const std::string script = (dir.path() / "rate.txt").string();
  // The temporary stream closes at the end of the statement, so the whole script is on disk before
  // the program reads it.
  std::ofstream(script) << "wait 30\n"
                           "click star_1\n"
                           "click star_2\n"
                           "click rateButton\n"
                           "wait 30\n";
  // The flags name the script by path, so rewriting that file gives the later runs new clicks with
  // the same flags. A postpone cooldown of 0 lets the third run ask again after the second chose
  // Later.
  const std::vector<std::string> flags{"--headless",
                                       "--data-dir",
                                       dir.str(),
                                       "--set",
                                       "rating.show_on_alternate_sessions=false",
                                       "--set",
                                       "rating.require_internet_connection=false",
                                       "--set",
                                       "rating.delay_after_launch_minutes=0",
                                       "--set",
                                       "rating.style=RateBoxUI03",
                                       "--set",
                                       "rating.postpone_cooldown_minutes=0",
                                       "--set",
                                       "remote.base_url=" + server.url(),
                                       "--script",
                                       script};
  const auto run = testing_support::run_program(testing_support::game_program(), flags);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The later star replaces the first, so the subject carries 2 stars, written [2 Stars] before
  // encoding. A low rating opens a feedback mail instead of the store.
  EXPECT_NE(run.output.find("open url mailto:feedback@cadreclash.example"
                            "?subject=Cadre%20Clash%20feedback%20%5B2%20Stars%5D&body="),
            std::string::npos)
      << run.output;

  // Reads what a finished run saved by opening a short-lived world on the same directory. It loads
  // no scene, so reading does not add a session.
  auto stored = [&](const std::string& key) {
    engine::World after(testing_support::headless_settings(dir.str()));
    return after.prefs().get_int(key);
  };
  std::ofstream(script) << "wait 30\nclick laterButton\nwait 30\n";
  ASSERT_EQ(testing_support::run_program(testing_support::game_program(), flags).exit_code, 0);
  EXPECT_EQ(stored(Prefs::POSTPONED), 1);
  std::ofstream(script) << "wait 30\nclick optOutButton\nwait 30\n";
  ASSERT_EQ(testing_support::run_program(testing_support::game_program(), flags).exit_code, 0);
  EXPECT_EQ(stored(Prefs::OPTED_OUT), 1);
  // Three program runs make three sessions, whatever the answer was in each.
  EXPECT_EQ(stored(Prefs::SESSION_COUNT), 3);
}

}  // namespace
