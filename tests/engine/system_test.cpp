/*
 * Checks the platform services a world hands out, along with the settings that feed them. The
 * tests build their own world or settings, put in a replacement such as a backend, a clock or a
 * setting, and check that the answer follows it.
 */
#include "platform/system.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

TEST(System, OpensAnAddressByLoggingItHeadless) {
  engine::World world;
  engine::clear_log();
  std::string handed;
  auto& system = world.service<engine::System>();
  system.open_url("mailto:team@example.org?subject=Hi%20there");
  // Set after the first call, so the mailto address shows up in the log and the second one reaches
  // the backend.
  system.url_backend = [&handed](const std::string& address) { handed = address; };
  system.open_url("http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game");
  EXPECT_EQ(engine::log_count("open url mailto:team@example.org?subject=Hi%20there"), 1);
  EXPECT_EQ(handed, "http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game");
}

TEST(System, WallClockCountsLocalSecondsSinceYearOne) {
  engine::World world;
  auto& system = world.service<engine::System>();
  // Local time is UTC shifted by at most 14 hours.
  const auto unix_now = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t seconds = system.wall_clock_seconds();
  // The tolerance is 14 hours, or 50,400 s, plus 5 s for time passing between the two clock
  // readings.
  EXPECT_NEAR(static_cast<double>(seconds - engine::System::unix_epoch_seconds),
              static_cast<double>(unix_now), 14.0 * 3600 + 5);
  system.clock = [] { return std::int64_t{63'900'000'000}; };
  EXPECT_EQ(system.wall_clock_seconds(), 63'900'000'000);
}

TEST(System, KnowsItsVersionAndIdentifier) {
  engine::Settings settings;
  settings.set("app.identifier", "org.example.other");
  engine::World world(settings);
  EXPECT_FALSE(world.service<engine::System>().version().empty());
  EXPECT_EQ(world.service<engine::System>().identifier(), "org.example.other");
}

}  // namespace

namespace {

TEST(Settings, AddressesFollowTheContentServerUnlessGivenOneByOne) {
  engine::Settings settings;
  EXPECT_EQ(settings.address("remote.config_url", "/config.json"),
            "http://127.0.0.1:8765/config.json");
  // The base ends in a slash and the path starts with one, yet the joined address has a single
  // slash there.
  settings.set("remote.base_url", "http://127.0.0.1:40123/");
  EXPECT_EQ(settings.address("remote.config_url", "/config.json"),
            "http://127.0.0.1:40123/config.json");
  // A value set under the address's own key wins over the base plus path.
  settings.set("remote.config_url", "");
  EXPECT_EQ(settings.address("remote.config_url", "/config.json"), "");
}

}  // namespace
