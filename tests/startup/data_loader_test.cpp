/*
 * Runs the first screen against a loopback web server and checks how the loader probes the
 * connection, downloads a configuration, has it parsed off the frame and applies it to the advert
 * facade, the preferences and the advert network. Scenes are stepped frame by frame until a flag,
 * a log line or the ready state appears, and the time or frame of that moment is then compared.
 * The facade and the loader's alreadyloaded flag are shared by a whole run, so each test starts
 * from its own StartWorld. Further tests cover the number and array readers directly, broken
 * servers, and playing with no server at all.
 */
#include "startup/data_loader.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/remote_ads.h"
#include "platform/ads.h"
#include "platform/json.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "start_fixture.h"
#include "startup/json_helper.h"

namespace {

using namespace startup_tests;
using testing_support::shown;

// Each identifier is a different single letter, so a value written to the wrong field shows up at
// once.
constexpr const char* abcd_config =
    R"({"version":"3","admobid":"a","admobbanner":"b","admobinter":"c","admobreward":"d","adscounter":4})";

// Dereferences the singleton directly, so it may be used only while a run with a loaded scene has
// created it.
game::remoteAds& facade() { return *game::remoteAds::instance; }

TEST(DataLoader, AppliesTheConfigurationAndShowsWhatFollowsFourSecondsAfterTheDownload) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  EXPECT_TRUE(shown(*run.world, "Loading")) << "the loading indicator shows from the first frame";
  EXPECT_FALSE(shown(*run.world, "Loading1"));
  // The flag turns true in the frame that applies the configuration, which makes it the starting
  // point for timing the pause.
  ASSERT_TRUE(
      testing_support::step_until(*run.world, [] { return game::DataLoader::alreadyloaded; }));
  // World time, not wall-clock time, so the length of the pause does not depend on how fast the
  // machine steps frames.
  const double applied_at = run.world->time();

  EXPECT_EQ(facade().admobid, "a");
  EXPECT_EQ(facade().admobbanner, "b");
  EXPECT_EQ(facade().admobinter, "c");
  EXPECT_EQ(facade().admobreward, "d");
  EXPECT_EQ(facade().adscounter, 4);
  EXPECT_EQ(run.world->prefs().get_string("version"), "3");
  EXPECT_EQ(testing_support::label_text(*run.world, "version"), "3");
  // The loader starts the advert package first, so the network runs on the
  // downloaded ids, not on the facade's own.
  EXPECT_EQ(run.world->ads().unit_ids().banner, "b");
  EXPECT_EQ(run.world->ads().unit_ids().interstitial, "c");
  EXPECT_EQ(run.world->ads().unit_ids().rewarded, "d");

  // Brackets the pause from both sides: still loading 3.9 s after the configuration was applied,
  // and ready within 0.05 s of the 4 s mark.
  run.world->run_seconds(3.9);
  EXPECT_FALSE(run.ready());
  ASSERT_TRUE(run.step_until_ready());
  EXPECT_NEAR(run.world->time() - applied_at, 4.0, 0.05);
  // One successful GET in the log shows that the configuration was fetched once, not again during
  // the pause.
  EXPECT_EQ(engine::log_count("GET " + server.url("/config.json") + " 200"), 1);
}

// Steps the first screen one frame at a time up to the frame whose step 2
// delivered the configuration's download.
bool step_until_downloaded(StartWorld& run, const std::string& url) {
  // Waits for exactly one matching line, so it suits the first download of a run; after a second
  // one the count would be 2 and the condition could no longer hold.
  return testing_support::step_until(
      *run.world, [&] { return engine::log_count("GET " + url + " 200") == 1; }, 20s);
}

