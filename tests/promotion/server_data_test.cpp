/*
 * Runs the promotion panel end to end: a headless world over a temporary data folder, a loopback
 * server as the remote host, and checks on the widgets, the progress store, the log and the files
 * on disk. A test sets the server's routes, calls start_game to build the world with the panel
 * hidden, then open_panel, or set_active by hand, to let the panel make its pass. The data folder,
 * the log and the server's hit counters outlive a restart, so a second start sees what the first
 * one left, and tests clear the log or take a baseline where that matters.
 */
#include "promotion/server_data.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "platform/web.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "promotion/promotion_feed.h"
#include "support/loopback_server.h"
#include "support/shipped_remote.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;
using testing_support::LoopbackServer;
using namespace std::chrono_literals;

// The default IdGame of the feed and the front part of both cache file names. cache() appends its
// word with no separator, so the icon lies in a file named by the identifier followed directly by
// "icon".
const std::string game_id = "com.quorvelworks.tessarium";

// The shipped pictures of the promoted game.
const std::string icon_png = file_text(CADRE_SOURCE_DIR "/assets/remote/moregame/icon.png");
const std::string start_jpg = file_text(CADRE_SOURCE_DIR "/assets/remote/moregame/start.jpg");

// Joins the values in without escaping, so a caller can pass JSON escapes: a backslash and an n in
// the name reach the panel as a line feed. The two picture addresses take different routes: with
// the feed at /moregame.json, "pictures/icon.png" resolves against its folder and
// "/pictures/start.jpg" against its host, and both end under /pictures/.
std::string feed(const std::string& active, const std::string& id = game_id,
                 const std::string& name = "Tessarium") {
  return R"({"Active": ")" + active + R"(", "Name": ")" + name +
         R"(", "ImageIcon": "pictures/icon.png", "ImageStart": "/pictures/start.jpg", "IdGame": ")" +
         id + R"("})";
}

// The type says image/png for the JPEG as well, so a picture that shows was not judged by its
// announced type. The delay lets a test choose which download ends first.
LoopbackServer::Response picture(const std::string& bytes, std::chrono::milliseconds delay = 0ms) {
  LoopbackServer::Response response = LoopbackServer::text(bytes, 200, "image/png");
  response.delay = delay;
  return response;
}

