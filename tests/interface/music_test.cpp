/*
 * Follows the background music through scene loads, fights, ducking and the sound and music
 * switches. The tests step the world until a fade has reached the state they need, then compare
 * the track's name, its loudness and the number of sources that are sounding. Two sources sound
 * while one loop fades into another, so a count of one also means that the change is over. Scenes
 * and whole worlds are reloaded on the same directory to show what the store keeps.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "interface/music_player.h"
#include "interface/sound_manager.h"
#include "platform/audio.h"
#include "platform/prefs.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::plays;
using testing_support::shown;

// Far beyond any fade, so only a fault runs into it.
constexpr double fade_limit = 5.0;

// Each test starts with its own directory and so with first-run settings, in which both sound and
// music are on.
class Music : public ::testing::Test {
 protected:
  void SetUp() override { world = testing_support::make_level_world(dir.str()); }

  game::MusicPlayer& music() { return *game::MusicPlayer::instance; }
  game::GameManager& store() { return *game::GameManager::instance; }

  // Sources of the music player that sound now.
  int music_voices() {
    // A component that is not an audio source casts to null and adds nothing. During a crossfade
    // the result is 2, and once music is off and faded out it is 0.
    int voices = 0;
    for (const auto& c : music().object().components()) {
      const auto* source = dynamic_cast<const engine::AudioSource*>(c.get());
      voices += source != nullptr && source->is_playing() ? 1 : 0;
    }
    return voices;
  }
  // Any source of the scene, music and sounds alike.
  int sounding_sources() {
    int sounding = 0;
    for (const engine::AudioSource* source :
         world->find_objects_of_type<engine::AudioSource>(true)) {
      sounding += source->is_playing() ? 1 : 0;
    }
    return sounding;
  }
  // Gives up after fade_limit seconds of world time and returns false, so a fade that never ends
  // fails the test instead of hanging it.
  bool step_until(const std::function<bool()>& done) {
    return testing_support::step_until(*world, done, fade_limit);
  }
  // Needs the settings button on screen, so it cannot be used during a fight. A failed ASSERT here
  // leaves this helper but not the test that called it.
  void flip(const char* button) {
    ASSERT_TRUE(click(*world, "btn_setting"));
    ASSERT_TRUE(click(*world, button));
    ASSERT_TRUE(click(*world, "btn_close"));
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(Music, TheBoardPlaysItsArenasLoopBelowTheSoundsAndLowerStillUnderOne) {
  // The loop fades in from below, so the tests wait for full level first; a drop measured earlier
  // could be mistaken for part of the fade.
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  EXPECT_EQ(music().playing(), "board_meadow");
  EXPECT_EQ(music_voices(), 1);
  EXPECT_LT(music().music_volume, 1.0f) << "the sounds play at full loudness";

  game::SoundManager::instance->Play("win");
  ASSERT_TRUE(step_until([&] { return music().level() <= music().music_volume * music().duck; }));
  // The wait above ends at or below the ducked level, so this adds the lower bound: the music must
  // settle there and not sink further.
  EXPECT_NEAR(music().level(), music().music_volume * music().duck, 1e-4f);
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }))
      << "back up once the sound is over";

  // Five levels on, the desert.
  world->prefs().set_int("level_general", 5);
  testing_support::reload_level(*world);
  EXPECT_EQ(music().wanted(), "board_desert");
  // The meadow loop may still be fading out beneath the new one; a single voice means that the
  // change is complete.
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  EXPECT_EQ(music().playing(), "board_desert");
}

TEST_F(Music, TheFightFadesTheBoardsLoopIntoTheBattlesAndAReloadBack) {
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  // This also reloads the scene, which is what the check for an uninterrupted loop relies on.
  testing_support::arrange_board(*world, {{0, 3, 0}, {1, 3, 0}});
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  EXPECT_EQ(music().playing(), "board_meadow") << "a reload keeps the same loop going";
  ASSERT_TRUE(click(*world, "btn_fight"));
  // One step is enough to start the battle's loop but far too short to finish the fade, so both
  // loops are caught sounding together.
  world->step();
  EXPECT_EQ(music().playing(), "battle_meadow");
  EXPECT_EQ(music_voices(), 2) << "the board's loop fades out under the battle's";
  EXPECT_LT(music().level(), music().music_volume);
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  EXPECT_EQ(music().playing(), "battle_meadow");

  // The board's loop has to come back through the same crossfade, in the other direction.
  testing_support::reload_level(*world);
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  EXPECT_EQ(music().playing(), "board_meadow");
}

TEST_F(Music, SoundSwitchedOffLeavesNoSoundPlaying) {
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  ASSERT_TRUE(click(*world, "btn_setting"));
  ASSERT_TRUE(click(*world, "btn_sound"));
  // The press is heard; then nothing, the music included.
  ASSERT_TRUE(step_until([&] { return sounding_sources() == 0; }));
  // Silence at one instant could be a gap between sounds; a further second shows that nothing
  // starts again.
  world->run_seconds(1.0);
  EXPECT_EQ(sounding_sources(), 0);
  EXPECT_EQ(music().playing(), "");
  ASSERT_TRUE(click(*world, "btn_close"));

  // Neither a new scene nor the fight brings it back.
  testing_support::reload_level(*world);
  ASSERT_TRUE(click(*world, "btn_fight"));
  world->run_seconds(1.0);
  EXPECT_EQ(music_voices(), 0);
  EXPECT_EQ(plays(*world, "battle_meadow"), 0);

  // Sound on again: the scene's loop comes back.
  testing_support::reload_level(*world);
  // The reload has to come first: a fight hides the settings button that this helper presses.
  flip("btn_sound");
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  EXPECT_EQ(music().playing(), "board_meadow");
}

TEST_F(Music, MusicSwitchStopsTheMusicButNotTheSoundsAndSurvivesARestart) {
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  EXPECT_EQ(store().get_music(), 1) << "on from the first run";
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_TRUE(shown(*world, "mus_on"));
  // Earlier presses have already been counted, so the checks compare with this number and not with
  // zero.
  const int presses = plays(*world, "button");
  ASSERT_TRUE(click(*world, "btn_music"));
  EXPECT_EQ(plays(*world, "button"), presses + 1) << "the press sounds like the other switches";
  EXPECT_EQ(store().get_music(), 0);
  EXPECT_TRUE(shown(*world, "mus_off"));
  EXPECT_FALSE(shown(*world, "mus_on"));
  ASSERT_TRUE(click(*world, "btn_close"));
  ASSERT_TRUE(step_until([&] { return music_voices() == 0; }));
  EXPECT_EQ(store().get_sound(), 1);
  const int deploys = plays(*world, "deploy");
  game::SoundManager::instance->Play("deploy");
  EXPECT_EQ(plays(*world, "deploy"), deploys + 1) << "the sounds still play";

  // The old world is taken down before another opens the same directory, as when the game is
  // closed and started again.
  world.reset();
  world = testing_support::make_level_world(dir.str());
  EXPECT_EQ(store().get_music(), 0);
  // Longer than a start needs, so music that ignored the stored switch would be sounding by now.
  world->run_seconds(1.0);
  EXPECT_EQ(music_voices(), 0);
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_TRUE(shown(*world, "mus_off"));
  ASSERT_TRUE(click(*world, "btn_music"));
  EXPECT_EQ(store().get_music(), 1);
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  EXPECT_EQ(music().playing(), "board_meadow");
}

// No button is pressed here, so the player can learn of a change only by reading the stored values
// while it runs.
TEST_F(Music, SwitchesWrittenStraightIntoTheStoreAreHeardOnTheNextFrames) {
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
  world->prefs().set_int("music", 0);
  ASSERT_TRUE(step_until([&] { return music_voices() == 0; }));
  world->prefs().set_int("music", 1);
  ASSERT_TRUE(step_until([&] { return music().level() >= music().music_volume; }));
  // Music is stored as on at this point; switching sound off must still silence it.
  world->prefs().set_int("sound", 0);
  ASSERT_TRUE(step_until([&] { return music_voices() == 0; }));
}

TEST_F(Music, ATrackTheOutputLetGoWhileTheMusicWasOffComesBack) {
  // The last argument keeps a driver already chosen in the environment. It has to be set before
  // the device is created, and SDL's dummy driver needs no sound hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // From here a real output plays the sources, so they start and stop with its rendering and not
  // merely with the world's steps.
  world->install_service(
      std::make_unique<engine::AudioDevice>(*world, engine::AudioOutput::device));
  auto& device = world->service<engine::AudioDevice>();
  if (!device.audible()) GTEST_SKIP() << "no sound output here";
  // The worker's render is the event waited for; the bound only catches a hang.
  const auto until_heard = [&] {
    // Limited by steps and not by world time, because the rendering runs at its own pace and the
    // world may step many times before a sound is heard.
    for (int frame = 0; frame < 100000 && music_voices() == 0; ++frame) world->step();
    return music_voices() == 1;
  };
  ASSERT_TRUE(until_heard());
  // Waiting for silence between the two flips matters: the second one must find the track already
  // released, not one still fading.
  flip("btn_music");
  ASSERT_TRUE(step_until([&] { return music_voices() == 0; }));
  flip("btn_music");
  ASSERT_TRUE(until_heard());
  EXPECT_EQ(music().playing(), "board_meadow");
  world.reset();
}

TEST_F(Music, AStoreFromBeforeTheMusicSwitchPlaysMusic) {
  // Leaves a store that has been used but lacks this key, so a later launch has to fall back on
  // the default of 1 and not on a saved value.
  world->prefs().delete_key("music");
  world.reset();
  world = testing_support::make_level_world(dir.str());
  EXPECT_FALSE(world->prefs().has_key("music")) << "a later launch writes no first-run value";
  EXPECT_EQ(store().get_music(), 1);
  ASSERT_TRUE(step_until([&] { return music_voices() == 1; }));
}

}  // namespace