// A large configuration would freeze the window for the time of its parse:
// the frame that delivered the download hands the text to the JSON worker
// and applies nothing; the parse comes back, and is applied, on a later frame.
TEST(DataLoader, TheConfigurationIsParsedOffTheFrameThatDeliveredIt) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(step_until_downloaded(run, server.url("/config.json")));
  // Remembers the frame of the download, to be compared with the frame in which the values arrive.
  const std::uint64_t downloaded_at = run.world->frame_count();
  EXPECT_FALSE(game::DataLoader::alreadyloaded);
  EXPECT_EQ(facade().admobid, "cadre-app-0001") << "nothing applied in the frame of the download";
  EXPECT_FALSE(run.world->ads().initialised());
  EXPECT_EQ(run.world->service<engine::JsonParser>().pending(), 1u) << "the parse is in flight";

  ASSERT_TRUE(
      testing_support::step_until(*run.world, [] { return game::DataLoader::alreadyloaded; }));
  // Strictly greater: a parse done and applied in the frame of the download would give an equal
  // count and fail.
  EXPECT_GT(run.world->frame_count(), downloaded_at);
  EXPECT_EQ(facade().admobid, "a");
  EXPECT_EQ(facade().adscounter, 4);
  EXPECT_TRUE(run.world->ads().initialised());
  // Once the result has been delivered, the worker must hold nothing more for this world.
  EXPECT_EQ(run.world->service<engine::JsonParser>().pending(), 0u);
}

// The player may leave the first screen while its configuration is parsed:
// the parse's result finds nobody waiting and is dropped.
TEST(DataLoader, LeavingTheFirstScreenDuringTheParseAppliesNothing) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(step_until_downloaded(run, server.url("/config.json")));
  // Guards the premise: if the parse had already come back, leaving the scene now would prove
  // nothing.
  ASSERT_EQ(run.world->service<engine::JsonParser>().pending(), 1u);
  run.world->load_scene(game::level_scene_name);
  // Waits until the worker has no request left, so the checks below look at the state after the
  // result was delivered, not before it.
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [&] { return run.world->service<engine::JsonParser>().pending() == 0; }));
  // A few more frames give a late application the chance to show itself.
  run.world->run_frames(3);
  EXPECT_FALSE(game::DataLoader::alreadyloaded);
  EXPECT_EQ(facade().admobid, "cadre-app-0001");
  EXPECT_FALSE(run.world->prefs().has_key("version"));
}

// Feeds read_adscounter one JSON value at a time. Numbers and numeric text are treated alike,
// fractions are cut toward zero (-4.9 gives -4), and whatever is not wholly a number gives 0, "4x"
// included. The reader never fails: values outside the range of int end at its nearest limit.
TEST(DataLoader, AdscounterIsADecimalNumberTruncatedTowardZeroAndSaturated) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  struct Case {
    const char* json;
    int expected;
    bool saturated;  // a log line says so
  };
  // The limit itself is in range, so 2147483647 is read without a note while 1e12 gives the same
  // number with one. The text "1e400" is beyond a double and still saturates instead of becoming
  // 0, whereas "nan" has no nearest limit and gives 0 silently.
  const Case cases[] = {
      {R"({"n":4})", 4, false},
      {R"({"n":"4"})", 4, false},
      {R"({"n":4.9})", 4, false},
      {R"({})", 0, false},
      {R"({"n":-4.9})", -4, false},
      {R"({"n":" 7 "})", 7, false},
      {R"({"n":"4.9"})", 4, false},
      {R"({"n":"+2"})", 2, false},
      {R"({"n":"four"})", 0, false},
      {R"({"n":"4x"})", 0, false},
      {R"({"n":""})", 0, false},
      {R"({"n":true})", 0, false},
      {R"({"n":null})", 0, false},
      {R"({"n":"nan"})", 0, false},
      {R"({"n":2147483647})", most, false},
      {R"({"n":1e12})", most, true},
      {R"({"n":-1e12})", least, true},
      {R"({"n":"1e400"})", most, true},
      {R"({"n":"-inf"})", least, true},
      {R"({"n":18446744073709551615})", most, true},
  };
  for (const Case& c : cases) {
    const engine::JsonParse parsed = engine::Json::parse(c.json);
    ASSERT_TRUE(parsed.ok()) << c.json;
    std::string note;
    // In the {} row the key is missing, so the lookup itself has to cope with an absent member,
    // and the result is 0 as for null.
    EXPECT_EQ(game::read_adscounter(parsed.value["n"], &note), c.expected) << c.json;
    // The note must be filled exactly when the value was clamped; a note on a merely unreadable
    // value fails as well.
    EXPECT_EQ(!note.empty(), c.saturated) << c.json << ": " << note;
  }
}

