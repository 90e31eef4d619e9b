/*
 * Covers sound from the samples of a clip up to the output device. The fixture tests run in a
 * headless world whose device only counts and records plays, so they check voices and timing
 * without a sound card. The AudioDeviceOutput tests open a real output, by default through SDL's
 * dummy driver, and several skip themselves when there is none. For clips made on demand the path
 * is prepare, step the world until ready, then play. Render counters and the clips' own state show
 * how often samples were made and who still holds them.
 */
#include "platform/audio.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::AudioClip;
using engine::AudioDevice;
using engine::AudioOutput;
using engine::AudioSource;

// Builds a clip from finished samples at a steady level, so it has no function to make them again.
// The length is cut to whole samples.
std::shared_ptr<const AudioClip> clip_of(const char* name, float seconds) {
  return std::make_shared<const AudioClip>(
      name, std::vector<float>(static_cast<std::size_t>(seconds * AudioClip::sample_rate), 0.25f));
}

// Headless worlds get the counting device; passing false asks for the sound card.
engine::Settings quiet_settings(bool headless = true) {
  engine::set_log_echo(false);
  engine::Settings settings;
  settings.headless = headless;
  return settings;
}

// What the sound card plays: full scale at the ends, louder samples clipped,
// and a broken one silent.
TEST(AudioClipPcm16, ConvertsOnceAndKeepsOnlyWhatCannotBeMadeAgain) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> floats{0.0f, 1.0f, -1.0f, 2.0f, -3.0f, nan, 0.5f, -0.25f};
  // The scale is 32767 with rounding to the nearest step: 0.5 gives 16383.5 and becomes 16384, and
  // -0.25 gives -8191.75 and becomes -8192. Full scale is symmetric, so -1 becomes -32767.
  const std::vector<std::int16_t> expected{0, 32767, -32767, 32767, -32767, 0, 16384, -8192};

  const AudioClip given("given", floats);
  EXPECT_EQ(given.pcm16(), expected);
  EXPECT_TRUE(given.rendered()) << "given samples cannot be made again";
  EXPECT_FALSE(given.release_samples());
  EXPECT_TRUE(given.converted());

  int renders = 0;
  // Only this clip has a function to render from, so only this one can let go of its samples and
  // get them back.
  const AudioClip made("made", floats.size(), [&] {
    ++renders;
    return floats;
  });
  EXPECT_FALSE(made.converted());
  EXPECT_EQ(made.pcm16(), expected);
  EXPECT_FALSE(made.rendered()) << "the float samples go once converted";
  EXPECT_EQ(made.pcm16(), expected);
  EXPECT_EQ(renders, 1);
  EXPECT_TRUE(made.release_samples());
  EXPECT_FALSE(made.converted());
  EXPECT_FALSE(made.release_samples()) << "nothing left to free";
  EXPECT_EQ(made.samples().size(), floats.size()) << "rendered again when asked for";
  EXPECT_EQ(made.pcm16(), expected) << "made again the same";
  // The first render served both pcm16 calls before the release. The second came with samples(),
  // and the last pcm16 converted those samples without a third.
  EXPECT_EQ(renders, 2);
}

// Gives each test a headless world and one source that does not play by itself, so the play counts
// come from the test's own calls.
class Audio : public ::testing::Test {
 protected:
  Audio() : world_(quiet_settings()) {
    source_ = world_.create_object("sound_manager").add_component<AudioSource>();
    source_->play_on_awake = false;
  }
  AudioDevice& device() { return world_.service<AudioDevice>(); }

  engine::World world_;
  // Points to a component that lives in world_, so it is valid only as long as the world and its
  // object are.
  AudioSource* source_ = nullptr;
};

TEST_F(Audio, PlayRestartsTheClipInsteadOfLayering) {
  source_->clip = clip_of("button", 1.0f);
  source_->play();
  world_.run_seconds(0.5);
  source_->play();
  EXPECT_EQ(source_->voices(), 1);
  EXPECT_NEAR(source_->time(), 0.0f, 1e-4);
  world_.run_seconds(0.75);  // would have ended without the restart
  EXPECT_TRUE(source_->is_playing());
  // Now 1.05 seconds after the restart, which is past the end of the one-second clip.
  world_.run_seconds(0.3);
  EXPECT_FALSE(source_->is_playing());
  EXPECT_EQ(device().play_count("button"), 2);
}

