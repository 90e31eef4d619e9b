#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

class AudioBackend;

// A sound: mono PCM at 44100 Hz, samples within [-1, 1], usually synthesised
// (see synth.h) the first time they are needed: a headless run that only
// counts what plays never renders a sound, and a window renders each one
// when it first plays, or ahead of that on a worker (AudioDevice::prepare).
// Rendering happens once, whichever thread asks first; the other waits. The
// sound card plays the 16-bit form (pcm16), which a rendered clip keeps
// instead of its float samples. A sound output that is done with a clip may
// let both go again (release_samples); they are rendered afresh if anything
// asks for them.
// A clip played as it is heard: its samples in order, piece by piece, round
// and round, without ever holding the whole clip.
class ClipStream {
 public:
  ClipStream() = default;
  ClipStream(const ClipStream&) = delete;
  ClipStream& operator=(const ClipStream&) = delete;
  virtual ~ClipStream() = default;
  // The next `count` samples; after the last comes the first again.
  virtual void next(float* out, std::size_t count) = 0;
};

class AudioClip {
 public:
  static constexpr int sample_rate = 44100;
  using Renderer = std::function<std::vector<float>()>;
  using Streamer = std::function<std::unique_ptr<ClipStream>()>;

  AudioClip() = default;
  AudioClip(std::string clip_name, std::vector<float> pcm)
      : name(std::move(clip_name)),
        frames_(pcm.size()),
        samples_(std::move(pcm)),
        rendered_(true) {}
  // Samples made by `render` on first use; it must give exactly `frames`.
  AudioClip(std::string clip_name, std::size_t frames, Renderer render)
      : name(std::move(clip_name)), frames_(frames), render_(std::move(render)), rendered_(false) {}
  // The same, and a loop that can also be played as it is heard: `stream`
  // gives the same samples as `render`, round and round.
  AudioClip(std::string clip_name, std::size_t frames, Renderer render, Streamer stream)
      : name(std::move(clip_name)),
        frames_(frames),
        render_(std::move(render)),
        stream_(std::move(stream)),
        rendered_(false) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  std::string name;

  // The reference holds until release_samples().
  [[nodiscard]] const std::vector<float>& samples() const {
    if (!rendered_.load(std::memory_order_acquire)) {
      const std::lock_guard lock(render_mutex_);
      if (!rendered_.load(std::memory_order_relaxed)) {
        samples_ = render_();
        samples_.resize(frames_, 0.0f);
        rendered_.store(true, std::memory_order_release);
      }
    }
    return samples_;
  }
  // The samples as 16-bit PCM, made once; a clip that can render its float
  // samples again lets them go then, so a sound waiting for its turn takes
  // half the memory. The reference holds until release_samples().
  [[nodiscard]] const std::vector<std::int16_t>& pcm16() const;
  // Frees the samples, float and 16-bit, of a clip that can render them
  // again; false (and nothing freed) for one made from given samples or not
  // yet rendered.
  bool release_samples() const {
    const std::lock_guard lock(render_mutex_);
    if (!render_ || (!rendered_.load(std::memory_order_relaxed) &&
                     !converted_.load(std::memory_order_relaxed))) {
      return false;
    }
    rendered_.store(false, std::memory_order_release);
    converted_.store(false, std::memory_order_release);
    std::vector<float>().swap(samples_);
    std::vector<std::int16_t>().swap(pcm16_);
    return true;
  }
  [[nodiscard]] std::size_t frames() const { return frames_; }
  // Whether the clip can be played as it is heard.
  [[nodiscard]] bool streams() const { return static_cast<bool>(stream_); }
  // A stream from the clip's start; null for a clip that cannot stream. The
  // first one works out the loop's plan (as long as rendering it once), so
  // it is best opened on a worker ahead of time.
  [[nodiscard]] std::unique_ptr<ClipStream> open_stream() const {
    if (!stream_) return nullptr;
    auto stream = stream_();
    planned_.store(true, std::memory_order_release);
    return stream;
  }
  // Whether a stream opens at once.
  [[nodiscard]] bool planned() const { return planned_.load(std::memory_order_acquire); }
  // Whether the float samples are at hand.
  [[nodiscard]] bool rendered() const { return rendered_.load(std::memory_order_acquire); }
  // Whether the 16-bit samples are at hand.
  [[nodiscard]] bool converted() const { return converted_.load(std::memory_order_acquire); }
  [[nodiscard]] float duration() const {
    return static_cast<float>(frames_) / static_cast<float>(sample_rate);
  }