TEST(DataLoader, AdscounterAsTextAndIdentifiersOverTheCapArriveThroughTheDownload) {
  LoopbackServer server;
  const std::string long_id(300, 'z');
  // The first identifier is plain ASCII and 300 bytes long. The other starts with an escaped
  // character that takes two bytes in UTF-8 and goes on with 255 letters, 257 bytes in all, so a
  // cap of 256 has to drop just one letter.
  serve(server, R"({"adscounter":"12","admobinter":")" + long_id + R"(","admobid":"\u00e9)" +
                    std::string(255, 'y') + R"("})");
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(
      testing_support::step_until(*run.world, [] { return game::DataLoader::alreadyloaded; }));
  EXPECT_EQ(facade().adscounter, 12);
  EXPECT_EQ(facade().admobinter, std::string(256, 'z'));
  // A two-byte character is kept whole: 2 + 254 bytes.
  EXPECT_EQ(facade().admobid, "\xc3\xa9" + std::string(254, 'y'));
  EXPECT_EQ(facade().admobbanner, "") << "a missing identifier overwrites the facade's own";
  EXPECT_EQ(
      engine::log_count("remote configuration: admobinter is 300 bytes long, kept its first 256"),
      1);
  EXPECT_FALSE(run.world->prefs().has_key("version")) << "no version given, none recorded";
}

TEST(DataLoader, EnteringTheFirstScreenAgainDownloadsButAppliesNothing) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  ASSERT_TRUE(run.step_until_ready());
  // The splash's connection check takes the player on to the level scene;
  // from there the first screen is entered again.
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [&] { return run.world->active_scene_index() == game::level_scene_index; }));
  // Served from here on in place of the first configuration, with different values, so that
  // applying it by mistake would be visible in the facade.
  serve(server, R"({"admobid":"other","adscounter":9})");
  run.world->load_scene(game::splash_scene_name);
  run.world->step();
  const std::string downloaded = "GET " + server.url("/config.json") + " 200";
  // The log still holds the first visit's line, so the second download is recognised by a count of
  // 2.
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [&] { return engine::log_count(downloaded) == 2; }, 20s));
  // Ready in the frame of the download, with no four-second pause.
  EXPECT_TRUE(run.ready());
  EXPECT_EQ(server.hits("/config.json"), 2);
  // The first visit's values stay: alreadyloaded is static and was set then, so it outlives the
  // loader object that set it.
  EXPECT_EQ(facade().admobid, "a");
  EXPECT_EQ(facade().adscounter, 4);
}

// Calls the probe function directly. The length of the result carries the verdict: a page that
// counts gives exactly 80 characters, a failure gives an empty string.
TEST(DataLoader, TheProbeKeepsEightyCharactersOfA2xxPageAndNothingElse) {
  LoopbackServer server;
  server.route("/ten", LoopbackServer::text("0123456789"));
  server.route("/long", LoopbackServer::text(std::string(200, 'p')));
  server.route("/odd", LoopbackServer::text("odd", 299));
  server.route("/empty", LoopbackServer::text("", 204));
  server.route("/missing", LoopbackServer::text("gone", 404));
  // The routes stand before the world is made, and the function is called on the loader of a
  // loaded splash scene, because it is a member of that component.
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  game::DataLoader& loader = *run.world->find_object_of_type<game::DataLoader>();

  const std::string ten = loader.GetHtmlFromUri(server.url("/ten"));
  // A page of 10 characters is filled up with 70 NULs, so callers must not take the size as the
  // length of the page.
  ASSERT_EQ(ten.size(), 80u);
  EXPECT_EQ(ten.substr(0, 10), "0123456789");
  EXPECT_EQ(ten.substr(10), std::string(70, '\0'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/long")), std::string(80, 'p'));
  // An empty page with status 204 still gives 80 NULs and so differs from a failure. Status 299 is
  // turned down like 404, although it also lies between 200 and 299.
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/empty")), std::string(80, '\0'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/odd")), "");
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/missing")), "");
  // Nothing listens on this port, so the connection is refused; an address that cannot be parsed
  // gives the same empty result.
  EXPECT_EQ(
      loader.GetHtmlFromUri("http://127.0.0.1:" + std::to_string(testing_support::unused_port())),
      "");
  EXPECT_EQ(loader.GetHtmlFromUri("not an address"), "");

  // Only the start of the page is read: one over web.max_bytes (4000 here),
  // announced or not, passes; so does one that stalls after its first 80.
  server.route("/huge", LoopbackServer::large(5000, true));
  server.route("/huge-streamed", LoopbackServer::large(5000, false));
  // Sends 80 characters and then waits for 60 s with the rest. The result must come back from
  // those 80 alone, without the word "rest" or the end of the page.
  server.route("/stalls", LoopbackServer::stalled(std::string(80, 's') + "rest", 80, 60s));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/huge")), std::string(80, 'x'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/huge-streamed")), std::string(80, 'x'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/stalls")), std::string(80, 's'));
}

