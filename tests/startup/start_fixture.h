#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/log.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "startup/data_loader.h"
#include "support/loopback_server.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace startup_tests {

using namespace std::chrono_literals;
using testing_support::LoopbackServer;

// A run of the game whose content server is a loopback server of the test:
// the probe page and the configuration are routes on it. Web time-outs are
// short so failures come quickly.
class StartWorld {
 public:
  // `adjust` may change the settings before the world is made.
  explicit StartWorld(const std::string& base_url,
                      const std::function<void(engine::Settings&)>& adjust = {}) {
    auto settings = testing_support::headless_settings(dir.str());
    settings.set("remote.base_url", base_url);
    settings.set("net.probe_timeout_seconds", "1");
    settings.set("web.timeout_seconds", "1");
    settings.set("web.connect_timeout_seconds", "1");
    settings.set("web.max_bytes", "4000");
    if (adjust) adjust(settings);
    world = std::make_unique<engine::World>(settings);
    game::register_scenes(*world);
    // The flag lives for a run of the application; every test is a new run.
    game::DataLoader::alreadyloaded = false;
    engine::clear_log();
  }

  // The first screen's ready state: Loading1 up, Loading gone.
  [[nodiscard]] bool ready() const {
    return testing_support::shown(*world, "Loading1") && !testing_support::shown(*world, "Loading");
  }
  // The limits only catch a hang: they are far above any time-out of the
  // run, so a loaded machine cannot make them fail.
  bool step_until_ready(std::chrono::milliseconds limit = 20s) {
    return testing_support::step_until(
        *world, [this] { return ready(); }, limit);
  }
  bool step_until_scene(int index, std::chrono::milliseconds limit = 20s) {
    return testing_support::step_until(
        *world, [&] { return world->active_scene_index() == index; }, limit);
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

// The shipped probe page and a configuration on a loopback server.
inline void serve(LoopbackServer& server, const std::string& config) {
  server.route("/probe.html", LoopbackServer::text("<html>up</html>", 200, "text/html"));
  server.route("/config.json", LoopbackServer::text(config, 200, "application/json"));
}

}  // namespace startup_tests
