#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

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

// Keeps drawn frames from coming faster than `frames_per_second` where the
// display does not hold them back. Each frame is due one period after the one
// before, so the rate holds on average; a frame late by more than a period
// starts the count afresh rather than hurrying the next ones to catch up.
// Times are seconds on any steady clock.
class FrameTimer {
 public:
  // 0 or less: no pace, every frame may begin at once.
  explicit FrameTimer(double frames_per_second);

  // How long to wait, at `now`, before the next frame begins; that frame
  // is then counted as begun.
  [[nodiscard]] double wait_before_frame(double now);
  [[nodiscard]] double period() const { return period_; }

 private:
  double period_;
  std::optional<double> due_;
};

// Whether the display holds frames to its refresh (v-sync), judged from the
// time between frames: where it does, hardly a frame follows the one before
// in under half a refresh. Judged over the last 32 frames; once frames come
// that fast it stays judged so (the game's own pace then sets the times).
class VsyncJudge {
 public:
  explicit VsyncJudge(double refresh_period) : refresh_period_(refresh_period) {}

  void frame_took(double seconds);
  [[nodiscard]] bool held() const { return held_; }

 private:
  double refresh_period_;
  std::uint32_t fast_frames_ = 0;  // one bit a frame, the latest lowest
  bool held_ = true;
};

}  // namespace engine