// A probe page that sends its first 80 characters and then stalls for 5 s
// (well past the 1 s probe time-out) counts as a connection.
TEST(DataLoader, AProbePageThatStallsAfterItsStartLetsTheConfigurationLoad) {
  LoopbackServer server;
  serve(server, abcd_config);
  server.route("/probe.html", LoopbackServer::stalled(std::string(200, 'h'), 80, 5s));
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  // The verdict is already in when load_scene returns, so a probe that had waited for the whole
  // page would have written its line by now.
  EXPECT_EQ(engine::log_count("no internet "), 0);
  ASSERT_TRUE(testing_support::step_until(
      *run.world, [] { return game::DataLoader::alreadyloaded; }, 20s));
  EXPECT_EQ(facade().admobid, "a");
}

struct Card {
  std::string name;
  int level = 0;
};
// Maps JSON members to the fields of Card for the array reader. It stays in the same namespace as
// Card so that template code elsewhere can find it through its argument.
void json_fields(engine::JsonFields& fields, Card& card) {
  fields("name", card.name);
  fields("level", card.level);
}

// A member that Card does not map, such as "extra", is skipped without spoiling its record.
TEST(JsonHelper, ReadsABareArrayOfRecordsInOrder) {
  const auto cards = game::JsonHelper::GetArray<Card>(
      R"([{"name":"knight","level":2},{"name":"archer","level":5,"extra":1}])");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, "knight");
  EXPECT_EQ(cards[0].level, 2);
  EXPECT_EQ(cards[1].name, "archer");
  EXPECT_EQ(cards[1].level, 5);
  // Malformed text gives an empty list just as "[]" does, so a caller cannot tell the two apart
  // from the result.
  EXPECT_TRUE(game::JsonHelper::GetArray<Card>("[{\"name\":").empty());
  EXPECT_TRUE(game::JsonHelper::GetArray<Card>("[]").empty());
}

// What a hostile or broken server does to the first screen: each case ends
// in the ready state in the very frame its one log line is written (no
// pause), and applies nothing: the facade keeps its own values, no version
// is stored and the loader leaves the advert package alone.
struct Hostile {
  const char* what;
  LoopbackServer::Response probe;
  LoopbackServer::Response config;
  std::string log_part;  // exactly one line starts with this
  std::string names;     // and holds this
};