// The panel with its three parts and the progress store, in a data folder
// inside an otherwise empty folder, so that anything written beside the data
// folder shows.
class MoreGamesPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is shared by the whole process, so lines of an earlier test would otherwise add to
    // this one's counts.
    engine::clear_log();
    serve_online(feed("yes"));
  }

  void serve_online(const std::string& feed_text) {
    // Answering the probe again also undoes go_offline, and routing the pictures again undoes a
    // case's replacement, so a test must call this before its own overrides.
    server.route("/probe.html", LoopbackServer::text("ok"));
    server.route("/moregame.json", LoopbackServer::text(feed_text, 200, "application/json"));
    server.route("/pictures/icon.png", picture(icon_png));
    server.route("/pictures/start.jpg", picture(start_jpg));
  }
  // Drops the probe alone. The feed and the pictures are still served, so an unchanged hit count
  // shows that the panel did not ask for them, not that it asked in vain.
  void go_offline() { server.route("/probe.html", LoopbackServer::closed()); }

  // A new start of the game: a fresh world over the same data folder.
  void start_game() {
    // The widget pointers lead into the world, and a lock keeps a second copy off the data folder,
    // so the old world has to be gone before the new one is made over the same folder.
    panel = nullptr;
    world.reset();
    engine::Settings settings = testing_support::headless_settings(data_dir().string());
    settings.set("remote.base_url", server.url(""));
    // One second is well under the 5 s of the slow routes and under open_panel's 10 s limit, so a
    // silent server ends in a timeout while the test is still stepping.
    settings.set("web.timeout_seconds", "1");
    settings.set("web.connect_timeout_seconds", "1");
    world = std::make_unique<engine::World>(settings);
    world->build([&] {
      world->create_object("GameManager").add_component<game::GameManager>();
      auto& holder = world->create_object("more_games_panel");
      // Hidden before the panel is added, so its start hook waits until a test activates the
      // object. By then the three parts have been assigned below.
      holder.set_active(false);
      title = world->create_object("title", &holder).add_component<engine::UiText>();
      // The parts begin disabled, so a part found enabled later on is the panel's doing.
      title->enabled = false;
      icon = world->create_object("image_icon", &holder).add_component<engine::UiRawImage>();
      icon->enabled = false;
      start = world->create_object("image_start", &holder).add_component<engine::UiRawImage>();
      start->enabled = false;
      panel = holder.add_component<game::ServerData>();
      panel->title = title;
      panel->image_icon = icon;
      panel->image_start = start;
    });
    world->step();
  }

  // Shows the panel and steps until its one pass is over.
  void open_panel() {
    panel->object().set_active(true);
    world->step();  // the panel's start hook
    // Waits until the whole world has no routine left, which covers the downloads and the cache
    // writing. The step before it matters: until the start hook has run, the count may be zero
    // with nothing done. A failing ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(testing_support::step_until(
        *world, [&] { return world->routine_count() == 0; }, 10s))
        << "the panel finishes its pass";
  }

  void start_and_open() {
    start_game();
    open_panel();
  }

  [[nodiscard]] fs::path data_dir() const { return root.path() / "data"; }
  [[nodiscard]] fs::path cache(const std::string& word) const {
    return data_dir() / (game_id + word);
  }
  // Looked up on each call, since a restart replaces the manager together with its world. Keep no
  // reference across start_game.
  game::GameManager& store() { return *game::GameManager::instance; }

  // Every file under the test's folder, by its path inside it, apart from
  // the progress store's own files.
  [[nodiscard]] std::set<std::string> written_files() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      // Folders are skipped, so an empty result means that no file was written, though the data
      // folder itself may exist.
      if (!entry.is_regular_file()) continue;
      const std::string name = fs::relative(entry.path(), root.path()).string();
      // The store and the lock that keeps a second copy off the folder.
      if (name.starts_with("data/prefs.db") || name == "data/prefs.lock") continue;
      files.insert(name);
    }
    return files;
  }

  void expect_nothing_shown(const std::string& why) {
    EXPECT_FALSE(title->enabled) << why;
    // The flag and the texture are both looked at, because a texture left on a hidden image would
    // be a half-applied picture too.
    EXPECT_FALSE(icon->enabled || icon->texture) << why;
    EXPECT_FALSE(start->enabled || start->texture) << why;
  }
  void expect_nothing_remembered(const std::string& why) {
    // "none" is what the store reports when no game was ever remembered, as the first start
    // offline shows.
    EXPECT_EQ(store().get_ID_from_server(), "none") << why;
    EXPECT_EQ(store().get_name_from_server(), "none") << why;
  }
  static void expect_picture(const engine::UiRawImage* image, int width, int height) {
    // ASSERTs and not EXPECTs, because the texture is dereferenced below.
    ASSERT_TRUE(image->enabled);
    ASSERT_TRUE(image->texture && image->texture->valid());
    EXPECT_EQ(image->texture->width, width);
    EXPECT_EQ(image->texture->height, height);
  }

  // Members are destroyed in reverse order, so the world goes first, then the server it talks to,
  // and the folder last, once the store in it is closed.
  testing_support::TempDir root;
  LoopbackServer server;
  std::unique_ptr<engine::World> world;
  // Not owned: these objects belong to the world, and start_game assigns the pointers anew.
  game::ServerData* panel = nullptr;
  engine::UiText* title = nullptr;
  engine::UiRawImage* icon = nullptr;
  engine::UiRawImage* start = nullptr;
};