 private:
  std::size_t frames_ = 0;
  mutable std::vector<float> samples_;
  mutable std::vector<std::int16_t> pcm16_;
  Renderer render_;
  Streamer stream_;
  mutable std::mutex render_mutex_;
  mutable std::atomic<bool> planned_ = false;
  mutable std::atomic<bool> rendered_ = true;
  mutable std::atomic<bool> converted_ = false;
};

// One sound that was started, for tests and tools.
struct AudioPlay {
  std::string clip;
  std::uint64_t frame = 0;
  bool one_shot = false;
};

enum class AudioOutput {
  automatic,  // counting when the world is headless, the sound card otherwise
  counting,   // plays into silence, counts and records what played
  device,     // the sound card through SDL_mixer; counting when it cannot open
};

// The sound output of a world. Every backend records what played; only the
// device backend makes it audible.
class AudioDevice : public Service {
 public:
  static constexpr std::size_t max_recorded_plays = 4096;

  explicit AudioDevice(World& world);
  AudioDevice(World& world, AudioOutput output);
  ~AudioDevice() override;

  // Whether sound reaches a real output.
  [[nodiscard]] bool audible() const;

  // Renders a long clip (music) on a worker before it is first played, so
  // playing it does not hold up a frame. Nothing is rendered where nothing
  // is heard, and a clip already on its way is not handed over again.
  void prepare(const std::shared_ptr<const AudioClip>& clip);
  // Whether the clip can play at once: rendered or converted, held by the
  // output, or never to be rendered here.
  [[nodiscard]] bool ready(const AudioClip& clip) const;
  // "counting", "device" or "silent" (the device failed to open).
  [[nodiscard]] std::string_view backend_name() const;

  // The latest plays, oldest first (at most max_recorded_plays).
  [[nodiscard]] const std::deque<AudioPlay>& plays() const { return plays_; }
  // Plays of a clip since the last clear, however many were recorded.
  [[nodiscard]] int play_count(std::string_view clip_name) const;
  [[nodiscard]] int total_plays() const { return total_; }
  void clear_plays();

  void on_deliver() override;
  void on_shutdown() override;

 private:
  struct Preparer;
  friend class AudioSource;
  void record(const std::string& clip_name, bool one_shot);
  [[nodiscard]] const std::shared_ptr<AudioBackend>& backend() const { return backend_; }

  std::shared_ptr<AudioBackend> backend_;
  std::unique_ptr<Preparer> preparer_;
  std::deque<AudioPlay> plays_;
  std::map<std::string, int, std::less<>> counts_;
  int total_ = 0;
};

// Plays clips at its object. play() restarts the source's own clip, so a
// sound played again while it runs starts over rather than doubling;
// play_one_shot() layers another sound over whatever plays.
class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  std::shared_ptr<const AudioClip> clip;
  bool play_on_awake = true;  // when the object is created or first shown
  bool loop = false;
  float volume = 1.0f;  // 0..1

  void awake() override;

  void play();
  void play_one_shot(std::shared_ptr<const AudioClip> shot, float volume_scale = 1.0f);
  // Stops the clip and every layered sound.
  void stop();
  // Changes the loudness of the clip while it plays (music fading in and out).
  void set_volume(float level);
  // The clip or any layered sound is still running (by the engine's clock).
  [[nodiscard]] bool is_playing() const;
  // Seconds into the clip since play(); 0 when it does not play.
  [[nodiscard]] float time() const;
  // Sounds of this source running now: the clip plus layered ones.
  [[nodiscard]] int voices() const;

 private:
  struct Layer {
    std::shared_ptr<const AudioClip> clip;
    double started = 0.0;
    int channel = -1;
  };
  AudioDevice* device();
  void prune() const;

  std::weak_ptr<AudioBackend> backend_;
  int voice_ = -1;
  std::shared_ptr<const AudioClip> playing_;
  double started_ = 0.0;
  mutable std::vector<Layer> layers_;
  bool warned_ = false;
};

}  // namespace engine
