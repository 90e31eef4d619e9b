#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio.h"

namespace engine {

// A sample as the sound card's 16 bits.
inline std::int16_t pcm16_of(float s) {
  const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
}

// Where an AudioDevice sends its sounds. A voice is the one channel of an
// AudioSource; layers are one-shot sounds on any free channel.
class AudioBackend {
 public:
  AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;
  virtual ~AudioBackend() = default;

  [[nodiscard]] virtual std::string_view name() const = 0;
  [[nodiscard]] virtual bool audible() const = 0;

  virtual int acquire_voice() = 0;
  virtual void release_voice(int voice) = 0;
  // Replaces whatever the voice plays.
  virtual void play_voice(int voice, const std::shared_ptr<const AudioClip>& clip, float volume,
                          bool loop) = 0;
  virtual void stop_voice(int voice) = 0;
  virtual void set_voice_volume(int voice, float volume) = 0;
  // The channel of the layered sound, or -1 when it was dropped.
  virtual int play_layer(const std::shared_ptr<const AudioClip>& clip, float volume) = 0;
  // Stops a layer if its channel still plays that clip.
  virtual void stop_layer(int channel, const AudioClip& clip) = 0;
  // Whether the output keeps the clip converted, so it plays without samples.
  [[nodiscard]] virtual bool holds(const AudioClip& /*clip*/) const { return false; }
  // Whether a looping voice plays a clip that streams as it is heard.
  [[nodiscard]] virtual bool streams_loops() const { return false; }
};

// Plays into silence; `name` tells why ("counting", or "silent" after a failure).
std::shared_ptr<AudioBackend> make_counting_audio(std::string name);
// The sound card through SDL_mixer; null with `error` set when it cannot open.
std::shared_ptr<AudioBackend> open_device_audio(std::string& error);

}  // namespace engine
