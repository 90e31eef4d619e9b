#include "platform/synth.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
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

// One layer's sound as it is laid into a clip of `frames` samples: where it
// starts, how many samples it rings, and its constants.
struct Voice {
  Wave wave = Wave::sine;
  Envelope envelope;
  float duration = 0.0f;
  float volume = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  std::size_t first = 0;
  std::size_t last = 0;  // samples it rings
  std::uint32_t seed = 0;
  bool silent = false;  // starts past the end of a loop
};

// What a layer carries from one sample to the next.
struct Ringing {
  Noise noise{0};
  double phase = 0.0;
  float filtered = 0.0f;
};

constexpr float nyquist = static_cast<float>(AudioClip::sample_rate) / 2.0f;

Voice voice_of(const Layer& layer, std::uint32_t seed, std::size_t frames, bool looped) {
  constexpr float rate = static_cast<float>(AudioClip::sample_rate);
  const float longest = looped ? max_loop_seconds : max_seconds;
  Voice v;
  v.wave = layer.wave;
  v.envelope = layer.envelope;
  v.duration = sane(layer.duration, 0.0f, longest, 0.0f);
  const float offset = sane(layer.offset, 0.0f, longest, 0.0f);
  v.volume = sane(layer.volume, 0.0f, 1.0f, 0.0f);
  v.from = sane(layer.start_hz, 0.0f, nyquist, 0.0f);
  v.to = sane(layer.end_hz, 0.0f, nyquist, v.from);
  v.first = static_cast<std::size_t>(std::lround(offset * rate));
  const auto count = static_cast<std::size_t>(std::lround(v.duration * rate));
  v.seed = seed == 0 ? 0x9e3779b9u : seed;
  v.silent = frames == 0 || (looped && v.first >= frames);
  // A looped layer rings for at most one round, so it never overlaps itself.
  v.last = looped ? std::min(count, frames) : count;
  return v;
}

Ringing start_of(const Voice& v) { return Ringing{Noise{v.seed}, 0.0, 0.0f}; }

// The layer's `i`th sample, which must follow the one before it in `r`.
float sample_at(const Voice& v, Ringing& r, std::size_t i) {
  constexpr float rate = static_cast<float>(AudioClip::sample_rate);
  const float t = static_cast<float>(i) / rate;
  const float f = v.duration > 0.0f ? t / v.duration : 0.0f;
  const float hz = slide(v.from, v.to, f);
  float sample = 0.0f;
  if (v.wave == Wave::noise) {
    const float white = r.noise.next();
    if (hz <= 0.0f || hz >= nyquist) {
      sample = white;
    } else {
      const float alpha = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * hz / rate);
      r.filtered += alpha * (white - r.filtered);
      // The low-pass loses loudness as it closes; make some of it back.
      sample = std::clamp(r.filtered * (1.0f + 1.0f / std::sqrt(alpha)), -1.0f, 1.0f);
    }
  } else {
    sample = wave_at(v.wave, r.phase);
    r.phase += static_cast<double>(hz) / rate;
  }
  return sample * v.volume * envelope_at(v.envelope, t, v.duration);
}

// Adds a layer into `out`; a looped layer wraps past the end to the start.
void render_layer(const Voice& v, std::vector<float>& out, bool looped) {
  if (v.silent) return;
  Ringing r = start_of(v);
  for (std::size_t i = 0; i < v.last && (looped || v.first + i < out.size()); ++i) {
    out[(v.first + i) % out.size()] += sample_at(v, r, i);
  }
}

std::vector<Voice> voices_of(const Sound& sound, std::size_t frames, bool looped) {
  std::vector<Voice> voices;
  std::uint32_t seed = sound.seed;
  for (const auto& layer : sound.layers) {
    voices.push_back(voice_of(layer, seed, frames, looped));
    seed = seed * 1664525u + 1013904223u;
  }
  return voices;
}

// Layers that add up too loud are scaled down together rather than clipped.
constexpr float ceiling = 0.98f;

std::vector<float> render(const Sound& sound, std::size_t frames, bool looped) {
  std::vector<float> samples(frames, 0.0f);
  for (const Voice& v : voices_of(sound, frames, looped)) render_layer(v, samples, looped);
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  if (peak > ceiling) {
    const float k = ceiling / peak;
    for (float& s : samples) s *= k;
  }
  return samples;
}

