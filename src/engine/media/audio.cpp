/*
 * Plays clips through an exchangeable backend and keeps a record of plays, audible or not.
 * AudioDevice owns the backend and the record; AudioSource holds the backend weakly and uses one
 * voice for its main clip and layers for one-shots. Whether a sound still runs is worked out from
 * the world's clock and the clip's length, not asked of the backend. A clip can be made ready
 * ahead by a worker through prepare, whose finished jobs on_deliver collects.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/worker_queue.h"
#include "engine/media/audio_backend.h"
#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

// Makes no sound but hands out distinct voice numbers, so sources run the same code as with a real
// output. The counting itself happens in AudioDevice::record.
class CountingAudio final : public AudioBackend {
 public:
  explicit CountingAudio(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  [[nodiscard]] bool audible() const override { return false; }
  int acquire_voice() override { return next_voice_++; }
  void release_voice(int /*voice*/) override {}
  void play_voice(int /*voice*/, const std::shared_ptr<const AudioClip>& /*clip*/, float /*volume*/,
                  bool /*loop*/) override {}
  void stop_voice(int /*voice*/) override {}
  void set_voice_volume(int /*voice*/, float /*volume*/) override {}
  int play_layer(const std::shared_ptr<const AudioClip>& /*clip*/, float /*volume*/) override {
    return -1;
  }
  void stop_layer(int /*channel*/, const AudioClip& /*clip*/) override {}

 private:
  std::string name_;
  int next_voice_ = 0;
};

// A clip of 2 seconds started at 10 runs until just before 12. A null clip counts as finished.
bool still_running(const std::shared_ptr<const AudioClip>& clip, double started, double now) {
  return clip != nullptr && now - started < static_cast<double>(clip->duration());
}

}  // namespace

// --- clips ------------------------------------------------------------------

const std::vector<std::int16_t>& AudioClip::pcm16() const {
  // Once converted, readers take no lock: this acquire pairs with the release store at the end, so
  // whoever sees true also sees the filled pcm16_. The flag is tested again under the lock because
  // another thread may have converted meanwhile.
  if (converted_.load(std::memory_order_acquire)) return pcm16_;
  const std::lock_guard lock(render_mutex_);
  if (!converted_.load(std::memory_order_relaxed)) {
    const bool had_samples = rendered_.load(std::memory_order_relaxed);
    std::vector<float> fresh;
    if (!had_samples) {
      // Without stored samples, the clip is rendered into a local vector, so the float form is
      // gone after the conversion. The resize then pads with silence or cuts to the expected
      // length.
      fresh = render_();
      fresh.resize(frames_, 0.0f);
    }
    const std::vector<float>& source = had_samples ? samples_ : fresh;
    pcm16_.resize(source.size());
    std::transform(source.begin(), source.end(), pcm16_.begin(), pcm16_of);
    // Float samples are dropped only if render_ can make them again. Swapping with an empty vector
    // gives the memory back, which clear would not.
    if (had_samples && render_) {
      rendered_.store(false, std::memory_order_release);
      std::vector<float>().swap(samples_);
    }
    converted_.store(true, std::memory_order_release);
  }
  return pcm16_;
}

std::shared_ptr<AudioBackend> make_counting_audio(std::string name) {
  return std::make_shared<CountingAudio>(std::move(name));
}

// --- the device -------------------------------------------------------------

AudioDevice::AudioDevice(World& world) : AudioDevice(world, AudioOutput::automatic) {}

AudioDevice::AudioDevice(World& world, AudioOutput output) : Service(world) {
  if (output == AudioOutput::automatic) {
    output = world.settings().headless ? AudioOutput::counting : AudioOutput::device;
  }
  if (output == AudioOutput::device) {
    std::string error;
    backend_ = open_device_audio(error);
    // A device that can't be opened is no error for the caller: plays go on being recorded, just
    // unheard.
    if (!backend_) {
      log("no sound output (" + error + "); sounds are counted silently");
      backend_ = make_counting_audio("silent");
    }
  } else {
    backend_ = make_counting_audio("counting");
  }
}

// Background preparation, created on the first prepare that needs it. streams_loops must stay
// declared before queue, whose initializer copies it, since members are initialized in declaration
// order. The pointers in pending are only compared, and the worker's function doesn't touch them.
struct AudioDevice::Preparer {
  explicit Preparer(bool streams) : streams_loops(streams) {}
  // Whether the output plays loops as they are heard: then only a loop's
  // plan is made ahead, and its samples are never held whole.
  bool streams_loops;
  // The job keeps the clip alive while the worker renders it; the samples
  // stay in the clip itself, in the form the output plays.
  WorkerQueue<std::shared_ptr<const AudioClip>> queue{
      [streams = streams_loops](std::shared_ptr<const AudioClip>& clip) {
        if (streams && clip->streams()) {
          (void)clip->open_stream();
        } else {
          (void)clip->pcm16();
        }
      }};
  // Handed over and not yet collected, so asking every frame queues it once.
  std::vector<const AudioClip*> pending;
};

// Defined here because destroying the Preparer needs its complete type.
AudioDevice::~AudioDevice() = default;

bool AudioDevice::audible() const { return backend_->audible(); }

void AudioDevice::prepare(const std::shared_ptr<const AudioClip>& clip) {
  if (clip == nullptr || ready(*clip)) return;
  if (!preparer_) preparer_ = std::make_unique<Preparer>(backend_->streams_loops());
  auto& pending = preparer_->pending;
  if (std::find(pending.begin(), pending.end(), clip.get()) != pending.end()) return;
  pending.push_back(clip.get());
  preparer_->queue.hand_over(clip);
}

