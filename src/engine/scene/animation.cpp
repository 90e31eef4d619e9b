/*
 * Plays named clips on scene objects. A walk over the registered animators moves each active one's
 * clock, sends the operations of the events that the step crossed, then sets the scales of objects
 * below it from the clip's keys at the new time. A sent operation may call back into the same
 * animator, so the code that sends them checks an object lifeline and a play counter before it
 * writes its own results. An animator joins the walk when it is awakened and leaves it when
 * destroyed.
 */
#include "platform/animation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

Animator::Animator() = default;

Animator::~Animator() {
  if (system_ != nullptr) system_->remove(this);
}

void Animator::awake() {
  if (system_ != nullptr) return;
  system_ = &world().service<AnimationSystem>();
  system_->add(this);
}

const AnimationClip* Animator::current_clip() const {
  // The found index holds for as long as the change count of states stays the same. A failed
  // search is kept too, as an index equal to the size, so a missing state is not searched for on
  // every call.
  if (looked_up_at_ != states.changes()) {
    looked_up_at_ = states.changes();
    clip_index_ = states.size();
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i].state == current_) {
        clip_index_ = i;
        break;
      }
    }
  }
  return clip_index_ < states.size() ? &states[clip_index_] : nullptr;
}

bool Animator::has_state(const std::string& state) const {
  return std::any_of(states.begin(), states.end(),
                     [&](const AnimationClip& c) { return c.state == state; });
}

void Animator::play(const std::string& state) {
  if (!has_state(state)) {
    // An unknown state leaves the current clip running, and the set lets each missing name be
    // logged once per animator.
    if (reported_.insert("state:" + state).second) {
      log("no animation state named " + state + " on " + object().name);
    }
    return;
  }
  current_ = state;
  looked_up_at_ = not_looked_up;
  time_ = 0.0f;
  cycles_ = 0;
  // Makes the next advance include events at exactly time 0. The counter below lets an event loop
  // already under way notice a restart, even of the same state.
  fresh_ = true;
  ++plays_;
}

float Animator::normalized_time() const {
  const AnimationClip* clip = current_clip();
  if (clip == nullptr) return 0.0f;
  // The negated test also catches a NaN length. A clip without length counts as finished, unless
  // it loops.
  if (!(clip->length > 0.0f)) return clip->loop ? 0.0f : 1.0f;
  return std::clamp(time_ / clip->length, 0.0f, 1.0f);
}

void Animator::fire_events_between(const AnimationClip& clip, float from, float to,
                                   bool include_from) {
  const float length = std::max(clip.length, 0.0f);
  // Copies: an operation may change the states or play another one.
  std::vector<std::pair<float, std::string>> due;
  for (const auto& event : clip.events) {
    // An event placed past the end is pulled back to it: time 1.2 in a clip of length 1 fires at
    // 1.
    const float t = std::clamp(event.time, 0.0f, length);
    // The start is left out and the end taken in, so steps that share a boundary fire its event
    // once: stepping 0.4 to 0.5 to 0.6, an event at 0.5 belongs to the first step.
    if ((t > from || (include_from && t == from)) && t <= to) due.emplace_back(t, event.operation);
  }
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::shared_ptr<Lifeline> life = object().lifeline();
  const std::uint64_t generation = plays_;
  for (const auto& [time, operation] : due) {
    if (!object().send(operation) && reported_.insert("event:" + operation).second) {
      log("no receiver for animation event " + operation + " on " + object().name);
    }
    // The lifeline is tested first, because plays_ is a member and may be read only while the
    // object still exists. A new play drops the remaining events of the old clip.
    if (life->object == nullptr || plays_ != generation) return;
  }
}

void Animator::advance(float dt) {
  advance_clip(dt);
  pose_scale_tracks();
}

namespace {
SceneObject* descendant(SceneObject& root, const std::string& path) {
  SceneObject* at = &root;
  std::size_t from = 0;
  while (at != nullptr && from < path.size()) {
    // Without a further slash, npos is cut to the path's size, which ends the loop after this
    // name. An empty path yields the root itself.
    const std::size_t slash = std::min(path.find('/', from), path.size());
    at = at->find_child(std::string_view(path).substr(from, slash - from));
    from = slash + 1;
  }
  return at;
}

// Needs at least one key, with times in ascending order. Times outside the keys take the nearest
// end's scale; between keys at 1 and 3, time 1.5 mixes in a quarter of the second.
glm::vec3 scale_at(const std::vector<ScaleKey>& keys, float t) {
  if (t <= keys.front().time) return keys.front().scale;
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const ScaleKey& a = keys[i - 1];
    const ScaleKey& b = keys[i];
    if (t > b.time) continue;
    const float span = b.time - a.time;
    return span > 0.0f ? glm::mix(a.scale, b.scale, (t - a.time) / span) : b.scale;
  }
  return keys.back().scale;
}
}  // namespace

