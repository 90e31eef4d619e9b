#pragma once

#include <functional>

#include "platform/service.h"

namespace engine {

// Haptic feedback. Every pulse is counted so tests can see it; on the desktop
// a backend rumbles a connected game controller.
class Haptics : public Service {
 public:
  explicit Haptics(World& world) : Service(world) {}

  // One heavy-impact pulse. With `fallback_to_vibration` a device without
  // haptics vibrates plainly; with `rumble_controllers` a connected game
  // controller rumbles as well.
  void pulse_heavy(bool fallback_to_vibration, bool rumble_controllers);

  [[nodiscard]] int pulses() const { return pulses_; }

  // Installed by the desktop: strength 0..1 and a duration in milliseconds.
  std::function<void(float strength, int milliseconds, bool rumble_controllers)> backend;

 private:
  int pulses_ = 0;
};

}  // namespace engine
