// The start-up and the cross-promotion feed over HTTPS, against the content
// server with certificates from an authority made for the test.

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/web.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "startup/data_loader.h"
#include "support/loopback_server.h"
#include "support/remote_server.h"
#include "support/test_authority.h"
#include "support/test_world.h"

namespace {

using testing_support::RemoteServerProcess;
using testing_support::TestAuthority;

// The extra arguments that start a content server with this certificate. The key comes from the
// authority's own lookup for the same certificate, so the two cannot be mismatched.
std::vector<std::string> tls_args(const std::string& cert) {
  return {"--cert", cert, "--key", TestAuthority::key_for(cert)};
}

// Collects the log lines that begin with the text. rfind with position 0 can match only at index
// 0, so a line holding the text further along is left out.
std::vector<std::string> lines_starting(const std::string& start) {
  std::vector<std::string> found;
  for (const std::string& line : engine::log_lines()) {
    if (line.rfind(start, 0) == 0) found.push_back(line);
  }
  return found;
}

// Each test gets a fresh temporary folder holding both the authority's files and the game's data,
// so no certificate or stored setting carries over from one test to the next.
class SecureContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once and the test body is not run, so the null authority is
    // never used.
    if (!TestAuthority::available()) {
      GTEST_SKIP() << "openssl is not installed (Debian package openssl): no test authority";
    }
    authority = std::make_unique<TestAuthority>(dir.path() / "authority");
    ASSERT_TRUE(authority->problem().empty()) << authority->problem();
    // The tests count exact log lines, so lines left by an earlier test in this process must go
    // first.
    engine::clear_log();
  }

  // Each call names the same data folder, so games started one after another in a test share one
  // store. With trust_authority false the authority's file is not set, and even its good
  // certificate has an unknown issuer.
  engine::Settings settings(const std::string& base, bool trust_authority = true) {
    engine::Settings s = testing_support::headless_settings((dir.path() / "data").string());
    s.set("remote.base_url", base);
    if (trust_authority) s.set("web.ca_file", authority->ca_file());
    s.set("rating.display_on_launch", "false");
    return s;
  }

  // A program's first start: the splash probes the connection and, when it
  // answers, loads the configuration.
  std::unique_ptr<engine::World> start_game(const engine::Settings& s) {
    // The flag is static and outlives a world. Without the reset, a second start in the same
    // process would begin with whatever the first one left there.
    game::DataLoader::alreadyloaded = false;
    auto world = std::make_unique<engine::World>(s);
    game::register_scenes(*world);
    world->load_scene(game::splash_scene_name);
    return world;
  }

  // Declared before the authority, so it is destroyed after it: members go in reverse order, and
  // the authority's files lie inside this folder.
  testing_support::TempDir dir;
  std::unique_ptr<TestAuthority> authority;
};

TEST_F(SecureContent, ACertificateOfTheTrustedAuthorityLoadsTheConfigurationAndTheFeed) {
  RemoteServerProcess server(CADRE_SOURCE_DIR "/assets/remote", tls_args(authority->good_cert()));
  ASSERT_GT(server.port(), 0);
  // Over plain HTTP the rest would prove nothing about certificates.
  ASSERT_EQ(server.url().rfind("https://", 0), 0u);
  auto world = start_game(settings(server.url()));
  ASSERT_TRUE(testing_support::step_until(*world, [&] {
    return world->active_scene_index() == game::level_scene_index;
  })) << "the splash did not open the level";
  EXPECT_EQ(engine::log_count("Success"), 1);
  EXPECT_EQ(world->prefs().get_string("version"), "1.0");
  EXPECT_TRUE(lines_starting("certificate refused").empty());
  const auto feed = world->service<engine::Web>().fetch_blocking(server.url("/moregame.json"));
  EXPECT_TRUE(feed.ok) << feed.error;
  EXPECT_NE(feed.body.find("Tessarium"), std::string::npos);
}

