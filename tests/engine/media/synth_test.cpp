#include "platform/synth.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

namespace synth = engine::synth;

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
  float seconds;
};

class SynthesisedSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SynthesisedSound, HasItsLengthAndIsAudibleWithinRange) {
  const auto& c = GetParam();
  const auto clip = synth::make_clip(c.name, c.sound);
  EXPECT_EQ(clip->name, c.name);
  EXPECT_NEAR(clip->duration(), c.seconds, 1.0f / engine::AudioClip::sample_rate);
  EXPECT_FALSE(clip->rendered()) << "made before anyone listened";
  EXPECT_EQ(clip->samples().size(), clip->frames());
  EXPECT_TRUE(clip->rendered());
  const float peak = peak_between(*clip, 0.0f, c.seconds);
  EXPECT_GT(peak, 0.05f);
  EXPECT_LE(peak, 1.0f);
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
  EXPECT_NEAR(coin->duration(), 0.3f, 1e-4);
  EXPECT_GT(peak_between(*coin, 0.0f, 0.1f), 0.2f);
  EXPECT_LT(peak_between(*coin, 0.1f, 0.2f), 1e-6f);  // the gap between notes
  EXPECT_GT(peak_between(*coin, 0.2f, 0.3f), 0.2f);
  EXPECT_EQ(synth::note_hz(12), 880.0f);
}

TEST(Synth, NonsenseDescriptionGivesASafeClip) {
  synth::Layer bad = synth::tone(synth::Wave::sine, NAN, 0.1f, 5.0f);
  bad.envelope.attack = -1.0f;
  bad.offset = -3.0f;
  synth::Layer endless = synth::tone(synth::Wave::square, 440.0f, 1e9f);
  const auto clip = synth::make_clip("bad", synth::Sound{}.add(bad).add(endless));
  EXPECT_LE(clip->duration(), synth::max_seconds);
  EXPECT_LE(peak_between(*clip, 0.0f, clip->duration()), 1.0f);
  EXPECT_EQ(synth::make_clip("empty", synth::Sound{})->frames(), 0u);
}

}  // namespace