TEST_F(MoreGamesPanel, ActiveYesShowsTheNameAtOnceThenEachPictureAsItArrivesAndCachesBoth) {
  // The start picture ends some 600 ms before the icon, which leaves time to see three states one
  // after another: the name alone, the name with one picture, and both.
  server.route("/pictures/start.jpg", picture(start_jpg, 300ms));
  server.route("/pictures/icon.png", picture(icon_png, 900ms));
  start_game();
  panel->object().set_active(true);

  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return title->enabled; }, 20s));
  EXPECT_EQ(title->text, "Tessarium");
  EXPECT_EQ(store().get_name_from_server(), "Tessarium");
  EXPECT_EQ(store().get_ID_from_server(), game_id);
  EXPECT_FALSE(icon->texture || start->texture) << "the name comes before the pictures";

  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return start->texture != nullptr; }, 20s));
  expect_picture(start, 640, 360);
  EXPECT_FALSE(icon->texture) << "each picture shows when its own download ends";
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return icon->texture != nullptr; }, 20s));
  expect_picture(icon, 256, 256);
  // A texture on screen does not prove that its cache file is written, so the files are looked at
  // only after the last routine has ended.
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return world->routine_count() == 0; }, 5s))
      << "both cache files are written";

  EXPECT_EQ(engine::log_count("Tessarium"), 1);
  EXPECT_EQ(engine::log_count("not exist"), 1);
  EXPECT_EQ(engine::log_count("image saved"), 2);
  EXPECT_EQ(server.hits("/pictures/icon.png"), 1) << "relative to the feed's folder";
  EXPECT_EQ(server.hits("/pictures/start.jpg"), 1) << "relative to the feed's host";
  // Equality of the whole set also proves that no ".part" file, through which a picture is
  // written, is left behind.
  EXPECT_EQ(written_files(),
            (std::set<std::string>{"data/" + game_id + "icon", "data/" + game_id + "start"}));
  for (const char* word : {"icon", "start"}) {
    const std::string bytes = file_text(cache(word));
    ASSERT_GT(bytes.size(), 3u) << word;
    // The icon is served from a .png file, so these first bytes show that the cache holds a new
    // JPEG encoding and not the downloaded bytes.
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << word << " is kept as a JPEG";
  }
  const auto kept =
      engine::decode_picture(*engine::read_all_bytes(cache("icon").string(), 1u << 24));
  ASSERT_TRUE(kept.ok()) << kept.error;
  EXPECT_EQ(kept.texture->width, 256);
}

TEST_F(MoreGamesPanel, AFeedThatIsNotExactlyYesShowsAndStoresNothing) {
  // The comparison with "yes" is exact: another case, a trailing space, an empty or missing value
  // and a JSON true are each refused.
  const std::string feeds[] = {feed("Yes"),
                               feed("YES"),
                               feed("yes "),
                               feed("no"),
                               feed(""),
                               R"({"Name": "Tessarium", "IdGame": "com.quorvelworks.tessarium"})",
                               R"({"Active": true, "IdGame": "com.quorvelworks.tessarium"})"};
  for (const std::string& text : feeds) {
    engine::clear_log();
    serve_online(text);
    start_and_open();
    expect_nothing_shown(text);
    expect_nothing_remembered(text);
    // Logged although the feed is refused, so the feed was read and the cache was found without
    // pictures. The feeds in AFeedThatFailsOrIsNoObjectChangesNothing do not get this far.
    EXPECT_EQ(engine::log_count("not exist"), 1) << text;
    // The hit counters run on across the cases, so a zero here covers the earlier ones too.
    EXPECT_EQ(server.hits("/pictures/icon.png") + server.hits("/pictures/start.jpg"), 0) << text;
  }
  EXPECT_TRUE(written_files().empty());
}

TEST_F(MoreGamesPanel, TheNextStartOfflineShowsTheRememberedGameFromTheCache) {
  start_and_open();
  // Without both files in the cache the offline start below would have nothing to show, so the
  // test stops here.
  ASSERT_EQ(engine::log_count("image saved"), 2);

  go_offline();
  engine::clear_log();
  // A baseline, since the first start has already read the feed. The feed stays reachable, so an
  // equal count afterwards means it was not asked for.
  const int feed_reads = server.hits("/moregame.json");
  start_and_open();
  EXPECT_EQ(engine::log_count("local data"), 1);
  EXPECT_EQ(server.hits("/moregame.json"), feed_reads);
  EXPECT_TRUE(title->enabled);
  EXPECT_EQ(title->text, "Tessarium");
  expect_picture(icon, 256, 256);
  expect_picture(start, 640, 360);
}

