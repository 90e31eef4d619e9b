/*
 * Runs an effect's clock from play() until its duration ends, then wraps it or stops and, if
 * asked, destroys the object. Updates pause while stopped, so play() has to resume them.
 */
#include "platform/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace engine {

ParticleEffect::ParticleEffect() = default;
ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::awake() {
  if (play_on_awake) play();
}

void ParticleEffect::play() {
  playing_ = true;
  time_ = 0.0f;
  resume_updates();
}

void ParticleEffect::stop() { playing_ = false; }

void ParticleEffect::update() {
  if (!playing_) {
    // Still until played again.
    pause_updates();
    return;
  }
  const float length = std::max(duration, 0.0f);
  time_ += std::max(world().delta_time(), 0.0f);
  if (time_ < length) return;
  if (loop && length > 0.0f) {
    // Keeps the overshoot: with length 2, a clock of 2.25 becomes 0.25.
    time_ = std::fmod(time_, length);
    return;
  }
  time_ = length;
  playing_ = false;
  if (destroy_when_done) world().destroy(&object());
}

}  // namespace engine