TEST_F(Audio, PlayOneShotLayersOverWhateverPlays) {
  source_->clip = clip_of("battle", 2.0f);
  auto attack = clip_of("attack", 0.5f);
  source_->play();
  source_->play_one_shot(attack);
  world_.run_seconds(0.25);
  source_->play_one_shot(attack);
  // The clip itself and two shots of the same sound, which do not replace each other.
  EXPECT_EQ(source_->voices(), 3);
  world_.run_seconds(0.3);  // the first shot has ended
  // At 0.55 seconds the first half-second shot is over, while the second, begun at 0.25, lasts
  // until 0.75.
  EXPECT_EQ(source_->voices(), 2);
  // Ends the one-shots too, not just the source's own clip.
  source_->stop();
  EXPECT_FALSE(source_->is_playing());
  EXPECT_EQ(device().play_count("attack"), 2);
}

TEST_F(Audio, HeadlessDeviceCountsAndRecordsWhatPlayed) {
  EXPECT_EQ(device().backend_name(), "counting");
  EXPECT_FALSE(device().audible());
  source_->clip = clip_of("fight", 0.2f);
  // Moves the world off frame 0, so that the recorded frame number proves something.
  world_.run_frames(3);
  source_->play();
  source_->play_one_shot(clip_of("coin", 0.1f));
  ASSERT_EQ(device().plays().size(), 2u);
  EXPECT_EQ(device().plays()[0].clip, "fight");
  EXPECT_EQ(device().plays()[0].frame, 3u);
  EXPECT_FALSE(device().plays()[0].one_shot);
  EXPECT_TRUE(device().plays()[1].one_shot);
  EXPECT_EQ(device().play_count("lose"), 0);
  device().clear_plays();
  EXPECT_EQ(device().total_plays(), 0);
}

TEST_F(Audio, PlaysOnAwakeUnlessSwitchedOff) {
  // The fields are set after add_component has returned, yet they still decide what plays. Inside
  // build the awake step has to wait until the objects are complete.
  world_.build([&] {
    auto& speaker = world_.create_object("speaker");
    speaker.add_component<AudioSource>()->clip = clip_of("win", 0.3f);
    auto* silent = speaker.add_component<AudioSource>();
    silent->clip = clip_of("lose", 0.3f);
    silent->play_on_awake = false;
  });
  EXPECT_EQ(device().play_count("win"), 1);
  EXPECT_EQ(device().play_count("lose"), 0);
}

TEST_F(Audio, SourceWithoutAClipLogsOnceAndPlaysNothing) {
  engine::clear_log();
  source_->play();
  source_->play();
  source_->play_one_shot(nullptr);
  EXPECT_FALSE(source_->is_playing());
  EXPECT_EQ(device().total_plays(), 0);
  // Three attempts, including a one-shot with a null clip, leave a single line in the log.
  EXPECT_EQ(engine::log_count("audio source on sound_manager has no clip to play"), 1);
}

TEST(AudioDeviceOutput, OpensTheDummyDriverOrFallsBackToCounting) {
  // The last argument, 0, keeps a driver that the environment has already chosen.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::World world(quiet_settings(false));
  auto& device = world.service<AudioDevice>();  // not headless: the sound card
  const std::string name(device.backend_name());
  // Either outcome is accepted, since a machine may have no usable output. The plays below are
  // counted in both cases.
  ASSERT_TRUE(name == "device" || name == "silent") << name;
  EXPECT_EQ(device.audible(), name == "device");

  auto* source = world.create_object("unit").add_component<AudioSource>();
  source->clip = clip_of("arrow", 0.2f);
  source->play();
  source->play();
  source->play_one_shot(clip_of("attack", 0.1f));
  world.run_seconds(0.1);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(device.play_count("arrow"), 2);

  // The output has one owner; a second world's device counts silently.
  engine::clear_log();
  // Created while the first world is still alive and holding the output.
  engine::World second(quiet_settings(false));
  auto& other = second.service<AudioDevice>();
  // Checked only if the first world did get the output; otherwise there is no owner to be refused
  // by.
  if (name == "device") {
    EXPECT_EQ(other.backend_name(), "silent");
    EXPECT_EQ(engine::log_lines().size(), 1u);
  }
  world.destroy(&source->object());
  world.step();
}

// A clip rendered on first use, that counts its renders.
std::shared_ptr<const AudioClip> rendered_later(const char* name, int& renders) {
  // The counter is captured by reference, so it must outlive the clip and whatever may still
  // render it.
  return std::make_shared<const AudioClip>(name, AudioClip::sample_rate, [&renders] {
    ++renders;
    return std::vector<float>(AudioClip::sample_rate, 0.1f);
  });
}