TEST_F(MoreGamesPanel, TheFirstStartOfflineShowsNothing) {
  go_offline();
  start_and_open();
  // The line appears even when the store holds no game: it tells which path was taken, not that
  // something was found.
  EXPECT_EQ(engine::log_count("local data"), 1);
  expect_nothing_shown("offline with nothing remembered");
  expect_nothing_remembered("offline");
  EXPECT_TRUE(written_files().empty());
}

TEST_F(MoreGamesPanel, OnlineWithBothPicturesCachedTheRememberedGameStays) {
  start_and_open();
  // The new feed names another game, but the remembered one has both its pictures cached, and that
  // decides: the feed is read and its name logged, yet it is not applied.
  serve_online(feed("yes", "com.quorvelworks.other", "Other Game"));
  engine::clear_log();
  start_and_open();
  EXPECT_EQ(engine::log_count("Other Game"), 1) << "the feed's name is logged";
  EXPECT_EQ(engine::log_count("exist"), 1);
  EXPECT_EQ(title->text, "Tessarium");
  EXPECT_EQ(store().get_ID_from_server(), game_id);
  expect_picture(icon, 256, 256);
  expect_picture(start, 640, 360);
  EXPECT_EQ(server.hits("/pictures/icon.png"), 1) << "not downloaded again";

  // Without one of its pictures the feed is applied again.
  fs::remove(cache("start"));
  engine::clear_log();
  start_and_open();
  EXPECT_EQ(engine::log_count("not exist"), 1);
  EXPECT_EQ(store().get_ID_from_server(), "com.quorvelworks.other");
  EXPECT_EQ(title->text, "Other Game");
  // Two, although the first game's icon is still on disk: cache names carry the identifier, so the
  // other game needs both files of its own.
  EXPECT_EQ(engine::log_count("image saved"), 2);
}

TEST_F(MoreGamesPanel, TheStoreButtonOpensTheListingOfAUsableRememberedIdentifierOnly) {
  // The panel stays hidden throughout. The button's handler is called directly and needs no pass
  // before it.
  start_game();
  const struct {
    std::string stored;
    bool opens;
  } cases[] = {
      {"none", false},
      {"", false},
      {game_id, true},
      {"com.example.game_2", true},
      {"com.example/../../x", false},
      {"com.example.game&x=1", false},
  };
  for (const auto& c : cases) {
    engine::clear_log();
    // Written straight into the store, past the check made on a feed, so the button has to judge
    // the identifier itself. The last two rows hold '/' and '&', which would change the path or
    // the query of the address.
    store().set_ID_from_server(c.stored);
    panel->btn_open_link();
    const std::string opened = "open url " + server.url("") + "/store/apps/details?id=" + c.stored;
    EXPECT_EQ(engine::log_count(opened), c.opens ? 1 : 0) << '"' << c.stored << '"';
    const auto& lines = engine::log_lines();
    // Counts by prefix, so a refused identifier that opened some altered address is caught, which
    // the full address above would miss.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("open url"); }),
              c.opens ? 1 : 0)
        << '"' << c.stored << '"';
  }
}

TEST_F(MoreGamesPanel, AHostileIdentifierIsAnInactiveFeedAndWritesNothing) {
  // An identifier needs at least two parts, none empty, each beginning with a letter and going on
  // with letters, digits or underscores. Its length is bounded as well: "com." and 242 letters
  // make 246 bytes, and the ten of "start.part" bring that to 256, one above the usual limit of
  // 255 for a file name.
  const std::string identifiers[] = {
      "com.example/game",
      "../../evil.game",
      "..",
      "com..example",
      "%2e%2e.example",
      "com.%2e%2e",
      "com.my game",
      "com.example.game\\n",
      "com",
      "1com.example",
      "com._x",
      "com.example.",
      "com." + std::string(296, 'a'),
      // One byte too long for "<identifier>start.part", the name the start
      // picture is written through, to fit a file name.
      "com." + std::string(242, 'a'),
      "com." + std::string(251, 'a'),
  };
  for (const std::string& id : identifiers) {
    // The rule is checked on its own first, then through a feed whose Active is "yes", so the
    // identifier alone makes it inactive. For the entry ending in a backslash and an n, this check
    // sees those two characters and the feed's reader a line feed.
    ASSERT_FALSE(game::is_application_identifier(id)) << id;
    engine::clear_log();
    serve_online(feed("yes", id));
    start_and_open();
    expect_nothing_shown(id);
    expect_nothing_remembered(id);
    EXPECT_EQ(engine::log_count("promotion feed: the game's IdGame is no application identifier, "
                                "so the feed is taken as inactive"),
              1)
        << id;
  }
  EXPECT_EQ(server.hits("/pictures/icon.png") + server.hits("/pictures/start.jpg"), 0);
  EXPECT_TRUE(written_files().empty());
  // The usual forms.
  EXPECT_TRUE(game::is_application_identifier("a.b"));
  // Upper case is allowed, and so are digits and underscores once a part has begun with a letter.
  EXPECT_TRUE(game::is_application_identifier("Com.Example_2.Game9"));
}

