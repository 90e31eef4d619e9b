/*
 * Checks that sounds described as layers become clips with the expected length, level and silence,
 * and that loops join up at their ends. Clips are made unrendered, and asking for their samples
 * renders them, so checks on that state have to come before any look at the samples. Loops can
 * also be streamed piece by piece without rendering the whole, and both ways must give identical
 * samples. Descriptions that make no sense or run too long must still give bounded clips.
 */
#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"

namespace {

namespace synth = engine::synth;

// Loudest absolute sample from one time up to, but not including, another, in seconds. The end is
// held to the clip's length, and a range that starts past the end gives 0. Reading the samples
// renders the clip.
float peak_between(const engine::AudioClip& clip, float from, float to) {
  const auto rate = static_cast<float>(engine::AudioClip::sample_rate);
  const auto a = static_cast<std::size_t>(from * rate);
  const auto b = std::min(static_cast<std::size_t>(to * rate), clip.samples().size());
  float peak = 0.0f;
  for (std::size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(clip.samples()[i]));
  return peak;
}

struct SoundCase {
  const char* name;
  synth::Sound sound;
  // Expected length, which is where the last layer ends.
  float seconds;
};

class SynthesisedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SynthesisedSound, HasItsLengthAndIsAudibleWithinRange) {
  const auto& c = GetParam();
  const auto clip = synth::make_clip(c.name, c.sound);
  EXPECT_EQ(clip->name, c.name);
  EXPECT_NEAR(clip->duration(), c.seconds, 1.0f / engine::AudioClip::sample_rate);
  EXPECT_FALSE(clip->rendered()) << "made before anyone listened";
  // This call to samples() does the rendering that the next line looks for.
  EXPECT_EQ(clip->samples().size(), clip->frames());
  EXPECT_TRUE(clip->rendered());
  const float peak = peak_between(*clip, 0.0f, c.seconds);
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
  // The peak checks cannot catch a NaN: std::max keeps the old peak when compared with one, so
  // finiteness is tested separately.
  EXPECT_TRUE(std::all_of(clip->samples().begin(), clip->samples().end(),
                          [](float s) { return std::isfinite(s); }));
  // Same description, same samples: a battle replays identically.
  EXPECT_EQ(synth::make_clip(c.name, c.sound)->samples(), clip->samples());
}