// Every case gets its own server and world, so neither log lines, facade values nor stored
// preferences carry over from the case before. The loop stops at the frame that writes the
// expected line and examines that frame before stepping on.
TEST(DataLoader, HostileConfigurationsAndServersStillReachTheReadyState) {
  const auto page = LoopbackServer::text("<html>up</html>", 200, "text/html");
  const auto json = [](std::string text, int status = 200) {
    return LoopbackServer::text(std::move(text), status, "application/json");
  };
  // A whole configuration, announced as longer than it is.
  auto cut_short = json(abcd_config);
  // The automatic length is switched off so that the false one is the one sent: 500 bytes are
  // promised, far fewer arrive, and the client must see a broken transfer even though the text it
  // received is valid JSON.
  cut_short.announce_length = false;
  cut_short.headers.emplace_back("Content-Length", "500");
  const std::string not_applied = "remote configuration not applied: ";
  // Begins with the general prefix and adds the GET, which separates downloads that failed from
  // texts that arrived but could not be used.
  const std::string failed_get = not_applied + "GET ";
  // The numbers sit just past their limits: 300 nested arrays against 256 levels, 5000 bytes
  // against 4000. Several error statuses carry a perfectly usable configuration, which shows that
  // the status decides and not the body. The last rows break the probe instead and serve a good
  // configuration that must not be applied.
  const Hostile cases[] = {
      {"malformed", page, json(R"({"admobid":"x")"), not_applied, ""},
      {"not an object", page, json(R"(["admobid","x"])"), not_applied, "not a JSON object"},
      {"nested too deep", page, json(std::string(300, '[') + std::string(300, ']')), not_applied,
       "nested deeper than 256 levels"},
      {"over the size limit", page, LoopbackServer::large(5000), failed_get,
       "response body larger than 4000 bytes"},
      {"an error page", page, LoopbackServer::text("not found", 404), failed_get,
       "HTTP status 404"},
      {"404 with a JSON object", page, json(R"({"error":1})", 404), failed_get, "HTTP status 404"},
      {"500 with a configuration", page, json(R"({"admobid":"","adscounter":0})", 500), failed_get,
       "HTTP status 500"},
      {"503 with a configuration", page, json(abcd_config, 503), failed_get, "HTTP status 503"},
      {"299 with a configuration", page, json(abcd_config, 299), failed_get, "HTTP status 299"},
      {"cut short", page, cut_short, failed_get, "transfer closed"},
      {"empty", page, json(""), not_applied, ""},
      {"download never answered", page, LoopbackServer::silent(), failed_get, "timed out"},
      {"download trickles", page, LoopbackServer::trickled(abcd_config, 1s), failed_get,
       "timed out"},
      {"probe never answered", LoopbackServer::silent(), json(abcd_config), "no internet ", ""},
      {"probe trickles", LoopbackServer::trickled("<html>up</html>", 1s), json(abcd_config),
       "no internet ", ""},
      {"probe hung up", LoopbackServer::closed(), json(abcd_config), "no internet ", ""},
      {"probe status 299", LoopbackServer::text("odd", 299), json(abcd_config), "no internet ", ""},
  };
  for (const Hostile& c : cases) {
    LoopbackServer server;
    server.route("/probe.html", c.probe);
    server.route("/config.json", c.config);
    StartWorld run(server.url(""));
    // Collects afresh from the log on each call, so the same lambda serves as the waiting
    // condition and, a few frames later, as the final count.
    const auto logged = [&] {
      std::vector<std::string> found;
      for (const std::string& line : engine::log_lines()) {
        if (line.rfind(c.log_part, 0) == 0) found.push_back(line);
      }
      return found;
    };
    run.world->load_scene(game::splash_scene_name);
    // The 20 s limit leaves room for the rows that can end only through a time-out.
    ASSERT_TRUE(testing_support::step_until(
        *run.world, [&] { return !logged().empty(); }, 20s))
        << c.what;
    // No frame is stepped between finding the line and this check; a ready state that came one
    // frame later would fail.
    EXPECT_TRUE(run.ready()) << c.what << ": ready in the frame of the line";
    EXPECT_FALSE(run.world->ads().initialised()) << c.what;
    // Three more frames let a repeated report appear before the lines are counted.
    run.world->run_frames(3);
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.names), std::string::npos) << c.what << ": " << lines[0];
    // For failed downloads the line must also name the full address, and no line may record a
    // success for it.
    if (c.log_part == failed_get) {
      EXPECT_EQ(lines[0].rfind(failed_get + server.url("/config.json") + " failed: ", 0), 0u)
          << lines[0];
      EXPECT_EQ(engine::log_count("GET " + server.url("/config.json") + " 200"), 0) << c.what;
    }
    EXPECT_FALSE(game::DataLoader::alreadyloaded) << c.what;
    // The probe rows reach these checks too, so a good configuration behind a failed probe leaves
    // the same values as a bad one.
    EXPECT_EQ(facade().admobid, "cadre-app-0001") << c.what << ": the facade keeps its own ids";
    EXPECT_EQ(facade().admobinter, "cadre-inter-0001") << c.what;
    EXPECT_EQ(facade().adscounter, 3) << c.what;
    EXPECT_FALSE(run.world->prefs().has_key("version")) << c.what;
  }
}