TEST_F(MoreGamesPanel, TheLongestAcceptedIdentifierIsCachedAndReadBackOffline) {
  // 4 + 241 makes 245 bytes, and "start.part" brings the longest file name to exactly 255. One
  // letter more is refused in the test above.
  const std::string longest = "com." + std::string(241, 'a');
  ASSERT_TRUE(game::is_application_identifier(longest));
  serve_online(feed("yes", longest));
  start_and_open();
  EXPECT_EQ(store().get_ID_from_server(), longest);
  EXPECT_EQ(engine::log_count("image saved"), 2);
  // cache() is built on game_id, so the names are spelled out here.
  EXPECT_EQ(written_files(),
            (std::set<std::string>{"data/" + longest + "icon", "data/" + longest + "start"}));

  go_offline();
  engine::clear_log();
  start_and_open();
  EXPECT_EQ(engine::log_count("local data"), 1);
  expect_picture(icon, 256, 256);
  expect_picture(start, 640, 360);
}

TEST_F(MoreGamesPanel, AHostileNameIsShownCutToItsBoxAndLoggedOnOneLine) {
  std::string accented;  // "é" is two bytes: the 64th character ends on byte 128
  // 70 letters are 140 bytes. A cut after 64 characters keeps 128 of them, while a cut after 64
  // bytes would keep just 32 letters.
  for (int i = 0; i < 70; ++i) accented += "\xC3\xA9";
  const std::string ellipsis = "\xE2\x80\xA6";
  // The shown name is cut after 64 characters, counted as code points, and gets an ellipsis only
  // if something was dropped; the logged name is whole. In the four-byte row, 63 letters and one
  // symbol make 64 characters in 67 bytes, so the cut falls behind the symbol and drops "tail".
  const struct {
    const char* name;
    std::string feed_name;
    std::string shown;
    std::string logged;
  } cases[] = {
      {"300,000 characters", std::string(300000, 'W'), std::string(64, 'W') + ellipsis,
       std::string(300000, 'W')},
      {"64 characters stay whole", std::string(64, 'x'), std::string(64, 'x'),
       std::string(64, 'x')},
      {"two-byte characters", accented, accented.substr(0, 128) + ellipsis, accented},
      {"a four-byte character across the cut", std::string(63, 'a') + "\xF0\x9F\x8E\xB2" + "tail",
       std::string(63, 'a') + "\xF0\x9F\x8E\xB2" + ellipsis,
       std::string(63, 'a') + "\xF0\x9F\x8E\xB2" + "tail"},
      // JSON's \n: a line feed inside the name.
      {"a line feed and a forged line", "Tessarium\\nSuccess", "Tessarium\nSuccess",
       "Tessarium\\nSuccess"},
  };
  for (const auto& c : cases) {
    // With both pictures cached, the previous row's name would stay, because a complete cache
    // keeps the remembered game. Each row therefore begins without data.
    fs::remove_all(data_dir());
    engine::clear_log();
    serve_online(feed("yes", game_id, c.feed_name));
    start_and_open();
    EXPECT_EQ(title->text, c.shown) << c.name;
    EXPECT_TRUE(title->enabled) << c.name;
    EXPECT_EQ(engine::log_count(c.logged), 1) << c.name;
    // A raw line feed in the log would put "Success" on a line of its own, where it could pass for
    // a genuine entry.
    EXPECT_EQ(engine::log_count("Success"), 0) << c.name;
    EXPECT_EQ(engine::log_count("image saved"), 2) << c.name;
  }
  // Offline the remembered name is cut the same way.
  serve_online(feed("yes", game_id, std::string(300000, 'W')));
  // The last row left another name with both its pictures cached. Clearing them lets the long name
  // be stored before the server goes offline.
  fs::remove_all(data_dir());
  start_and_open();
  go_offline();
  start_and_open();
  EXPECT_EQ(title->text, std::string(64, 'W') + ellipsis);
}