TEST(AudioDeviceOutput, APreparedClipIsRenderedOnceOffTheFrameOnlyWhereItIsHeard) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int renders = 0;
  {
    engine::World counting(quiet_settings());
    auto& device = counting.service<AudioDevice>();
    const auto clip = rendered_later("music", renders);
    device.prepare(clip);
    counting.run_frames(3);
    EXPECT_FALSE(clip->rendered()) << "nothing is heard, so nothing is rendered";
    // The counting device reports the clip as ready although it was never rendered, so code that
    // waits for ready does not hang in a headless world.
    EXPECT_TRUE(device.ready(*clip));
  }
  EXPECT_EQ(renders, 0);

  engine::World world(quiet_settings(false));
  auto& device = world.service<AudioDevice>();
  if (!device.audible()) GTEST_SKIP() << "no sound output here";
  const auto clip = rendered_later("music", renders);
  EXPECT_FALSE(device.ready(*clip));
  device.prepare(clip);
  // The second request must not start a second render; the count of 1 checked below covers it.
  device.prepare(clip);
  // The worker's render is the event waited for; the bound only catches a hang.
  for (int frame = 0; frame < 100000 && !device.ready(*clip); ++frame) world.step();
  ASSERT_TRUE(device.ready(*clip));
  auto* source = world.create_object("music").add_component<AudioSource>();
  source->loop = true;
  source->clip = clip;
  source->play();
  source->set_volume(0.3f);
  source->set_volume(2.0f);
  // Volumes are limited to full scale: 2.0 is stored as 1.0.
  EXPECT_EQ(source->volume, 1.0f);
  world.run_frames(3);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(renders, 1) << "rendered once, by whichever asked first";
  EXPECT_FALSE(clip->rendered()) << "a short sound too is kept only as the output's copy";
  EXPECT_TRUE(device.ready(*clip));
  source->play();
  EXPECT_EQ(renders, 1) << "played again from that copy";
  source->stop();
  EXPECT_FALSE(source->is_playing());
}

TEST(AudioDeviceOutput, ALongClipIsHeldOnceWhilePlayingAndNotAtAllAfter) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::World world(quiet_settings(false));
  auto& device = world.service<AudioDevice>();
  if (!device.audible()) GTEST_SKIP() << "no sound output here";
  int renders = 0;
  const std::size_t frames = 4 * AudioClip::sample_rate;
  const auto music = std::make_shared<const AudioClip>("music", frames, [&renders, frames] {
    ++renders;
    std::vector<float> pcm(frames);
    // A ramp from 0 to 0.495 that repeats every 100 samples. Unlike a steady level, it would show
    // samples that were shifted or lost when the two conversions are compared.
    for (std::size_t i = 0; i < frames; ++i) pcm[i] = static_cast<float>(i % 100) / 200.0f;
    return pcm;
  });
  // Used twice, for the first render and again after the clip has been given up, so it asks for
  // the clip anew on each frame.
  const auto wait_until_ready = [&] {
    for (int frame = 0; frame < 100000 && !device.ready(*music); ++frame) {
      device.prepare(music);  // asked every frame, rendered once
      world.step();
    }
    ASSERT_TRUE(device.ready(*music));
  };
  wait_until_ready();
  EXPECT_FALSE(music->rendered()) << "waiting for its turn as 16-bit samples only";
  // A copy of its own, because the clip gives up its samples later and the second render is
  // compared with these.
  const std::vector<std::int16_t> first = music->pcm16();

  auto* source = world.create_object("music").add_component<AudioSource>();
  source->play_on_awake = false;
  source->loop = true;
  source->clip = music;
  source->play();
  EXPECT_FALSE(music->rendered()) << "the output's copy is the only one";
  EXPECT_TRUE(device.ready(*music));
  source->play();
  world.run_frames(3);
  EXPECT_TRUE(source->is_playing());
  EXPECT_EQ(renders, 1);

  // Given samples cannot be made again, so they stay.
  const auto given = clip_of("given", 4.0f);
  // Playing another clip on the same source ends the loop, and with it the last use of the music.
  source->clip = given;
  source->play();
  EXPECT_TRUE(given->rendered());
  EXPECT_FALSE(device.ready(*music)) << "nothing plays it, so nothing holds it";
  // Only the test's own pointer is left, so neither the source nor the device keeps the clip
  // alive.
  EXPECT_EQ(music.use_count(), 1);

  source->clip = music;
  wait_until_ready();
  // Coming back to the music costs a second render, the price of not holding it in between.
  EXPECT_EQ(renders, 2);
  EXPECT_EQ(music->pcm16(), first);
  source->play();
  source->stop();
  // Stopping is enough to free the output's copy, even though the source still has the clip set.
  EXPECT_FALSE(device.ready(*music));
  EXPECT_FALSE(music->rendered());
}