// The advert network of a run whose configuration server answers 404 with a
// JSON body is the network of a run without any server. (One run at a time:
// the facade is a singleton of the run.)
TEST(DataLoader, AFailedDownloadStartsTheAdvertNetworkWithTheFacadesOwnIdsAsOffline) {
  // Takes a run from the splash scene to the level scene and returns the ids its advert network
  // was started with. The network is awaited in the level scene, because a failed download leaves
  // it unstarted on the first screen.
  const auto network_ids = [](StartWorld& run, bool offline) {
    run.world->load_scene(game::splash_scene_name);
    // Offline, the level scene is opened from the first screen's play button.
    if (offline) {
      run.world->step();
      EXPECT_TRUE(testing_support::click(*run.world, "btn_play"));
    }
    // With a working probe the splash moves on by itself even though the configuration failed; the
    // offline run gets here through the click above.
    EXPECT_TRUE(run.step_until_scene(game::level_scene_index));
    EXPECT_TRUE(
        testing_support::step_until(*run.world, [&] { return run.world->ads().initialised(); }));
    EXPECT_EQ(facade().adscounter, 3);
    return run.world->ads().unit_ids();
  };
  // Declared outside the block so that the ids outlive the first run, whose world and server end
  // with the block before the offline run begins.
  engine::Advertising::UnitIds with_404;
  {
    LoopbackServer server;
    serve(server, "{}");
    // Replaces the configuration route that serve() set up, while the probe keeps answering, so
    // only the download fails.
    server.route("/config.json", LoopbackServer::text(R"({"error":1})", 404, "application/json"));
    StartWorld run(server.url(""));
    with_404 = network_ids(run, false);
  }
  EXPECT_EQ(with_404.banner, "cadre-banner-0001");
  EXPECT_EQ(with_404.interstitial, "cadre-inter-0001");
  EXPECT_EQ(with_404.rewarded, "cadre-reward-0001");

  StartWorld offline("http://127.0.0.1:" + std::to_string(testing_support::unused_port()));
  // The offline run has to yield the same three ids, which ties both kinds of failure to one
  // behaviour.
  const engine::Advertising::UnitIds alone = network_ids(offline, true);
  EXPECT_EQ(with_404.banner, alone.banner);
  EXPECT_EQ(with_404.interstitial, alone.interstitial);
  EXPECT_EQ(with_404.rewarded, alone.rewarded);
}

TEST(DataLoader, WithNothingListeningTheScreenIsReadyAtOnceAndTheButtonsWork) {
  StartWorld run("http://127.0.0.1:" + std::to_string(testing_support::unused_port()));
  run.world->load_scene(game::splash_scene_name);
  EXPECT_TRUE(run.ready()) << "ready in the creation hook";
  EXPECT_EQ(engine::log_count("no internet "), 1);

  // Play after an advert: an interstitial request, then the level scene.
  run.world->step();
  // The click goes through the interface, so it also shows that the button can be reached once the
  // screen is ready.
  ASSERT_TRUE(testing_support::click(*run.world, "btn_play_advert"));
  run.world->step();
  EXPECT_EQ(run.world->active_scene_index(), game::level_scene_index);
  // The request is counted after the scene has changed, so it must survive the unloading of the
  // first screen.
  run.world->run_seconds(0.6);
  EXPECT_EQ(facade().requests_counted(), 1);
}

TEST(DataLoader, AnEmptyConfigurationAddressIsReportedAndTheScreenGoesOn) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  game::DataLoader& loader = *run.world->find_object_of_type<game::DataLoader>(true);
  EXPECT_FALSE(run.ready());
  // The same screen with the address left empty in the scene.
  run.world->step();
  ASSERT_TRUE(run.step_until_ready());
  // The regular scene does fill in the address, which makes the empty one below a special case and
  // not the normal state.
  EXPECT_FALSE(loader.OriginalJsonSite.empty());

  StartWorld empty(server.url(""));
  // Builds the smallest scene the loader can run in: a holder, the two indicators and the loader
  // itself. OriginalJsonSite is deliberately not set, while the probe address is, so the loader
  // gets past the connection check and meets the empty address.
  empty.world->register_scene("bare", 7, [](engine::World& w) {
    auto& holder = w.create_object("holder");
    auto& loading = w.create_object("Loading", &holder);
    auto& next = w.create_object("Loading1", &holder);
    // Starts hidden, because its becoming active is the sign of readiness that the test waits for.
    next.set_active(false);
    auto* bare = holder.add_component<game::DataLoader>();
    bare->probe_address = w.settings().address("net.probe_url", "/probe.html");
    // No layout wires these two fields here, so the loader is given the objects by hand.
    bare->Loading = &loading;
    bare->Loading1 = &next;
  });
  empty.world->load_scene("bare");
  ASSERT_TRUE(testing_support::step_until(
      *empty.world, [&] { return empty.world->find_object("Loading1")->active_self(); }));
  EXPECT_EQ(engine::log_count(" ads empty"), 1);
  // The server has a valid configuration, yet nothing is applied, since the loader was never told
  // where to find it.
  EXPECT_FALSE(game::DataLoader::alreadyloaded);
}

}  // namespace
