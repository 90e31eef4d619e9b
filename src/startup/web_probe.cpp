/*
 * Fetches the start of a page synchronously and turns the answer into a fixed-length string or an
 * empty one.
 */
#include "startup/web_probe.h"

#include <cmath>

#include "platform/web.h"
#include "platform/world.h"

namespace game {

namespace {
constexpr double default_probe_timeout_seconds = 2.0;
}  // namespace

std::string get_html_from_uri(engine::World& world, const std::string& resource) {
  double timeout =
      world.settings().get_number("net.probe_timeout_seconds", default_probe_timeout_seconds);
  // A setting of zero, below zero, NaN or infinity falls back to the default, so the wait stays
  // finite and positive.
  if (!std::isfinite(timeout) || timeout <= 0.0) timeout = default_probe_timeout_seconds;
  const engine::BlockingResponse response =
      world.service<engine::Web>().fetch_blocking(resource, timeout, probe_characters);
  if (!response.ok || response.status < 200 || response.status >= 299) return {};
  std::string result = response.body.substr(0, probe_characters);
  result.resize(probe_characters, '\0');
  return result;
}

}  // namespace game