// Each bad certificate: one line naming the reason, and the offline path
// (the configuration is never fetched).
TEST_F(SecureContent, ARefusedCertificateGivesTheOfflinePathAndOneLineWithTheReason) {
  struct Case {
    const char* name;
    std::string cert;
    bool trust_authority;
    const char* reason;
  };
  // The last row serves the good certificate and changes only the client's trust; the first three
  // trust the authority and vary the certificate.
  const Case cases[] = {
      {"self-signed", authority->self_signed_cert(), true, "self-signed certificate"},
      {"expired", authority->expired_cert(), true, "certificate has expired"},
      {"another host's", authority->other_host_cert(), true,
       "no alternative certificate subject name matches target host name '127.0.0.1'"},
      {"an unknown authority's", authority->good_cert(), false,
       "unable to get local issuer certificate"},
  };
  for (const Case& c : cases) {
    RemoteServerProcess server(CADRE_SOURCE_DIR "/assets/remote", tls_args(c.cert));
    ASSERT_GT(server.port(), 0) << c.name;
    // Each case expects exactly one line, so the lines of the case before must not be counted.
    engine::clear_log();
    auto world = start_game(settings(server.url(), c.trust_authority));
    world->run_frames(2);
    EXPECT_EQ(engine::log_count("no internet "), 1) << c.name;
    const auto refused = lines_starting("certificate refused: GET " + server.url("/probe.html"));
    // Stops here on an empty list, since refused[0] is read next.
    ASSERT_EQ(refused.size(), 1u) << c.name;
    EXPECT_NE(refused[0].find(c.reason), std::string::npos) << c.name << ": " << refused[0];
    // The cases share a data folder, so a configuration stored by one of them would show here in
    // the later ones too.
    EXPECT_NE(world->prefs().get_string("version"), "1.0") << c.name;
    const auto served = server.log_once("", std::chrono::milliseconds(0));
    EXPECT_TRUE(std::none_of(served.begin(), served.end(), [](const std::string& line) {
      return line.find("/config.json") != std::string::npos;
    })) << c.name;
  }
}

TEST_F(SecureContent, ARedirectFromHttpsIsFollowedOnlyToHttps) {
  RemoteServerProcess plain;
  RemoteServerProcess secure(CADRE_SOURCE_DIR "/assets/remote", tls_args(authority->good_cert()));
  ASSERT_GT(plain.port(), 0);
  ASSERT_GT(secure.port(), 0);
  // The redirecting server has a good certificate, so the first request is accepted and only the
  // redirect's target decides the outcome.
  httplib::SSLServer redirector(authority->good_cert().c_str(),
                                TestAuthority::key_for(authority->good_cert()).c_str());
  ASSERT_TRUE(redirector.is_valid());
  redirector.Get("/to-http", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(plain.url("/config.json"));
  });
  redirector.Get("/to-https", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(secure.url("/config.json"));
  });
  // Binding before the thread starts makes the port known for the base address.
  const int port = redirector.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  // From here to the join the checks are EXPECT, not ASSERT: an early return would destroy a
  // joinable thread and end the whole program.
  std::thread serving([&] { redirector.listen_after_bind(); });
  const std::string base = "https://127.0.0.1:" + std::to_string(port);
  {
    engine::World world(settings(base));
    auto& web = world.service<engine::Web>();
    const auto downgraded = web.fetch_blocking(base + "/to-http");
    EXPECT_FALSE(downgraded.ok);
    EXPECT_NE(downgraded.error.find("http"), std::string::npos) << downgraded.error;
    const auto secured = web.fetch_blocking(base + "/to-https");
    EXPECT_TRUE(secured.ok) << secured.error;
    EXPECT_NE(secured.body.find("\"version\""), std::string::npos);
  }
  // stop() makes listen_after_bind return; without it the join would wait forever.
  redirector.stop();
  serving.join();
  // The client's error alone does not show that no request went out, so the plain server's own log
  // is checked as well.
  const auto lines = plain.log_once("/config.json", std::chrono::milliseconds(200));
  EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("/config.json") != std::string::npos;
  })) << "the plain server was asked";
}

}  // namespace