// An output that isn't audible needs no samples, so every clip counts as ready there and prepare
// does nothing. A plan alone is enough only when the backend streams loops.
bool AudioDevice::ready(const AudioClip& clip) const {
  return !audible() || clip.converted() || clip.rendered() ||
         (clip.planned() && backend_->streams_loops()) || backend_->holds(clip);
}

// The samples are already in the clip, so collecting a job only takes it off the pending list.
// Until then, another prepare for the same clip is ignored.
void AudioDevice::on_deliver() {
  if (!preparer_) return;
  for (const auto& clip : preparer_->queue.take_finished())
    std::erase(preparer_->pending, clip.get());
}

std::string_view AudioDevice::backend_name() const { return backend_->name(); }

int AudioDevice::play_count(std::string_view clip_name) const {
  auto found = counts_.find(clip_name);
  return found == counts_.end() ? 0 : found->second;
}

void AudioDevice::clear_plays() {
  plays_.clear();
  counts_.clear();
  total_ = 0;
}

void AudioDevice::record(const std::string& clip_name, bool one_shot) {
  plays_.push_back(AudioPlay{clip_name, world().frame_count(), one_shot});
  // Only the latest plays are kept one by one; the counts and the total go on past that limit.
  if (plays_.size() > max_recorded_plays) plays_.pop_front();
  ++counts_[clip_name];
  ++total_;
}

void AudioDevice::on_shutdown() {
  // Closes the output now; sources only hold it weakly, and later plays are
  // counted silently.
  backend_ = make_counting_audio("silent");
}

// --- sources ----------------------------------------------------------------

AudioSource::AudioSource() = default;

// The backend may be gone already, and then there is nothing to give back. Layers whose time has
// run out are left alone.
AudioSource::~AudioSource() {
  if (auto backend = backend_.lock()) {
    if (voice_ >= 0) backend->release_voice(voice_);
    const double now = world().time();
    for (const auto& layer : layers_) {
      if (still_running(layer.clip, layer.started, now))
        backend->stop_layer(layer.channel, *layer.clip);
    }
  }
}

void AudioSource::awake() {
  if (play_on_awake && clip != nullptr) play();
}

// Both ways of playing come through here first. Voice and channel numbers mean something only to
// the backend that gave them, so they are dropped when it changes, and play then acquires a new
// voice.
AudioDevice* AudioSource::device() {
  AudioDevice& device = world().service<AudioDevice>();
  // A replaced device hands out voices of its own.
  if (backend_.lock() != device.backend()) {
    backend_ = device.backend();
    voice_ = -1;
    layers_.clear();
  }
  return &device;
}

void AudioSource::play() {
  if (clip == nullptr) {
    // The flag is shared with play_one_shot, so a source that plays every frame doesn't flood the
    // log.
    if (!warned_) {
      warned_ = true;
      log("audio source on " + object().name + " has no clip to play");
    }
    return;
  }
  AudioDevice* out = device();
  const auto& backend = out->backend();
  if (voice_ < 0) voice_ = backend->acquire_voice();
  backend->play_voice(voice_, clip, std::clamp(volume, 0.0f, 1.0f), loop);
  playing_ = clip;
  started_ = world().time();
  out->record(clip->name, false);
}

void AudioSource::play_one_shot(std::shared_ptr<const AudioClip> shot, float volume_scale) {
  if (shot == nullptr) {
    if (!warned_) {
      warned_ = true;
      log("audio source on " + object().name + " was given no clip to play once");
    }
    return;
  }
  AudioDevice* out = device();
  // Finished layers are removed before one is added, so the list doesn't grow with every shot.
  prune();
  const int channel =
      out->backend()->play_layer(shot, std::clamp(volume * volume_scale, 0.0f, 1.0f));
  // The name must be read before the next line moves the clip away.
  out->record(shot->name, true);
  layers_.push_back(Layer{std::move(shot), world().time(), channel});
}

void AudioSource::stop() {
  if (auto backend = backend_.lock()) {
    if (voice_ >= 0) backend->stop_voice(voice_);
    const double now = world().time();
    for (const auto& layer : layers_) {
      if (still_running(layer.clip, layer.started, now))
        backend->stop_layer(layer.channel, *layer.clip);
    }
  }
  // voice_ is kept, so a later play on the same backend uses it again.
  playing_.reset();
  layers_.clear();
}

void AudioSource::set_volume(float level) {
  // std::clamp would let a NaN through, so anything not finite becomes silence.
  volume = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
  // With no main clip started, the level is only stored, and the next play uses it. One-shots
  // already running keep theirs.
  if (playing_ == nullptr || voice_ < 0) return;
  if (auto backend = backend_.lock()) backend->set_voice_volume(voice_, volume);
}

void AudioSource::prune() const {
  const double now = world().time();
  std::erase_if(layers_, [&](const Layer& l) { return !still_running(l.clip, l.started, now); });
}

bool AudioSource::is_playing() const { return voices() > 0; }

int AudioSource::voices() const {
  prune();
  // A looping clip counts until stop is called, unless its length is zero.
  const bool main = playing_ != nullptr && ((loop && playing_->duration() > 0.0f) ||
                                            still_running(playing_, started_, world().time()));
  return static_cast<int>(layers_.size()) + (main ? 1 : 0);
}

float AudioSource::time() const {
  if (playing_ == nullptr) return 0.0f;
  const double elapsed = world().time() - started_;
  const double length = playing_->duration();
  // A 2 second loop started at 10 is at 1 second when the clock shows 15; without the loop it
  // would have ended and give 0. The length test keeps fmod from dividing by zero.
  if (loop && length > 0.0) return static_cast<float>(std::fmod(elapsed, length));
  if (elapsed >= length) return 0.0f;
  return static_cast<float>(elapsed);
}

}  // namespace engine
