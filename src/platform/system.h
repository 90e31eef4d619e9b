#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/service.h"

namespace engine {

// What the game asks of the system around it: the application's version and
// identifier, opening a web or mail address outside the game, and the wall
// clock. Headless an address is only logged ("open url <address>"); the
// desktop installs a backend that hands it to the system's browser or mail
// program, never to a shell.
//
// Settings: app.identifier (the application's store identifier,
// "com.cadreclash.game" by default).
class System : public Service {
 public:
  explicit System(World& world);

  // The application's version string, from the build.
  [[nodiscard]] std::string version() const;
  // The application's identifier at the app store.
  [[nodiscard]] std::string identifier() const;

  // Hands the address to the backend and says whether it went: "open url
  // <address>" when it did (headless, with no backend, the line is the whole
  // of it), "cannot open url <address>: <reason>" when the backend could not
  // open it. A caller that stores something for a link keeps it for one
  // that went.
  bool open_url(const std::string& address);
  // Opens an address outside the game; returns why it could not, or nothing.
  std::function<std::string(const std::string& address)> url_backend;

  // The local wall clock in whole seconds since the start of year 1 (the
  // proleptic Gregorian calendar): what cooldowns across runs are measured in.
  [[nodiscard]] std::int64_t wall_clock_seconds() const;
  // Tests replace the clock to step it by minutes and days without waiting.
  std::function<std::int64_t()> clock;

  // Seconds from the start of year 1 to the Unix epoch.
  static constexpr std::int64_t unix_epoch_seconds = 62135596800;
};

}  // namespace engine
