#include "platform/frame_pace.h"

#include <bit>

namespace engine {

FrameTimer::FrameTimer(double frames_per_second)
    : period_(frames_per_second > 0.0 ? 1.0 / frames_per_second : 0.0) {}

double FrameTimer::wait_before_frame(double now) {
  if (period_ <= 0.0) return 0.0;
  if (!due_ || now > *due_ + period_) {
    due_ = now + period_;
    return 0.0;
  }
  const double wait = std::max(0.0, *due_ - now);
  *due_ += period_;
  return wait;
}

void VsyncJudge::frame_took(double seconds) {
  // Three frames in four coming fast leave room for a driver that queues a
  // frame or two ahead before it waits for the display.
  constexpr int fast_frames_for_no_vsync = 24;
  fast_frames_ = (fast_frames_ << 1U) | (seconds < refresh_period_ * 0.5 ? 1U : 0U);
  if (std::popcount(fast_frames_) >= fast_frames_for_no_vsync) held_ = false;
}

}  // namespace engine
