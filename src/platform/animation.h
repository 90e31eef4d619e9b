#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

class AnimationSystem;

// A moment of a clip that calls the unit's public operation of that name
// (attack sounds and arrow releases are timed this way).
struct AnimationEvent {
  float time = 0.0f;  // seconds into the clip
  std::string operation;
};

// A scale curve of a clip: the local scale of the controller's object or of
// one of its descendants, named by a path of child names joined by '/' (empty
// for the object itself). Linear between keys, held before the first key and
// after the last (a dialog popping up or shrinking away).
struct ScaleKey {
  float time = 0.0f;  // seconds into the clip
  glm::vec3 scale{1.0f};
};
struct ScaleTrack {
  std::string path;
  std::vector<ScaleKey> keys;  // in rising time
};

// One state of an animation controller.
struct AnimationClip {
  std::string state;
  float length = 1.0f;  // seconds
  bool loop = false;
  std::vector<AnimationEvent> events;
  std::vector<ScaleTrack> scale_tracks;
};

// The states of a controller. Every change to the list is counted, so the
// controller looks its current state's clip up by name only after one.
class AnimationStates {
 public:
  AnimationStates() = default;
  AnimationStates& operator=(std::vector<AnimationClip> clips) {
    clips_ = std::move(clips);
    ++changes_;
    return *this;
  }
  AnimationStates& operator=(std::initializer_list<AnimationClip> clips) {
    return *this = std::vector<AnimationClip>(clips);
  }
  void push_back(AnimationClip clip) {
    clips_.push_back(std::move(clip));
    ++changes_;
  }
  // Any other change, counted as one.
  [[nodiscard]] std::vector<AnimationClip>& edit() {
    ++changes_;
    return clips_;
  }

  [[nodiscard]] const std::vector<AnimationClip>& clips() const { return clips_; }
  [[nodiscard]] auto begin() const { return clips_.begin(); }
  [[nodiscard]] auto end() const { return clips_.end(); }
  [[nodiscard]] std::size_t size() const { return clips_.size(); }
  [[nodiscard]] bool empty() const { return clips_.empty(); }
  [[nodiscard]] const AnimationClip& front() const { return clips_.front(); }
  [[nodiscard]] const AnimationClip& operator[](std::size_t i) const { return clips_[i]; }
  [[nodiscard]] std::uint64_t changes() const { return changes_; }

 private:
  std::vector<AnimationClip> clips_;
  std::uint64_t changes_ = 0;
};

// The animation controller of a unit. The renderer poses the unit from the
// current state and its normalised time.
//
// Events: an event at time t fires when the clip time goes from before t to t
// or past it during one advance, once per loop cycle, in time order. Right
// after play() the clip stands at 0 and an event at 0 fires on the first
// advance. Event times outside [0, length] are clamped into the clip. When an
// advance spans several cycles of a looping clip, each cycle's events fire,
// for at most max_cycles_per_advance cycles. A clip of length 0 fires its
// events once after play(). When an event plays another state, the rest of
// that advance is dropped and the new clip starts from 0 on the next one.
class Animator : public Component {
 public:
  static constexpr int max_cycles_per_advance = 16;

  Animator();
  ~Animator() override;

  // Filled by the scene assembly.
  AnimationStates states;

  void awake() override;

  // Plays a state from the start of its clip, also when it already plays. An
  // unknown state is logged once per name and the current state keeps playing.
  void play(const std::string& state);

  [[nodiscard]] const std::string& current_state() const { return current_; }
  // The clip of the current state, or null when the controller has none.
  [[nodiscard]] const AnimationClip* current_clip() const;
  [[nodiscard]] bool has_state(const std::string& state) const;
  // Seconds into the current cycle: wraps for a looping clip, holds at the
  // length for a clip that has ended.
  [[nodiscard]] float state_time() const { return time_; }
  // 0..1 through the current clip.
  [[nodiscard]] float normalized_time() const;
  // Full cycles a looping clip has completed since it was played.
  [[nodiscard]] int completed_cycles() const { return cycles_; }

  // Called by the AnimationSystem at frame step 6: moves the clip on, fires
  // its events and poses its scale tracks.
  void advance(float dt);

 private:
  void advance_clip(float dt);
  void pose_scale_tracks();
  void fire_events_between(const AnimationClip& clip, float from, float to, bool include_from);

  std::string current_ = "idle";
  // Where the current state's clip was found, and the states' change count
  // then, so that a frame's advance compares no names.
  static constexpr std::uint64_t not_looked_up = ~std::uint64_t{0};
  mutable std::size_t clip_index_ = 0;
  mutable std::uint64_t looked_up_at_ = not_looked_up;
  float time_ = 0.0f;
  int cycles_ = 0;
  bool fresh_ = true;  // nothing of the clip has been advanced since play()
  std::uint64_t plays_ = 0;
  std::set<std::string> reported_;
  AnimationSystem* system_ = nullptr;
};

// Advances every controller on an active object, in creation order.
class AnimationSystem : public Service {
 public:
  explicit AnimationSystem(World& world) : Service(world) {}

  void on_advance(float dt) override;
  [[nodiscard]] int advance_order() const override { return 10; }

  [[nodiscard]] std::size_t animator_count() const;

 private:
  friend class Animator;
  void add(Animator* animator);
  void remove(Animator* animator);

  std::vector<Animator*> animators_;  // creation order; null once removed
  bool walking_ = false;
};

}  // namespace engine
