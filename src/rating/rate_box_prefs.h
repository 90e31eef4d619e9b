#pragma once

#include <string>

namespace game::QX {

// The preference keys under which the rating prompt keeps its counters and
// the player's answers across runs.
class Prefs {
 public:
  // Sessions counted since the last reset (integer, 0 when missing).
  static const std::string SESSION_COUNT;
  // Custom events counted (integer, 0 when missing).
  static const std::string EVENT_COUNT;
  // 1 once the player rated well enough to be sent to the store page.
  static const std::string RATED;
  // 1 while a "later" waits for its cooldown to be used up.
  static const std::string POSTPONED;
  // When the player last chose "later": whole seconds since year 1, as
  // decimal digits ("0" when missing).
  static const std::string POSTPONE_TIME;
  // 1 once the player chose "never".
  static const std::string OPTED_OUT;
  // The application version seen last; "-1" when none yet.
  static const std::string APP_VERSION;
};

}  // namespace game::QX
