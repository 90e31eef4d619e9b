#pragma once

#include <algorithm>

#include "platform/service.h"

namespace engine {

// How many steps of the world's clock the program runs for each frame it
// draws. The game raises it to play a stretch faster (the battle at x2):
// every step is a whole frame of the fixed clock, so a sped-up stretch is
// the same stretch in fewer drawn frames.
class FramePace : public Service {
 public:
  static constexpr int max_steps = 4;

  explicit FramePace(World& world) : Service(world) {}

  void set_steps_per_frame(int steps) { steps_ = std::clamp(steps, 1, max_steps); }
  [[nodiscard]] int steps_per_frame() const { return steps_; }

 private:
  int steps_ = 1;
};

}  // namespace engine
