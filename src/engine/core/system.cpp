#include "platform/system.h"

#include <chrono>
#include <ctime>

#include "platform/log.h"
#include "platform/world.h"

#ifndef CADRE_VERSION
#define CADRE_VERSION "0.0.0"
#endif

namespace engine {

namespace {
// The local clock: the offset of the local time zone from UTC, now.
std::int64_t local_offset_seconds(std::time_t now) {
  std::tm local{};
  std::tm utc{};
  localtime_r(&now, &local);
  gmtime_r(&now, &utc);
  utc.tm_isdst = local.tm_isdst;
  return static_cast<std::int64_t>(std::difftime(std::mktime(&local), std::mktime(&utc)));
}
}  // namespace

System::System(World& world) : Service(world) {}

std::string System::version() const { return CADRE_VERSION; }

std::string System::identifier() const {
  return world().settings().get("app.identifier", "com.cadreclash.game");
}

bool System::open_url(const std::string& address) {
  // An address can carry a server's identifier, so it is logged escaped.
  if (url_backend) {
    if (const std::string reason = url_backend(address); !reason.empty()) {
      log("cannot open url " + log_text(address) + ": " + log_text(reason));
      return false;
    }
  }
  log("open url " + log_text(address));
  return true;
}

std::int64_t System::wall_clock_seconds() const {
  if (clock) return clock();
  const std::time_t now = std::time(nullptr);
  return unix_epoch_seconds + static_cast<std::int64_t>(now) + local_offset_seconds(now);
}

}  // namespace engine