// A loop of a steady level whose stream says when the output first asks it
// for samples, and counts its streams.
struct Streamed {
  // Guards samples and opened, which the test shares with the thread that pulls samples.
  std::mutex mutex;
  std::condition_variable asked;
  std::size_t samples = 0;
  int opened = 0;
};

// Delivers a steady 0.25 and reports how many samples were asked for. It shares ownership of the
// counters, so they stay valid however long the output keeps the stream.
class CountedStream final : public engine::ClipStream {
 public:
  explicit CountedStream(std::shared_ptr<Streamed> seen) : seen_(std::move(seen)) {}
  void next(float* out, std::size_t count) override {
    // The buffer belongs to the caller and is filled before the lock is taken; the lock covers
    // only the shared count.
    std::fill(out, out + count, 0.25f);
    const std::lock_guard lock(seen_->mutex);
    seen_->samples += count;
    seen_->asked.notify_all();
  }

 private:
  std::shared_ptr<Streamed> seen_;
};

TEST(AudioDeviceOutput, AStreamingLoopIsPlayedAsItIsHeardAndNeverHeldWhole) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  engine::World world(quiet_settings(false));
  auto& device = world.service<AudioDevice>();
  if (!device.audible()) GTEST_SKIP() << "no sound output here";
  const auto seen = std::make_shared<Streamed>();
  const std::size_t frames = 10 * AudioClip::sample_rate;
  // Carries two ways to make its sound: a function for the whole ten seconds and one that opens a
  // stream. The checks below show that playing it leaves no whole copy behind.
  const auto music = std::make_shared<const AudioClip>(
      "music", frames, [frames] { return std::vector<float>(frames, 0.25f); },
      [seen]() -> std::unique_ptr<engine::ClipStream> {
        {
          // Held just for the count, in a block of its own, and released before the stream is
          // built.
          const std::lock_guard lock(seen->mutex);
          ++seen->opened;
        }
        return std::make_unique<CountedStream>(seen);
      });
  for (int frame = 0; frame < 100000 && !device.ready(*music); ++frame) {
    device.prepare(music);
    world.step();
  }
  ASSERT_TRUE(device.ready(*music));
  EXPECT_TRUE(music->planned());
  EXPECT_FALSE(music->converted()) << "only its plan is made ahead";

  auto* source = world.create_object("music").add_component<AudioSource>();
  source->play_on_awake = false;
  source->loop = true;
  source->clip = music;
  source->play();
  {
    // The sound thread asking for the loop's samples is the event waited
    // for; the bound only catches a hang.
    std::unique_lock lock(seen->mutex);
    // The wait gives up the lock while it sleeps, so that next() can take it. The condition is
    // tested first as well, so samples asked for before this point are not missed.
    ASSERT_TRUE(
        seen->asked.wait_for(lock, std::chrono::seconds(30), [&] { return seen->samples > 0; }));
  }
  world.run_frames(3);
  EXPECT_TRUE(source->is_playing());
  EXPECT_FALSE(music->rendered());
  EXPECT_FALSE(music->converted()) << "no whole copy, not even the output's";
  source->set_volume(0.0f);
  source->play();  // from the start again: a stream of its own
  source->stop();
  EXPECT_FALSE(source->is_playing());
  // Taken again because streams are counted under this lock.
  const std::lock_guard lock(seen->mutex);
  EXPECT_EQ(seen->opened, 3) << "the plan ahead, then one stream each play";
}

TEST(AudioDeviceOutput, ReopensAfterTheOwnerShutsDown) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string first;
  {
    engine::World world(quiet_settings(false));
    // Asks for the sound card explicitly instead of leaving the choice to the world's settings.
    world.install_service(std::make_unique<AudioDevice>(world, AudioOutput::device));
    // Kept as a string of its own, because the device is gone when the names are compared.
    first = world.service<AudioDevice>().backend_name();
  }
  // If the first world had opened the output and not given it back, this one would report "silent"
  // instead of the same name.
  engine::World again(quiet_settings(false));
  EXPECT_EQ(again.service<AudioDevice>().backend_name(), first);
}

}  // namespace
