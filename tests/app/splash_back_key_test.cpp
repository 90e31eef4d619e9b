#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::LoopbackServer;

// The back key at frame 10 of the splash quits the program, cleanly, while
// the configuration server has not answered. Had the key been missed, the
// script would go on to press a play button that is not on screen yet and
// stop with an error.
TEST(HeadlessRunner, EscapeOnTheSplashQuitsWhileTheConfigurationHangs) {
  testing_support::TempDir dir;
  LoopbackServer server;
  server.route("/probe.html", LoopbackServer::text("<html>up</html>", 200, "text/html"));
  server.route("/config.json", LoopbackServer::silent());
  const std::string script = (dir.path() / "back.txt").string();
  std::ofstream(script) << "wait 10\nkey Escape\nwait 1\nclick btn_play\n";
  const auto run = testing_support::run_program(
      testing_support::game_program(),
      {"--headless", "--data-dir", dir.str(), "--set", "remote.base_url=" + server.url(""), "--set",
       "web.timeout_seconds=600", "--script", script});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("no button named"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("no internet "), std::string::npos) << run.output;
  EXPECT_EQ(server.hits("/config.json"), 1);
}

}  // namespace
