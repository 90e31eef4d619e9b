/*
 * Drives a fill bar from elapsed frame time alone, easing both halves of the cycle.
 */
#include "startup/loading_bar.h"

#include <cmath>

#include "platform/world.h"

namespace game {

namespace {
float ease(float t) { return t * t * (3.0f - 2.0f * t); }
}  // namespace

void LoadingBar::update() {
  engine::UiImage* image = bar.get();
  if (image == nullptr || cycle_seconds <= 0.0f) return;
  elapsed_ = std::fmod(elapsed_ + world().delta_time(), cycle_seconds);
  // Runs from 0 up to 2: with a 1.6 s cycle, 0.4 s gives 0.5, which eases to a half-filled bar.
  const float phase = 2.0f * elapsed_ / cycle_seconds;
  if (phase < 1.0f) {
    image->fill_origin = engine::FillOrigin::Left;
    image->fill_amount = ease(phase);
  } else {
    image->fill_origin = engine::FillOrigin::Right;
    image->fill_amount = 1.0f - ease(phase - 1.0f);
  }
}

}  // namespace game