void Animator::pose_scale_tracks() {
  const AnimationClip* clip = current_clip();
  if (clip == nullptr || object().destroy_pending()) return;
  for (const ScaleTrack& track : clip->scale_tracks) {
    if (track.keys.empty()) continue;
    SceneObject* target = descendant(object(), track.path);
    if (target == nullptr) {
      if (reported_.insert("track:" + track.path).second) {
        log("no object " + track.path + " under " + object().name + " for a scale track");
      }
      continue;
    }
    target->set_local_scale(scale_at(track.keys, time_));
  }
}

void Animator::advance_clip(float dt) {
  if (!(dt > 0.0f)) dt = 0.0f;
  const AnimationClip* clip = current_clip();
  if (clip == nullptr) return;
  const std::shared_ptr<Lifeline> life = object().lifeline();
  const std::uint64_t generation = plays_;
  auto interrupted = [&] { return life->object == nullptr || plays_ != generation; };
  // Looks the clip up again after events ran: they may have changed the states.
  auto refetch = [&] {
    clip = current_clip();
    return clip != nullptr;
  };

  const bool include_from = fresh_;
  fresh_ = false;

  if (!(clip->length > 0.0f)) {
    if (include_from) fire_events_between(*clip, 0.0f, 0.0f, true);
    // If an event started another clip, play() has already set the clock, and writing here would
    // overwrite it.
    if (!interrupted()) time_ = 0.0f;
    return;
  }

  if (!clip->loop) {
    // Once the end is reached, from and to are equal on later steps, so the last event does not
    // fire again.
    const float to = std::min(time_ + dt, clip->length);
    fire_events_between(*clip, time_, to, include_from);
    if (!interrupted()) time_ = to;
    return;
  }

  float t = time_;
  float remaining = dt;
  bool from_inclusive = include_from;
  int cycles_fired = 0;
  // With length 1, clock 0.75 and a step of 1.5, the first pass fires up to 1 and leaves 1.25, the
  // second fires a whole cycle and leaves 0.25. The clock ends at 0.25 with two cycles counted.
  while (remaining >= clip->length - t) {
    fire_events_between(*clip, t, clip->length, from_inclusive);
    if (interrupted() || !refetch()) return;
    remaining -= clip->length - t;
    t = 0.0f;
    // The start of the next cycle is reached now: its events at 0 are due.
    from_inclusive = true;
    ++cycles_;
    if (++cycles_fired >= max_cycles_per_advance) {
      // A huge step: skip the rest of the whole cycles without their events.
      const float skipped = std::floor(remaining / clip->length);
      // The cap keeps the float within the range of int, where the cast would otherwise be
      // undefined.
      cycles_ += static_cast<int>(std::min(skipped, 1.0e9f));
      remaining = std::max(remaining - skipped * clip->length, 0.0f);
      if (remaining >= clip->length) remaining = 0.0f;
      break;
    }
  }
  fire_events_between(*clip, t, t + remaining, from_inclusive);
  if (!interrupted()) time_ = t + remaining;
}

void AnimationSystem::add(Animator* animator) { animators_.push_back(animator); }

void AnimationSystem::remove(Animator* animator) {
  auto found = std::find(animators_.begin(), animators_.end(), animator);
  if (found == animators_.end()) return;
  // Erasing during the walk would shift later animators under its index and skip one, so the slot
  // is emptied and swept out afterwards.
  if (walking_) {
    *found = nullptr;
  } else {
    animators_.erase(found);
  }
}

std::size_t AnimationSystem::animator_count() const {
  return static_cast<std::size_t>(
      std::count_if(animators_.begin(), animators_.end(), [](auto* a) { return a != nullptr; }));
}

void AnimationSystem::on_advance(float dt) {
  walking_ = true;
  // Controllers woken by an event start advancing next frame.
  const std::size_t count = animators_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Animator* animator = animators_[i];
    if (animator == nullptr) continue;
    const SceneObject& object = animator->object();
    if (object.destroy_pending() || !object.active_in_hierarchy()) continue;
    animator->advance(dt);
  }
  walking_ = false;
  std::erase(animators_, nullptr);
}

}  // namespace engine
