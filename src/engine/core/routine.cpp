/*
 * Records in a suspended routine's promise what it waits for (an earliest time, an earliest frame
 * and perhaps a condition), which World::resume_routines tests before it resumes the routine.
 */
#include "platform/routine.h"

#include <exception>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

void Routine::promise_type::unhandled_exception() noexcept {
  // Game code throws nothing; an escaped exception is a fault worth stopping for.
  log("a timed routine ended with an exception");
  std::terminate();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.resume_at = p.world->time() + static_cast<double>(seconds);
  // Even a wait of zero seconds lasts until the next frame.
  p.resume_frame = p.world->frame_count() + 1;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.resume_at = 0.0;
  p.resume_frame = p.world->frame_count() + 1;
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
  auto& p = h.promise();
  p.resume_at = 0.0;
  p.resume_frame = p.world->frame_count() + 1;
  // Polled once a frame from then on, until it returns true.
  p.ready = std::move(condition);
}

}  // namespace engine
