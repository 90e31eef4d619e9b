/*
 * Plays sounds by name through the single SoundManager and judges the result by the play counts
 * the audio device keeps per clip. Two tests build a small manager of their own beside a
 * GameManager, whose stored sound switch decides whether a play is let through. The last one uses
 * a whole level world and reloads it, to see which manager and which audio sources are left.
 */
#include "interface/sound_manager.h"

#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/synth.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

// The clip's own name is what play_count looks up, so two entries that share a sound name can
// still be told apart.
std::shared_ptr<const engine::AudioClip> beep(const char* name) {
  engine::synth::Sound s;
  s.add(engine::synth::tone(engine::synth::Wave::sine, 440.0f, 0.5f));
  return engine::synth::make_clip(name, s);
}

class Sounds : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    world = std::make_unique<engine::World>(testing_support::headless_settings(dir.str()));
    world->create_object("GameManager").add_component<game::GameManager>();
  }
  void TearDown() override { engine::set_log_echo(true); }

  engine::AudioDevice& audio() { return world->service<engine::AudioDevice>(); }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(Sounds, ANamePlaysItsFirstEntryAndRestartsRatherThanDoubling) {
  std::vector<game::Sounds> list{{"hit", beep("hit_first"), {}}, {"hit", beep("hit_second"), {}}};
  world->build([&] {
    auto& object = world->create_object("SoundManager");
    object.add_component<game::SoundManager>()->sounds = list;
  });
  game::SoundManager& sounds = *game::SoundManager::instance;
  sounds.Play("hit");
  // Three frames move the first play past 0.01 s, so a time below that after the second call can
  // only come from a restart.
  world->run_frames(3);
  sounds.Play("hit");
  EXPECT_EQ(audio().play_count("hit_first"), 2);
  EXPECT_EQ(audio().play_count("hit_second"), 0);
  EXPECT_EQ(sounds.sounds[0].audio->voices(), 1) << "the second play restarts the first";
  EXPECT_LT(sounds.sounds[0].audio->time(), 0.01f);
  const int before = audio().total_plays();
  sounds.Play("Hit");
  sounds.Play("nothing");
  EXPECT_EQ(audio().total_plays(), before) << "names are exact";
}

TEST_F(Sounds, SoundSwitchedOffPlaysNothing) {
  world->build([&] {
    world->create_object("SoundManager").add_component<game::SoundManager>()->sounds = {
        {"battle", beep("battle"), {}}};
  });
  // The switch is changed after the manager was built, so the test also shows that it is read at
  // play time.
  game::GameManager::instance->set_sound(0);
  game::SoundManager::instance->Play("battle");
  EXPECT_EQ(audio().play_count("battle"), 0);
  game::GameManager::instance->set_sound(1);
  game::SoundManager::instance->Play("battle");
  EXPECT_EQ(audio().play_count("battle"), 1);
}

TEST_F(Sounds, TheFirstPlayerSurvivesLoadsAndLaterCopiesGo) {
  // The old world has to go first: a plain assignment would build the level world on the same data
  // folder while the old one still lived.
  world.reset();
  world = testing_support::make_level_world(dir.str());
  game::SoundManager* first = game::SoundManager::instance.get();
  ASSERT_NE(first, nullptr);
  // With the first load, these two reloads make three level starts, hence the three "battle" plays
  // expected at the end.
  testing_support::reload_level(*world);
  testing_support::reload_level(*world);
  EXPECT_EQ(game::SoundManager::instance.get(), first);
  EXPECT_EQ(world->find_objects_of_type<game::SoundManager>().size(), 1u);
  std::size_t sources = 0;
  for (const auto& c : first->object().components()) {
    sources += dynamic_cast<engine::AudioSource*>(c.get()) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(sources, first->sounds.size()) << "one source per name, made once";
  for (const game::Sounds& entry : first->sounds) {
    EXPECT_TRUE(entry.audio) << entry.name;
    EXPECT_EQ(&entry.audio->object(), &first->object());
  }
  // "battle" played by each level start, on the one player.
  EXPECT_EQ(audio().play_count("battle"), 3);
}

}  // namespace
