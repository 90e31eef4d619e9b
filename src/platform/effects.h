#pragma once

#include "platform/object.h"

namespace engine {

// How the renderer draws an effect: a burst of sparks (hits, merges), the
// grey burst of a fallen unit, or confetti raining over the field.
enum class EffectKind { Sparks, Death, Confetti };

// A visual effect (hit sparks, a death burst) that plays for `duration`
// seconds; the renderer draws it from its time. It advances in its own
// per-frame hook, so a hidden effect pauses.
class ParticleEffect : public Component {
 public:
  ParticleEffect();
  ~ParticleEffect() override;

  float duration = 1.0f;  // seconds
  EffectKind kind = EffectKind::Sparks;
  bool loop = false;
  // Starts playing when the object is created or first shown.
  bool play_on_awake = true;
  // Hit-effect copies: the object removes itself once the effect has played.
  bool destroy_when_done = false;

  void awake() override;
  void update() override;

  // Plays from the start, also when already playing.
  void play();
  void stop();
  [[nodiscard]] bool is_playing() const { return playing_; }
  // Seconds since play(); within [0, duration].
  [[nodiscard]] float time() const { return time_; }

 private:
  bool playing_ = false;
  float time_ = 0.0f;
};

}  // namespace engine
