/*
 * Plays the game from its splash scene against a loopback content server and checks that the music
 * follows the scenes. The run reaches the level scene without a click, then a click on the fight
 * button starts the battle track. The play counts at the end cover the whole run, so a restart in
 * an earlier scene would show there.
 */
#include <gtest/gtest.h>

#include "interface/music_player.h"
#include "platform/audio.h"
#include "start_fixture.h"
#include "support/ui_clicks.h"

namespace {

using startup_tests::LoopbackServer;
using startup_tests::serve;
using startup_tests::StartWorld;

TEST(StartMusic, FollowsTheScenesFromTheSplashToTheBoardAndTheBattle) {
  LoopbackServer server;
  serve(server, R"({"adscounter":2})");
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_ready());
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [&] { return game::MusicPlayer::instance->playing() == "start"; }));
  // Kept as a plain address and compared after the level scene has loaded: a replaced player would
  // differ.
  game::MusicPlayer* player = game::MusicPlayer::instance.get();

  ASSERT_TRUE(run.step_until_scene(game::level_scene_index));
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [&] { return game::MusicPlayer::instance->playing() == "board_meadow"; }));
  EXPECT_EQ(game::MusicPlayer::instance.get(), player) << "one player through the loads";
  EXPECT_EQ(run.world->find_objects_of_type<game::MusicPlayer>().size(), 1u);

  testing_support::wait_for_adverts(*run.world);
  ASSERT_TRUE(testing_support::click(*run.world, "btn_fight"));
  run.world->step();
  EXPECT_EQ(game::MusicPlayer::instance->playing(), "battle_meadow");
  auto& audio = run.world->service<engine::AudioDevice>();
  for (const char* track : {"start", "board_meadow", "battle_meadow"}) {
    EXPECT_EQ(audio.play_count(track), 1) << track << " starts once and loops";
  }
}

}  // namespace