synth::Sound layered(std::initializer_list<synth::Layer> layers) {
  synth::Sound s;
  for (const auto& l : layers) s.add(l);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, SynthesisedSound,
    ::testing::Values(
        SoundCase{"click", layered({synth::tone(synth::Wave::square, 1200.0f, 0.03f)}), 0.03f},
        SoundCase{"arrow", layered({synth::noise_burst(0.25f, 6000.0f, 800.0f)}), 0.25f},
        SoundCase{"attack",
                  layered({synth::sweep(synth::Wave::saw, 300.0f, 80.0f, 0.18f),
                           synth::noise_burst(0.12f)}),
                  0.18f},
        SoundCase{"win",
                  synth::arpeggio(synth::Wave::triangle,
                                  {synth::note_hz(3), synth::note_hz(7), synth::note_hz(10)}, 0.12f,
                                  0.3f),
                  0.54f},
        // Many loud notes together are scaled down, not clipped.
        SoundCase{"battle",
                  synth::chord(synth::Wave::saw, {110.0f, 165.0f, 220.0f, 330.0f}, 0.8f, 1.0f),
                  0.8f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Synth, ArpeggioNotesSoundAtTheirSteps) {
  const auto coin = synth::make_clip(
      "coin", synth::arpeggio(synth::Wave::sine, {988.0f, 1319.0f}, 0.2f, 0.1f, 0.5f));
  // The second note starts at 0.2 s and lasts 0.1 s, so the clip ends at 0.3 s. Each note stops
  // 0.1 s before the next step, which leaves the gap checked below.
  EXPECT_NEAR(coin->duration(), 0.3f, 1e-4);
  EXPECT_GT(peak_between(*coin, 0.0f, 0.1f), 0.2f);
  EXPECT_LT(peak_between(*coin, 0.1f, 0.2f), 1e-6f);  // the gap between notes
  EXPECT_GT(peak_between(*coin, 0.2f, 0.3f), 0.2f);
  EXPECT_EQ(synth::note_hz(12), 880.0f);
}

TEST(Synth, NonsenseDescriptionGivesASafeClip) {
  // Not-a-number pitch, excessive volume, and a negative attack and offset, all in one layer. The
  // second layer is sensible except for its length of a billion seconds.
  synth::Layer bad = synth::tone(synth::Wave::sine, NAN, 0.1f, 5.0f);
  bad.envelope.attack = -1.0f;
  bad.offset = -3.0f;
  synth::Layer endless = synth::tone(synth::Wave::square, 440.0f, 1e9f);
  const auto clip = synth::make_clip("bad", synth::Sound{}.add(bad).add(endless));
  EXPECT_LE(clip->duration(), synth::max_seconds);
  EXPECT_LE(peak_between(*clip, 0.0f, clip->duration()), 1.0f);
  // A sound without layers still gives a clip, one with no frames.
  EXPECT_EQ(synth::make_clip("empty", synth::Sound{})->frames(), 0u);
}

// The step from the last sample round to the first, and the largest step
// between neighbours inside the loop.
struct Join {
  float wrap = 0.0f;
  float largest = 0.0f;
};
// Needs at least one sample, because front() and back() are undefined on an empty vector. For 0,
// 0.2, 0.1 the largest step is 0.2 and the wrap is 0.1.
Join join_of(const std::vector<float>& samples) {
  Join join;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    join.largest = std::max(join.largest, std::abs(samples[i] - samples[i - 1]));
  }
  join.wrap = std::abs(samples.front() - samples.back());
  return join;
}

TEST(Synth, ALoopCarriesWhatRingsPastItsEndRoundToItsStart) {
  // A held note that starts a tenth of a second before the end of a second.
  const synth::Layer held = [] {
    synth::Layer note = synth::tone(synth::Wave::sine, 441.0f, 0.3f, 0.5f);
    // The note runs from 0.9 s to 1.2 s, so in a loop of one second its last 0.2 s belong at the
    // start.
    note.offset = 0.9f;
    return note;
  }();
  const std::size_t frames = engine::AudioClip::sample_rate;
  const auto loop = synth::make_loop("held", synth::Sound{}.add(held), frames);
  EXPECT_FALSE(loop->rendered());
  ASSERT_EQ(loop->samples().size(), frames);
  EXPECT_GT(peak_between(*loop, 0.0f, 0.15f), 0.2f) << "its tail sounds at the start";
  EXPECT_LT(peak_between(*loop, 0.25f, 0.85f), 1e-6f);
  const Join join = join_of(loop->samples());
  // The sine crosses the loop's end in mid-note. Going round may not jump further than the wave
  // does between neighbours, as it would if the tail were dropped or misplaced.
  EXPECT_LE(join.wrap, join.largest) << "no click where the loop goes round";
  // The same note as a plain sound simply stops at its end.
  EXPECT_NEAR(synth::make_clip("held", synth::Sound{}.add(held))->duration(), 1.2f, 1e-4f);

  // A note past the end is left out rather than laid over the loop again.
  synth::Layer late = held;
  late.offset = 1.5f;
  const auto quiet = synth::make_loop("late", synth::Sound{}.add(late), frames);
  EXPECT_LT(peak_between(*quiet, 0.0f, 1.0f), 1e-6f);
}

// The stream's next `count` samples, asked for in uneven pieces.
std::vector<float> streamed(const engine::AudioClip& clip, std::size_t count) {
  // Each call opens its own stream. The clip must be a loop, since a plain sound gives a null
  // stream.
  const auto stream = clip.open_stream();
  // -2 lies outside the range of samples, so a place the stream failed to write shows up in the
  // comparison.
  std::vector<float> out(count, -2.0f);
  // The sizes are taken in turn and the last piece is cut to fit: 5000 samples are asked for as 1,
  // 1023 and 3976. A stream that lost its place between calls would differ from the whole loop.
  const std::size_t pieces[] = {1, 1023, 4096, 77, 2048};
  for (std::size_t at = 0, k = 0; at < count; ++k) {
    const std::size_t n = std::min(pieces[k % 5], count - at);
    stream->next(out.data() + at, n);
    at += n;
  }
  return out;
}

TEST(Synth, ALoopPlayedAsItIsHeardGivesTheSameSamplesRoundAndRound) {
  // Half a second: a sliding note and filtered noise that ring on past the
  // end, and chords loud enough together to be scaled down.
  synth::Sound sound;
  synth::Layer held = synth::sweep(synth::Wave::triangle, 300.0f, 500.0f, 0.3f, 0.6f);
  // Ends at 0.65 s and the hiss below at 0.7 s, both past the loop's half second, so their tails
  // overlap at the start.
  held.offset = 0.35f;
  sound.add(held);
  synth::Layer hiss = synth::noise_burst(0.4f, 2000.0f, 300.0f, 0.5f);
  hiss.offset = 0.3f;
  sound.add(hiss);
  sound.add(synth::chord(synth::Wave::saw, {220.0f, 277.0f, 330.0f}, 0.25f, 0.7f));
  synth::Layer beat = synth::noise_burst(0.1f, 0.0f, 0.0f, 0.3f);
  beat.offset = 0.1f;
  sound.add(beat);
  synth::Layer late = synth::tone(synth::Wave::sine, 440.0f, 0.1f);
  late.offset = 0.6f;  // past the end: left out
  sound.add(late);
  const std::size_t frames = engine::AudioClip::sample_rate / 2;
  const auto loop = synth::make_loop("round", sound, frames);
  ASSERT_TRUE(loop->streams());
  EXPECT_FALSE(loop->planned());

  // Two and a third rounds, so the stream passes the loop's end twice and stops in the middle of a
  // round.
  const std::size_t rounds = frames * 2 + frames / 3;
  // Streaming has to come before the call to samples() below, which renders the whole loop and
  // would defeat the check that playing does not.
  const std::vector<float> heard = streamed(*loop, rounds);
  EXPECT_TRUE(loop->planned());
  EXPECT_FALSE(loop->rendered()) << "played without the whole loop";
  const std::vector<float>& whole = loop->samples();
  float peak = 0.0f;
  std::size_t differ = 0;
  for (std::size_t i = 0; i < rounds; ++i) {
    // Compared exactly, without a tolerance. Counting the differences gives one failure instead of
    // one for each sample.
    differ += heard[i] == whole[i % frames] ? 0 : 1;
    peak = std::max(peak, std::abs(heard[i]));
  }
  EXPECT_EQ(differ, 0u) << "the same samples as the loop rendered whole, round after round";
  EXPECT_NEAR(peak, 0.98f, 1e-4f) << "scaled down as the whole loop is";
  EXPECT_GT(peak_between(*loop, 0.0f, 0.1f), 0.2f) << "the tails sound at the start";

  // A stream opened later starts from the loop's start.
  EXPECT_EQ(streamed(*loop, 5000), std::vector<float>(whole.begin(), whole.begin() + 5000));
  // An empty loop streams silence; a plain sound does not stream.
  EXPECT_EQ(streamed(*synth::make_loop("none", sound, 0), 300), std::vector<float>(300, 0.0f));
  EXPECT_FALSE(synth::make_clip("once", sound)->streams());
  EXPECT_EQ(synth::make_clip("once", sound)->open_stream(), nullptr);
}

TEST(Synth, ALoopHasExactlyItsLengthWithinTheLimit) {
  const synth::Sound beat = synth::Sound{}.add(synth::noise_burst(0.05f, 0.0f, 0.0f, 0.4f));
  // The length is the number of frames asked for, whatever the layers in it last.
  EXPECT_EQ(synth::make_loop("beat", beat, 12345)->samples().size(), 12345u);
  EXPECT_EQ(synth::make_loop("none", beat, 0)->samples().size(), 0u);
  // Emptied first so that the line found below comes from this loop.
  engine::clear_log();
  // The shifted 1 is a std::size_t because shifting a 32-bit int by 40 is undefined.
  const auto endless = synth::make_loop("endless", beat, std::size_t{1} << 40);
  EXPECT_LE(endless->duration(), synth::max_loop_seconds);
  EXPECT_NE(std::find(engine::log_lines().begin(), engine::log_lines().end(),
                      "music endless is longer than 30 s; it is cut"),
            engine::log_lines().end());
}

}  // namespace