// The frame in which a picture's download is delivered does not decode it:
// the picture shows on a later frame, decoded off the frame.
TEST_F(MoreGamesPanel, APictureIsDecodedOffTheFrameThatDeliveredItsDownload) {
  // With a 404 for the start picture, the icon is the one picture to decode, so pending() and the
  // log speak of it alone.
  server.route("/pictures/start.jpg", LoopbackServer::text("missing", 404, "text/html"));
  start_game();
  panel->object().set_active(true);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return title->enabled; }, 20s));
  auto& web = world->service<engine::Web>();
  auto& pictures = world->service<engine::Pictures>();
  ASSERT_GT(web.pending(), 0u) << "the pictures are being downloaded";
  // The frame that delivers the icon's download hands its bytes to the
  // worker; the picture is not there yet when that frame ends.
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return pictures.pending() > 0 || icon->texture != nullptr; }, 20s));
  // The wait above also ends on a texture, so a picture decoded within the delivering frame fails
  // here at once and does not run out the 20 s.
  EXPECT_FALSE(icon->texture) << "not decoded in the frame that delivered the download";
  EXPECT_EQ(engine::log_count("image saved"), 0);
  const std::uint64_t delivered = world->frame_count();
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return icon->texture != nullptr; }, 20s));
  EXPECT_GT(world->frame_count(), delivered);
  expect_picture(icon, 256, 256);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return world->routine_count() == 0; }, 20s));
  EXPECT_EQ(engine::log_count("image saved"), 1);
}

TEST_F(MoreGamesPanel, ThePanelDestroyedWhileItsPictureIsDecodedIsLeftAlone) {
  // One picture only, so that its decode is surely in flight once the
  // downloads are over.
  server.route("/pictures/start.jpg", LoopbackServer::text("missing", 404, "text/html"));
  start_game();
  panel->object().set_active(true);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return title->enabled; }, 20s));
  auto& pictures = world->service<engine::Pictures>();
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return pictures.pending() > 0 || icon->texture != nullptr; }, 20s));
  // Had the decode already finished, the rest would pass without testing anything, so the test
  // stops here.
  ASSERT_GT(pictures.pending(), 0u) << "a decode is in flight";
  world->destroy(&panel->object());
  // Nothing may reach the panel through this pointer any more. Its parts hang under the same
  // object and are left untouched until start_game assigns them anew.
  panel = nullptr;
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return world->service<engine::Pictures>().pending() == 0; }, 20s));
  // The worker is done by now; a few more frames give a late result the chance to be handed to a
  // panel that no longer exists.
  world->run_frames(3);
  EXPECT_EQ(engine::log_count("image saved"), 0);
  EXPECT_TRUE(written_files().empty());

  // And the game closed with a decode in flight.
  start_game();
  panel->object().set_active(true);
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return title->enabled; }, 20s));
  ASSERT_TRUE(testing_support::step_until(
      *world, [&] { return world->service<engine::Web>().pending() == 0; }, 20s));
  // No expectation follows: the check is that tearing the world down returns while a decode may
  // still be running.
  world.reset();
}

