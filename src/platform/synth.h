#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

// A small synthesiser for the game's short sounds: each sound is a few layers
// of tone or noise, each with its own pitch slide and envelope, mixed into one
// clip. The same description always gives the same samples.
namespace engine::synth {

enum class Wave { sine, square, triangle, saw, noise };

// Attack, decay and release in seconds, sustain as a level of the peak. When
// they do not fit in a layer they shrink in proportion.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.6f;
  float release = 0.05f;
};

// One layer: a wave whose pitch slides from start_hz to end_hz over the layer
// (evenly in musical steps). For noise the two are the cut-off of a low-pass
// that slides instead; 0 leaves the noise unfiltered.
struct Layer {
  Wave wave = Wave::sine;
  float start_hz = 440.0f;
  float end_hz = 440.0f;
  float offset = 0.0f;  // seconds from the start of the clip
  float duration = 0.2f;
  float volume = 0.5f;  // peak, 0..1
  Envelope envelope;
};

struct Sound {
  std::vector<Layer> layers;
  std::uint32_t seed = 1;  // for noise

  Sound& add(Layer layer);
  Sound& add(const Sound& other, float offset = 0.0f);
};

// Longest clip made; longer descriptions are cut (and logged).
constexpr float max_seconds = 10.0f;

// The length of a description: the end of its last layer.
[[nodiscard]] float length_of(const Sound& sound);

// Renders a description; the peak stays within [-1, 1].
[[nodiscard]] std::shared_ptr<const AudioClip> make_clip(std::string name, const Sound& sound);

// Longest loop made; longer loops are cut (and logged).
constexpr float max_loop_seconds = 30.0f;

// Renders a description as a loop of exactly `frames` samples: whatever rings
// on past the end is added back at the start, so the last sample leads into
// the first as into any other and the loop plays round without a gap or a
// click. Layers that start past the end are left out.
[[nodiscard]] std::shared_ptr<const AudioClip> make_loop(std::string name, const Sound& sound,
                                                         std::size_t frames);

// Building blocks.
[[nodiscard]] Layer tone(Wave wave, float hz, float seconds, float volume = 0.5f,
                         Envelope envelope = {});
[[nodiscard]] Layer sweep(Wave wave, float from_hz, float to_hz, float seconds, float volume = 0.5f,
                          Envelope envelope = {});
[[nodiscard]] Layer noise_burst(float seconds, float cutoff_from_hz = 0.0f,
                                float cutoff_to_hz = 0.0f, float volume = 0.5f,
                                Envelope envelope = {});
// Notes sounding together.
[[nodiscard]] Sound chord(Wave wave, const std::vector<float>& hz, float seconds,
                          float volume = 0.4f, Envelope envelope = {});
// Notes one after another, each `step` seconds after the previous and lasting
// `note_seconds`.
[[nodiscard]] Sound arpeggio(Wave wave, const std::vector<float>& hz, float step,
                             float note_seconds, float volume = 0.5f, Envelope envelope = {});

// The frequency of a note counted in semitones from A4 (440 Hz).
[[nodiscard]] float note_hz(int semitones_from_a4);

}  // namespace engine::synth
