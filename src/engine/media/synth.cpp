#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/log.h"

namespace engine::synth {

namespace {

float sane(float value, float low, float high, float fallback) {
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

float envelope_at(const Envelope& e, float t, float duration) {
  float a = sane(e.attack, 0.0f, max_seconds, 0.0f);
  float d = sane(e.decay, 0.0f, max_seconds, 0.0f);
  float r = sane(e.release, 0.0f, max_seconds, 0.0f);
  const float s = sane(e.sustain, 0.0f, 1.0f, 1.0f);
  const float total = a + d + r;
  if (total > duration && total > 0.0f) {
    const float k = duration / total;
    a *= k;
    d *= k;
    r *= k;
  }
  if (t < a) return t / a;
  if (t < a + d) return 1.0f - (1.0f - s) * (t - a) / d;
  if (t < duration - r) return s;
  return r > 0.0f ? s * std::max(duration - t, 0.0f) / r : 0.0f;
}

float wave_at(Wave wave, double phase) {
  const double p = phase - std::floor(phase);  // 0..1
  switch (wave) {
    case Wave::sine:
      return static_cast<float>(std::sin(2.0 * std::numbers::pi * p));
    case Wave::square:
      return p < 0.5 ? 1.0f : -1.0f;
    case Wave::triangle:
      return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
    case Wave::saw:
      return static_cast<float>(2.0 * p - 1.0);
    case Wave::noise:
      return 0.0f;
  }
  return 0.0f;
}

// Deterministic white noise in [-1, 1].
struct Noise {
  std::uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// Pitch at fraction f of the slide, evenly in musical steps when both ends
// are positive.
float slide(float from, float to, float f) {
  if (from == to) return from;
  if (from > 0.0f && to > 0.0f) return from * std::pow(to / from, f);
  return from + (to - from) * f;
}

// Adds a layer into `out`; a looped layer wraps past the end to the start.
void render_layer(const Layer& layer, std::uint32_t seed, std::vector<float>& out, bool looped) {
  constexpr float rate = static_cast<float>(AudioClip::sample_rate);
  const float longest = looped ? max_loop_seconds : max_seconds;
  const float duration = sane(layer.duration, 0.0f, longest, 0.0f);
  const float offset = sane(layer.offset, 0.0f, longest, 0.0f);
  const float volume = sane(layer.volume, 0.0f, 1.0f, 0.0f);
  const float nyquist = rate / 2.0f;
  const float from = sane(layer.start_hz, 0.0f, nyquist, 0.0f);
  const float to = sane(layer.end_hz, 0.0f, nyquist, from);
  const auto first = static_cast<std::size_t>(std::lround(offset * rate));
  const auto count = static_cast<std::size_t>(std::lround(duration * rate));
  Noise noise{seed == 0 ? 0x9e3779b9u : seed};
  double phase = 0.0;
  float filtered = 0.0f;
  if (out.empty() || (looped && first >= out.size())) return;
  // A looped layer rings for at most one round, so it never overlaps itself.
  const std::size_t last = looped ? std::min(count, out.size()) : count;
  for (std::size_t i = 0; i < last && (looped || first + i < out.size()); ++i) {
    const float t = static_cast<float>(i) / rate;
    const float f = duration > 0.0f ? t / duration : 0.0f;
    const float hz = slide(from, to, f);
    float sample = 0.0f;
    if (layer.wave == Wave::noise) {
      const float white = noise.next();
      if (hz <= 0.0f || hz >= nyquist) {
        sample = white;
      } else {
        const float alpha = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * hz / rate);
        filtered += alpha * (white - filtered);
        // The low-pass loses loudness as it closes; make some of it back.
        sample = std::clamp(filtered * (1.0f + 1.0f / std::sqrt(alpha)), -1.0f, 1.0f);
      }
    } else {
      sample = wave_at(layer.wave, phase);
      phase += static_cast<double>(hz) / rate;
    }
    out[(first + i) % out.size()] += sample * volume * envelope_at(layer.envelope, t, duration);
  }
}

std::vector<float> render(const Sound& sound, std::size_t frames, bool looped) {
  std::vector<float> samples(frames, 0.0f);
  std::uint32_t seed = sound.seed;
  for (const auto& layer : sound.layers) {
    render_layer(layer, seed, samples, looped);
    seed = seed * 1664525u + 1013904223u;
  }
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  // Layers that add up too loud are scaled down together rather than clipped.
  constexpr float ceiling = 0.98f;
  if (peak > ceiling) {
    const float k = ceiling / peak;
    for (float& s : samples) s *= k;
  }
  return samples;
}

}  // namespace

Sound& Sound::add(Layer layer) {
  layers.push_back(layer);
  return *this;
}

Sound& Sound::add(const Sound& other, float offset) {
  for (Layer layer : other.layers) {
    layer.offset += offset;
    layers.push_back(layer);
  }
  return *this;
}

float length_of(const Sound& sound) {
  float end = 0.0f;
  for (const auto& layer : sound.layers) {
    const float offset = sane(layer.offset, 0.0f, max_seconds, 0.0f);
    const float duration = sane(layer.duration, 0.0f, max_seconds, 0.0f);
    end = std::max(end, offset + duration);
  }
  return end;
}

std::shared_ptr<const AudioClip> make_clip(std::string name, const Sound& sound) {
  float seconds = length_of(sound);
  if (seconds > max_seconds) {
    log("sound " + name + " is longer than " + std::to_string(static_cast<int>(max_seconds)) +
        " s; it is cut");
    seconds = max_seconds;
  }
  const auto frames =
      static_cast<std::size_t>(std::lround(seconds * static_cast<float>(AudioClip::sample_rate)));
  // Rendered when first heard; the length is known at once.
  return std::make_shared<const AudioClip>(std::move(name), frames,
                                           [sound, frames] { return render(sound, frames, true); });
}

std::shared_ptr<const AudioClip> make_loop(std::string name, const Sound& sound,
                                           std::size_t frames) {
  constexpr auto longest =
      static_cast<std::size_t>(max_loop_seconds * static_cast<float>(AudioClip::sample_rate));
  if (frames > longest) {
    log("music " + name + " is longer than " + std::to_string(static_cast<int>(max_loop_seconds)) +
        " s; it is cut");
    frames = longest;
  }
  return std::make_shared<const AudioClip>(std::move(name), frames,
                                           [sound, frames] { return render(sound, frames, true); });
}

Layer tone(Wave wave, float hz, float seconds, float volume, Envelope envelope) {
  return Layer{wave, hz, hz, 0.0f, seconds, volume, envelope};
}

Layer sweep(Wave wave, float from_hz, float to_hz, float seconds, float volume, Envelope envelope) {
  return Layer{wave, from_hz, to_hz, 0.0f, seconds, volume, envelope};
}

Layer noise_burst(float seconds, float cutoff_from_hz, float cutoff_to_hz, float volume,
                  Envelope envelope) {
  return Layer{Wave::noise, cutoff_from_hz, cutoff_to_hz, 0.0f, seconds, volume, envelope};
}

Sound chord(Wave wave, const std::vector<float>& hz, float seconds, float volume,
            Envelope envelope) {
  Sound sound;
  for (float f : hz) sound.add(tone(wave, f, seconds, volume, envelope));
  return sound;
}

Sound arpeggio(Wave wave, const std::vector<float>& hz, float step, float note_seconds,
               float volume, Envelope envelope) {
  Sound sound;
  float at = 0.0f;
  for (float f : hz) {
    Layer note = tone(wave, f, note_seconds, volume, envelope);
    note.offset = at;
    sound.add(note);
    at += step;
  }
  return sound;
}

float note_hz(int semitones_from_a4) {
  return 440.0f * std::pow(2.0f, static_cast<float>(semitones_from_a4) / 12.0f);
}

}  // namespace engine::synth