TEST_F(MoreGamesPanel, AHostilePictureLeavesItsImageAndCacheAloneAndTheOtherGoesOn) {
  // The explicit length of 33 keeps the zero bytes; built from the bare literal, the string would
  // end before the first of them, after eight bytes. No pixel data follows the header.
  const std::string png_20000_wide = std::string(
      "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x4E\x20\0\0\0\x0A\x08\x06\0\0\0\0\0\0\0", 33);
  const struct {
    const char* name;
    LoopbackServer::Response response;
  } cases[] = {
      {"20,000 pixels wide by its header", picture(png_20000_wide)},
      {"a truncated JPEG", picture(start_jpg.substr(0, start_jpg.size() / 2))},
      {"an HTML page",
       LoopbackServer::text("<html><body>Not here</body></html>", 200, "text/html")},
      {"a 404 page", LoopbackServer::text("<html>missing</html>", 404, "text/html")},
      {"a body of 9 MB", LoopbackServer::large(9u * 1024u * 1024u)},
      {"a server that never answers", LoopbackServer::slow(5s)},
  };
  for (const auto& c : cases) {
    // A start picture cached by the row before would satisfy the file check below even if this row
    // wrote none.
    fs::remove_all(data_dir());
    engine::clear_log();
    serve_online(feed("yes"));
    // Has to follow serve_online, which routes the good icon again.
    server.route("/pictures/icon.png", c.response);
    start_and_open();
    EXPECT_FALSE(icon->enabled || icon->texture) << c.name;
    expect_picture(start, 640, 360);
    EXPECT_EQ(written_files(), std::set<std::string>{"data/" + game_id + "start"}) << c.name;
    EXPECT_EQ(engine::log_count("image saved"), 1) << c.name;
    const auto& lines = engine::log_lines();
    // The text behind the prefix can differ from row to row, so only the beginning is compared.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("promotion picture icon: ");
    })) << c.name;
  }
}

TEST_F(MoreGamesPanel, AFeedThatFailsOrIsNoObjectChangesNothing) {
  // The rows fail by size, time, content, status or connection. The server error carries a valid
  // active feed, so the status 500 alone has to refuse it. The list holds that same feed as its
  // one element, and still only an object counts.
  const struct {
    const char* name;
    LoopbackServer::Response response;
  } cases[] = {
      {"a feed of 50 MB", LoopbackServer::large(50u * 1024u * 1024u)},
      {"a feed of 50 MB of unannounced length", LoopbackServer::large(50u * 1024u * 1024u, false)},
      {"a server that never answers", LoopbackServer::slow(5s)},
      {"an HTML page", LoopbackServer::text("<html>hello</html>", 200, "text/html")},
      // '[' as a character: g++ 12 at -O3 warns falsely (-Wrestrict) on a
      // string literal put in front of a temporary string.
      {"a JSON list", LoopbackServer::text('[' + feed("yes") + ']')},
      {"a server error", LoopbackServer::text(feed("yes"), 500)},
      {"a hang-up", LoopbackServer::closed()},
  };
  for (const auto& c : cases) {
    server.route("/moregame.json", c.response);
    start_and_open();
    expect_nothing_shown(c.name);
    expect_nothing_remembered(c.name);
    EXPECT_EQ(engine::log_count("not exist"), 0) << c.name;
  }
  EXPECT_TRUE(written_files().empty());

  // A probe that never answers counts as offline.
  engine::clear_log();
  server.route("/probe.html", LoopbackServer::slow(5s));
  // The feed's route is still the hang-up of the last row, which does not matter here, since an
  // offline start does not read the feed.
  start_and_open();
  EXPECT_EQ(engine::log_count("local data"), 1);
  expect_nothing_shown("silent probe");
}

TEST_F(MoreGamesPanel, ADamagedCacheFileReadOfflineLeavesItsPictureAndTheFileAlone) {
  start_and_open();
  const std::string damaged = file_text(cache("icon")).substr(0, 200);
  // The stream is a temporary that closes at the end of the statement, so the 200 bytes are
  // written out before the next start reads them.
  std::ofstream(cache("icon"), std::ios::binary | std::ios::trunc) << damaged;

  go_offline();
  engine::clear_log();
  start_and_open();
  EXPECT_EQ(title->text, "Tessarium");
  // The parts do not depend on each other: the name comes from the store and the start picture
  // from its own file, so one damaged file costs one picture.
  EXPECT_FALSE(icon->enabled || icon->texture);
  expect_picture(start, 640, 360);
  EXPECT_EQ(file_text(cache("icon")), damaged);
  const auto& lines = engine::log_lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("cached picture ") && l.find("damaged") != std::string::npos;
  }));
}

}  // namespace