// A loop played as it is heard. Within one round a layer rings first with
// the tail it carries past the end (from the loop's start) and then from its
// own start on; the tail's state at the start of a round is the same every
// round, worked out once, as is the loudness of the whole loop.
struct LoopPlan {
  std::size_t frames = 0;
  std::vector<Voice> voices;
  std::vector<Ringing> tails;  // each layer's state where its tail begins
  float scale = 1.0f;
};

class LoopStream final : public ClipStream {
 public:
  explicit LoopStream(std::shared_ptr<const LoopPlan> plan) : plan_(std::move(plan)) { restart(); }

  void next(float* out, std::size_t count) override {
    const std::size_t frames = plan_->frames;
    if (frames == 0) {
      std::fill(out, out + count, 0.0f);
      return;
    }
    while (count > 0) {
      const std::size_t n = std::min(count, frames - at_);
      add(out, at_, at_ + n);
      if (plan_->scale != 1.0f) {
        for (std::size_t i = 0; i < n; ++i) out[i] *= plan_->scale;
      }
      at_ += n;
      if (at_ == frames) restart();
      out += n;
      count -= n;
    }
  }

  // The samples [from, to) of a round, unscaled, into out[0 .. to - from).
  void add(float* out, std::size_t from, std::size_t to) {
    const std::size_t frames = plan_->frames;
    std::fill(out, out + (to - from), 0.0f);
    for (std::size_t l = 0; l < plan_->voices.size(); ++l) {
      const Voice& v = plan_->voices[l];
      if (v.silent) continue;
      // The tail: positions [0, first + last - frames), samples from frames - first.
      const std::size_t tail_end = v.first + v.last > frames ? v.first + v.last - frames : 0;
      for (std::size_t p = from; p < std::min(to, tail_end); ++p) {
        out[p - from] += sample_at(v, tails_[l], p + frames - v.first);
      }
      // From its start: positions [first, first + last) within the round.
      const std::size_t end = std::min(frames, v.first + v.last);
      for (std::size_t p = std::max(from, v.first); p < std::min(to, end); ++p) {
        out[p - from] += sample_at(v, heads_[l], p - v.first);
      }
    }
  }

 private:
  void restart() {
    at_ = 0;
    tails_ = plan_->tails;
    heads_.clear();
    for (const Voice& v : plan_->voices) heads_.push_back(start_of(v));
  }

  std::shared_ptr<const LoopPlan> plan_;
  std::size_t at_ = 0;
  std::vector<Ringing> heads_;
  std::vector<Ringing> tails_;
};

std::shared_ptr<const LoopPlan> plan_loop(const Sound& sound, std::size_t frames) {
  auto plan = std::make_shared<LoopPlan>();
  plan->frames = frames;
  plan->voices = voices_of(sound, frames, true);
  for (const Voice& v : plan->voices) {
    Ringing r = start_of(v);
    // A layer that carries on past the end: its state where the end cuts it.
    if (!v.silent && v.first + v.last > frames) {
      for (std::size_t i = 0; i < frames - v.first; ++i) (void)sample_at(v, r, i);
    }
    plan->tails.push_back(r);
  }
  // One round, piece by piece, for its loudest sample.
  LoopStream round(plan);
  std::vector<float> piece(4096);
  float peak = 0.0f;
  for (std::size_t at = 0; at < frames; at += piece.size()) {
    const std::size_t to = std::min(frames, at + piece.size());
    round.add(piece.data(), at, to);
    for (std::size_t i = 0; i < to - at; ++i) peak = std::max(peak, std::abs(piece[i]));
  }
  if (peak > ceiling) plan->scale = ceiling / peak;
  return plan;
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
  // The plan is made once, by whichever stream is opened first.
  auto plan = std::make_shared<std::shared_ptr<const LoopPlan>>();
  auto once = std::make_shared<std::once_flag>();
  return std::make_shared<const AudioClip>(
      std::move(name), frames, [sound, frames] { return render(sound, frames, true); },
      [sound, frames, plan, once]() -> std::unique_ptr<ClipStream> {
        std::call_once(*once, [&] { *plan = plan_loop(sound, frames); });
        return std::make_unique<LoopStream>(*plan);
      });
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
