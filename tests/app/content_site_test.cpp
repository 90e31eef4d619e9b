/*
 * Checks the static content site from the page generator to the player. The first tests run the
 * store page tool on the shipped feed and on feeds made up here, and compare the folders it
 * writes. The parameterised tests serve the shipped files from the project's own server or from
 * nginx, fetch listings by query, and play a first start of the game whose links are followed back
 * to those pages. The engine's log is shared by the whole process, so it is cleared where old
 * lines could be mistaken for new ones. A last test sends raw bytes to the project's server and
 * reads its log.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "platform/world.h"
#include "rating/rate_box.h"
#include "scenes/scenes.h"
#include "startup/data_loader.h"
#include "support/loopback_server.h"
#include "support/nginx_server.h"
#include "support/process.h"
#include "support/remote_server.h"
#include "support/shipped_remote.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

namespace fs = std::filesystem;
using testing_support::click;

const fs::path remote = fs::path(CADRE_SOURCE_DIR) / "assets/remote";
const std::string store_pages_program = CADRE_BINARY_DIR "/tools/cadre-store-pages";

// The pages of a folder by file name, with their text.
std::vector<std::pair<std::string, std::string>> pages_in(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> pages;
  std::error_code error;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    pages.emplace_back(entry.path().filename().string(), testing_support::file_text(entry.path()));
  }
  // Directory order is unspecified; sorting makes two lists comparable and lets a caller index
  // them.
  std::sort(pages.begin(), pages.end());
  return pages;
}

TEST(StorePages, TheShippedPagesAreWhatTheToolWritesFromTheShippedFeed) {
  testing_support::TempDir dir;
  // The output goes to an empty temporary folder, so the shipped pages are compared and not
  // overwritten.
  const auto run = testing_support::run_program(store_pages_program,
                                                {"--out", dir.str(), "--remote", remote.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto written = pages_in(dir.path());
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].first, "com.cadreclash.game.html");
  EXPECT_EQ(written[1].first, "com.quorvelworks.tessarium.html");
  // EXPECT_TRUE keeps a mismatch from printing both sets of pages in full, embedded pictures
  // included.
  EXPECT_TRUE(written == pages_in(remote / "store/apps/details"))
      << "assets/remote/store is out of date: run build/<preset>/tools/cadre-store-pages";
}

// Feeds as a maker may write them; the page of our own game is always there.
TEST(StorePages, TheFeedsGameGetsAPageOnlyWhenItsNameAndPictureAreSafe) {
  struct Case {
    const char* feed;
    std::optional<std::string> page;  // the promoted game's page, if any
    const char* in_page;
  };
  // The first feed is accepted, and its name must come out HTML-escaped. The others each break one
  // thing: a path in the id, a picture outside the folder, a picture that is not an image, a
  // capital in the Active value, or the JSON itself.
  const Case cases[] = {
      {R"({"Active":"yes","Name":"Tiles <b>&</b> \"more\"","ImageIcon":"moregame/icon.png",)"
       R"("IdGame":"com.example.tiles"})",
       "com.example.tiles.html", "<h1>Tiles &lt;b&gt;&amp;&lt;/b&gt; &quot;more&quot;</h1>"},
      {R"({"Active":"yes","Name":"A","ImageIcon":"moregame/icon.png","IdGame":"../../a.b"})",
       std::nullopt, ""},
      {R"({"Active":"yes","Name":"A","ImageIcon":"../secret.png","IdGame":"com.example.a"})",
       std::nullopt, ""},
      {R"({"Active":"yes","Name":"A","ImageIcon":"moregame.json","IdGame":"com.example.a"})",
       std::nullopt, ""},
      {R"({"Active":"Yes","Name":"A","ImageIcon":"moregame/icon.png","IdGame":"com.example.a"})",
       std::nullopt, ""},
      {"not json", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    const fs::path folder = dir.path() / "remote";
    fs::create_directories(folder / "moregame");
    fs::copy_file(remote / "moregame/icon.png", folder / "moregame/icon.png");
    // A real picture lies just where ../secret.png leads from the folder, so that feed is turned
    // down for its path and not for a missing file.
    fs::copy_file(remote / "moregame/icon.png", dir.path() / "secret.png");
    std::ofstream(folder / "moregame.json") << c.feed;
    const fs::path out = folder / "store/apps/details";
    fs::create_directories(out);
    // A page left from an earlier run; it is not among the expected names, so the tool has to
    // delete it.
    std::ofstream(out / "com.example.gone.html") << "a game no longer promoted";

    // Without --out the pages land under the remote folder itself, in store/apps/details.
    const auto run =
        testing_support::run_program(store_pages_program, {"--remote", folder.string()});
    // A rejected feed is not an error: the tool still exits with 0 and writes the game's own page.
    ASSERT_EQ(run.exit_code, 0) << c.feed << ": " << run.output;
    std::vector<std::string> expected{"com.cadreclash.game.html"};
    if (c.page) expected.push_back(*c.page);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names;
    for (const auto& [name, text] : pages_in(out)) names.push_back(name);
    EXPECT_EQ(names, expected) << c.feed;
    if (c.page) {
      EXPECT_NE(testing_support::file_text(out / *c.page).find(c.in_page), std::string::npos)
          << testing_support::file_text(out / *c.page);
    }
  }
}

// Our content server or nginx, serving the shipped assets/remote.
enum class Host { ours, nginx };

// GoogleTest accepts only letters, digits and underscores in these names, which replace the plain
// index in the test's name.
std::string host_name(const ::testing::TestParamInfo<Host>& info) {
  return info.param == Host::ours ? "ContentServer" : "Nginx";
}

// Starts one host per test and leaves its address in base_ for the test body. The server objects
// are members of the fixture, so the host lives until the test ends.
class StaticSite : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    engine::clear_log();
    if (GetParam() == Host::ours) {
      ours_ = std::make_unique<testing_support::RemoteServerProcess>();
      ASSERT_GT(ours_->port(), 0);
      base_ = ours_->url();
    } else {
      if (!testing_support::NginxProcess::program()) {
        // The skip returns from SetUp, and GoogleTest then leaves out the test body, so base_ is
        // not used while unset.
        GTEST_SKIP() << "nginx is not installed (Debian package nginx), so the content cannot "
                        "be served by it here";
      }
      nginx_ = std::make_unique<testing_support::NginxProcess>();
      ASSERT_GT(nginx_->port(), 0) << nginx_->problem();
      base_ = nginx_->url();
    }
  }

  // Each request gets a headless world of its own, so a page can be fetched with or without a game
  // running in the test.
  engine::BlockingResponse fetch(const std::string& address) {
    engine::World world(testing_support::headless_settings(dir.str()));
    return world.service<engine::Web>().fetch_blocking(address);
  }

  testing_support::TempDir dir;
  std::string base_;

 private:
  std::unique_ptr<testing_support::RemoteServerProcess> ours_;
  std::unique_ptr<testing_support::NginxProcess> nginx_;
};

TEST_P(StaticSite, StoreListingsAnswerWithTheGamesPageAndOnlyForPackageNames) {
  struct Case {
    const char* query;
    long status;
    const char* in_page;
  };
  // Longer than any file name.
  const std::string long_id = "?id=com." + std::string(300, 'a');
  // The last entry points into long_id, which must therefore outlive this table. Ids with a single
  // part, an empty part, a leading digit, an encoded slash or an encoded control byte at the end
  // are expected to give 404.
  const Case cases[] = {
      {"?id=com.cadreclash.game", 200, "<h1>Cadre Clash</h1>"},
      {"?id=com.cadreclash.game", 200, "<img alt=\"Cadre Clash\" src=\"data:image/png;base64,"},
      {"?id=com.quorvelworks.tessarium", 200, "<h1>Tessarium</h1>"},
      {"?hl=en&id=com.quorvelworks.tessarium", 200, "<h1>Tessarium</h1>"},
      {"?id=com.example.unknown", 404, ""},
      {"?id=com.cadreclash.game.html", 404, ""},
      {"", 404, ""},
      {"?id=", 404, ""},
      {"?id=com", 404, ""},
      {"?id=com..cadreclash", 404, ""},
      {"?id=1com.cadreclash", 404, ""},
      {"?id=../../config.json%00", 404, ""},
      {"?id=..%2F..%2Fconfig", 404, ""},
      {"?id=com.cadreclash.game%2F..%2F..%2F..%2Fconfig", 404, ""},
      {"?id=com.cadreclash.game%00", 404, ""},
      {"?id=com.cadreclash.game%0A", 404, ""},
      {long_id.c_str(), 404, ""},
  };
  for (const Case& c : cases) {
    const auto response = fetch(base_ + "/store/apps/details" + c.query);
    EXPECT_EQ(response.status, c.status) << c.query << ": " << response.body;
    EXPECT_NE(response.body.find(c.in_page), std::string::npos) << c.query;
    if (c.status != 200) {
      // The word is a sign of the configuration's text, which some of these queries try to reach
      // by climbing folders.
      EXPECT_EQ(response.body.find("version"), std::string::npos) << c.query;
    }
  }
  // The pages are plain files of the site as well.
  const auto file = fetch(base_ + "/store/apps/details/com.cadreclash.game.html");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body,
            testing_support::file_text(remote / "store/apps/details/com.cadreclash.game.html"));
}

// The address the game asked the platform to open, from its log line.
std::string opened_address() {
  // Later lines overwrite earlier ones, so the result is the latest address, or empty if none was
  // opened. The prefix is nine characters long, hence substr(9).
  std::string address;
  for (const std::string& line : engine::log_lines()) {
    if (line.rfind("open url ", 0) == 0) address = line.substr(9);
  }
  return address;
}

// A player's first start against the site: the splash probes the connection,
// loads the configuration and opens the level; the more-games panel shows
// our other game with both pictures and links to its page; a 5-star rating
// links to ours.
TEST_P(StaticSite, TheGameStartsShowsOurOtherGameAndLinksToPagesThatNameTheGames) {
  engine::Settings settings = testing_support::headless_settings(dir.str());
  settings.set("remote.base_url", base_);
  settings.set("rating.show_on_alternate_sessions", "false");
  settings.set("rating.require_internet_connection", "false");
  settings.set("rating.display_on_launch", "false");
  // The configuration loads once a run; each test is a program's first start.
  game::DataLoader::alreadyloaded = false;
  auto world = std::make_unique<engine::World>(settings);
  game::register_scenes(*world);
  world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(testing_support::step_until(*world, [&] {
    return world->active_scene_index() == game::level_scene_index;
  })) << "the splash did not open the level";
  EXPECT_EQ(engine::log_count("Success"), 1);
  EXPECT_EQ(engine::log_count("go Main"), 1);
  EXPECT_EQ(world->prefs().get_string("version"), "1.0");
  const auto& lines = engine::log_lines();
  // The comma in the prefix closes the id, so a longer id that merely starts the same does not
  // pass.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("advert network started: banner cadre-banner-remote-0001,", 0) == 0;
  })) << "the advert network takes the configuration's ids";
  world->run_frames(2);

  ASSERT_TRUE(click(*world, "btn_setting"));
  ASSERT_TRUE(click(*world, "btn_more_games"));
  // The pictures arrive some frames after the click, so both must be logged as saved before their
  // textures are read.
  ASSERT_TRUE(
      testing_support::step_until(*world, [&] { return engine::log_count("image saved") == 2; }));
  EXPECT_EQ(testing_support::label_text(*world, "title"), "Tessarium");
  // The two widths differ, so the check also catches the pictures being swapped.
  for (const auto& [name, width] : {std::pair{"image_icon", 256}, std::pair{"image_start", 640}}) {
    const auto* picture = world->find_object(name)->get_component<engine::UiRawImage>();
    ASSERT_TRUE(picture->texture) << name;
    EXPECT_EQ(picture->texture->width, width) << name;
  }
  ASSERT_TRUE(click(*world, "btn_open_link"));
  const std::string promoted = opened_address();
  EXPECT_EQ(promoted, base_ + "/store/apps/details?id=com.quorvelworks.tessarium");
  const auto promoted_page = fetch(promoted);
  EXPECT_EQ(promoted_page.status, 200) << promoted;
  EXPECT_NE(promoted_page.body.find("<h1>Tessarium</h1>"), std::string::npos);
  // Both panels are closed, the inner one first, before the rating box is shown.
  ASSERT_TRUE(click(*world, "btn_close_more_games"));
  ASSERT_TRUE(click(*world, "btn_close"));

  ASSERT_TRUE(game::QX::RateBox::instance);
  game::QX::RateBox::Show();
  world->run_seconds(0.5);
  ASSERT_TRUE(click(*world, "star_5"));
  // Without this, opened_address would still find the earlier link if the button opened nothing.
  engine::clear_log();
  ASSERT_TRUE(click(*world, "rateButton"));
  const std::string rated = opened_address();
  EXPECT_EQ(rated, base_ + "/store/apps/details?id=com.cadreclash.game");
  const auto page = fetch(rated);
  EXPECT_EQ(page.status, 200) << rated;
  EXPECT_NE(page.body.find("<title>Cadre Clash</title>"), std::string::npos) << page.body;
}

INSTANTIATE_TEST_SUITE_P(Hosts, StaticSite, ::testing::Values(Host::ours, Host::nginx), host_name);

// A request line's bytes reach the log as escapes: a client cannot write a
// line of its own into the server's log.
TEST(ContentServerLog, ControlCharactersOfARequestAreEscaped) {
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  // Sent raw, so no web client encodes the bytes on the way. In the literal, the [ ends the first
  // hex escape, and the doubled backslash is a single one in the request.
  const std::string reply = testing_support::raw_request(
      server.port(), "GET /probe.html?x=\x1b[2J\x01\\ HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  const auto lines = server.log_once("/probe.html");
  ASSERT_FALSE(lines.empty());
  // The byte 0x1b becomes the four characters \x1b and a backslash is doubled, so a client that
  // sends those four characters as text is logged differently from one that sends the byte.
  EXPECT_EQ(lines.back(), "GET /probe.html?x=\\x1b[2J\\x01\\\\ 200");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
}

}  // namespace
