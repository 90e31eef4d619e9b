#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "platform/world.h"
#include "rating/rate_box.h"
#include "rating/rate_box_prefs.h"
#include "rating/rate_box_ui.h"
#include "scenes/start/rating_scene.h"
#include "support/loopback_server.h"
#include "support/test_world.h"

namespace rating_test {

using game::QX::Prefs;
using game::QX::RateBox;
using game::QX::RateBoxUI;

inline constexpr const char* probe_path = "/probe.html";
inline constexpr const char* store_base = "https://store.example";

// Runs of the game over one data folder, one after another, each with the
// rating prompt configured as the editor would, a wall clock the test steps,
// and a loopback server answering the connection check.
class PromptRuns : public ::testing::Test {
 protected:
  using Configure = std::function<void(RateBox&)>;

  PromptRuns() { server.route(probe_path, testing_support::LoopbackServer::text("ok")); }

  // Ends the previous run and starts a new one up to the prompt's start hook.
  engine::World& launch(const Configure& configure, const std::string& check_path = probe_path) {
    world.reset();
    engine::Settings settings = testing_support::headless_settings(dir.str());
    settings.set("net.check_url", server.url(check_path));
    settings.set("store.url", store_base);
    world = std::make_unique<engine::World>(settings);
    world->service<engine::System>().clock = [this] { return now; };
    game::add_rate_box_templates(*world);
    world->build([&] { configure(*world->create_object("RateBox").add_component<RateBox>()); });
    world->step();
    return *world;
  }

  // Steps until every connection check sent so far has been answered.
  void settle() {
    ASSERT_TRUE(testing_support::step_until(
        *world, [&] { return world->service<engine::Web>().pending() == 0; }));
    world->run_frames(2);
  }

  // Writes the store as an earlier run left it.
  void store(const std::function<void(engine::Preferences&)>& write) {
    world.reset();
    engine::World earlier(testing_support::headless_settings(dir.str()));
    write(earlier.prefs());
  }

  [[nodiscard]] int dialogs() const {
    return static_cast<int>(world->find_objects_of_type<RateBoxUI>().size());
  }
  [[nodiscard]] RateBoxUI& dialog() const { return *world->find_object_of_type<RateBoxUI>(); }
  [[nodiscard]] int int_pref(const std::string& key) const { return world->prefs().get_int(key); }
  [[nodiscard]] std::string string_pref(const std::string& key, const std::string& missing) const {
    return world->prefs().get_string(key, missing);
  }
  [[nodiscard]] std::string version() const { return world->service<engine::System>().version(); }

  testing_support::TempDir dir;
  testing_support::LoopbackServer server;
  std::unique_ptr<engine::World> world;
  // Some afternoon in 2026, in seconds since year 1.
  std::int64_t now = 63'900'000'000;
};

// A prompt that shows at once on every launch and needs no connection.
inline void ask_at_launch(RateBox& box) {
  box.displayOnLaunch = true;
  box.title = "Enjoying the game?";
  box.message = "Tap a star";
  box.rateButton = "Rate";
  box.postponeButton = "Later";
  box.optOutButton = "Never";
  box.minRatingToPublish = 4;
  box.postponeCooldownInMinutes = 60.0f;
}

inline constexpr double minute = 60.0;

}  // namespace rating_test
