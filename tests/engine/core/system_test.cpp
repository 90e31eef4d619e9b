/*
 * Checks the services a game asks of its platform: opening addresses, the wall clock, the version
 * and identifier, and the addresses derived from settings. Opening goes through a replaceable
 * backend whose returned string is the failure reason, empty for success; with no backend the
 * address is just logged. The clock can be replaced in the same way, which lets a test demand an
 * exact time.
 */
#include "platform/system.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

TEST(System, OpensAnAddressByLoggingItHeadless) {
  engine::World world;
  engine::clear_log();
  std::string handed;
  auto& system = world.service<engine::System>();
  // No backend is set yet, so logging the address is all that happens and it counts as success.
  EXPECT_TRUE(system.open_url("mailto:team@example.org?subject=Hi%20there"));
  system.url_backend = [&handed](const std::string& address) {
    handed = address;
    return std::string();
  };
  EXPECT_TRUE(system.open_url("http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game"));
  EXPECT_EQ(engine::log_count("open url mailto:team@example.org?subject=Hi%20there"), 1);
  EXPECT_EQ(handed, "http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game");
  EXPECT_EQ(
      engine::log_count("open url http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game"),
      1);
}

// A link with nothing to open it is a failure with its reason, never an
// "open url" line; an address carrying a server's identifier cannot split
// the line.
TEST(System, AnAddressTheBackendCannotOpenIsAFailureThatSaysWhy) {
  engine::World world;
  auto& system = world.service<engine::System>();
  system.url_backend = [](const std::string&) { return std::string("no xdg-open on the PATH"); };
  const struct {
    const char* address;
    const char* line;
  } rows[] = {
      {"http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game",
       "cannot open url http://127.0.0.1:8080/store/apps/details?id=com.cadreclash.game: no "
       "xdg-open on the PATH"},
      {"http://127.0.0.1:8080/store/apps/details?id=x\nSuccess",
       "cannot open url http://127.0.0.1:8080/store/apps/details?id=x\\nSuccess: no xdg-open on "
       "the PATH"},
  };
  for (const auto& row : rows) {
    engine::clear_log();
    EXPECT_FALSE(system.open_url(row.address)) << row.address;
    // Comparing the whole log shows that the failure left one line and no "open url" line beside
    // it.
    EXPECT_EQ(engine::log_lines(), std::vector<std::string>{row.line});
  }
  // Clearing the backend brings back the log-only path, which must escape the newline as well.
  system.url_backend = nullptr;
  engine::clear_log();
  EXPECT_TRUE(system.open_url("http://127.0.0.1:8080/?id=x\nSuccess"));
  EXPECT_EQ(engine::log_lines(),
            std::vector<std::string>{"open url http://127.0.0.1:8080/?id=x\\nSuccess"});
}

TEST(System, WallClockCountsLocalSecondsSinceYearOne) {
  engine::World world;
  auto& system = world.service<engine::System>();
  // Local time is UTC shifted by at most 14 hours.
  const auto unix_now = static_cast<std::int64_t>(std::time(nullptr));
  const std::int64_t seconds = system.wall_clock_seconds();
  // The tolerance is the largest shift, 14 hours, plus 5 seconds for the time between the two
  // clock readings.
  EXPECT_NEAR(static_cast<double>(seconds - engine::System::unix_epoch_seconds),
              static_cast<double>(unix_now), 14.0 * 3600 + 5);
  // The value is too large for 32 bits, so it also shows that the seconds stay 64-bit throughout.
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
  // The base ends in a slash and the path begins with one; the result must hold a single slash
  // between them.
  settings.set("remote.base_url", "http://127.0.0.1:40123/");
  EXPECT_EQ(settings.address("remote.config_url", "/config.json"),
            "http://127.0.0.1:40123/config.json");
  // An address set to empty text still counts as set: it stays empty and does not fall back to the
  // base.
  settings.set("remote.config_url", "");
  EXPECT_EQ(settings.address("remote.config_url", "/config.json"), "");
}

}  // namespace
