#include "platform/haptics.h"

namespace engine {

void Haptics::pulse_heavy(bool fallback_to_vibration, bool rumble_controllers) {
  ++pulses_;
  // A heavy impact: a strong, short pulse. Headless there is nothing to shake.
  if (backend) backend(fallback_to_vibration ? 1.0f : 0.8f, 60, rumble_controllers);
}

}  // namespace engine
