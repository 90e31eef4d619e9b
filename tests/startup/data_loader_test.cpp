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

constexpr const char* abcd_config =
    R"({"version":"3","admobid":"a","admobbanner":"b","admobinter":"c","admobreward":"d","adscounter":4})";

game::remoteAds& facade() { return *game::remoteAds::instance; }

TEST(DataLoader, AppliesTheConfigurationAndShowsWhatFollowsFourSecondsAfterTheDownload) {
  LoopbackServer server;
  serve(server, abcd_config);
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  EXPECT_TRUE(shown(*run.world, "Loading")) << "the loading indicator shows from the first frame";
  EXPECT_FALSE(shown(*run.world, "Loading1"));
  ASSERT_TRUE(
      testing_support::step_until(*run.world, [] { return game::DataLoader::alreadyloaded; }));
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

  run.world->run_seconds(3.9);
  EXPECT_FALSE(run.ready());
  ASSERT_TRUE(run.step_until_ready());
  EXPECT_NEAR(run.world->time() - applied_at, 4.0, 0.05);
  EXPECT_EQ(engine::log_count("GET " + server.url("/config.json") + " 200"), 1);
}

TEST(DataLoader, AdscounterIsADecimalNumberTruncatedTowardZeroAndSaturated) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  struct Case {
    const char* json;
    int expected;
    bool saturated;  // a log line says so
  };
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
    EXPECT_EQ(game::read_adscounter(parsed.value["n"], &note), c.expected) << c.json;
    EXPECT_EQ(!note.empty(), c.saturated) << c.json << ": " << note;
  }
}

TEST(DataLoader, AdscounterAsTextAndIdentifiersOverTheCapArriveThroughTheDownload) {
  LoopbackServer server;
  const std::string long_id(300, 'z');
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
  serve(server, R"({"admobid":"other","adscounter":9})");
  run.world->load_scene(game::splash_scene_name);
  run.world->step();
  ASSERT_TRUE(run.step_until_ready());
  EXPECT_EQ(server.hits("/config.json"), 2);
  EXPECT_EQ(facade().admobid, "a");
  EXPECT_EQ(facade().adscounter, 4);
  // Ready right after the download, with no four-second pause.
  EXPECT_LT(run.world->time(), 8.0);
}

TEST(DataLoader, TheProbeKeepsEightyCharactersOfA2xxPageAndNothingElse) {
  LoopbackServer server;
  server.route("/ten", LoopbackServer::text("0123456789"));
  server.route("/long", LoopbackServer::text(std::string(200, 'p')));
  server.route("/odd", LoopbackServer::text("odd", 299));
  server.route("/empty", LoopbackServer::text("", 204));
  server.route("/missing", LoopbackServer::text("gone", 404));
  StartWorld run(server.url(""));
  run.world->load_scene(game::splash_scene_name);
  game::DataLoader& loader = *run.world->find_object_of_type<game::DataLoader>();

  const std::string ten = loader.GetHtmlFromUri(server.url("/ten"));
  ASSERT_EQ(ten.size(), 80u);
  EXPECT_EQ(ten.substr(0, 10), "0123456789");
  EXPECT_EQ(ten.substr(10), std::string(70, '\0'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/long")), std::string(80, 'p'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/empty")), std::string(80, '\0'));
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/odd")), "");
  EXPECT_EQ(loader.GetHtmlFromUri(server.url("/missing")), "");
  EXPECT_EQ(
      loader.GetHtmlFromUri("http://127.0.0.1:" + std::to_string(testing_support::unused_port())),
      "");
  EXPECT_EQ(loader.GetHtmlFromUri("not an address"), "");
}

struct Card {
  std::string name;
  int level = 0;
};
void json_fields(engine::JsonFields& fields, Card& card) {
  fields("name", card.name);
  fields("level", card.level);
}

TEST(JsonHelper, ReadsABareArrayOfRecordsInOrder) {
  const auto cards = game::JsonHelper::GetArray<Card>(
      R"([{"name":"knight","level":2},{"name":"archer","level":5,"extra":1}])");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].name, "knight");
  EXPECT_EQ(cards[0].level, 2);
  EXPECT_EQ(cards[1].name, "archer");
  EXPECT_EQ(cards[1].level, 5);
  EXPECT_TRUE(game::JsonHelper::GetArray<Card>("[{\"name\":").empty());
  EXPECT_TRUE(game::JsonHelper::GetArray<Card>("[]").empty());
}

// What a hostile or broken server does to the first screen: each case ends
// in the ready state within its bound, with the facade's own values intact
// unless the case applies something.
struct Hostile {
  const char* what;
  LoopbackServer::Response probe;
  LoopbackServer::Response config;
  std::chrono::milliseconds bound;  // real time from the scene load
  std::string log_part;             // a line holding this is logged
};

TEST(DataLoader, HostileConfigurationsAndServersStillReachTheReadyState) {
  const auto page = LoopbackServer::text("<html>up</html>", 200, "text/html");
  const auto json = [](std::string text) {
    return LoopbackServer::text(std::move(text), 200, "application/json");
  };
  // Probe time-out 1 s, web time-out 1 s: the bounds are those plus a second.
  const Hostile cases[] = {
      {"malformed", page, json(R"({"admobid":"x")"), 1s, "remote configuration not applied: "},
      {"not an object", page, json(R"(["admobid","x"])"), 1s,
       "remote configuration not applied: not a JSON object"},
      {"nested too deep", page, json(std::string(300, '[') + std::string(300, ']')), 1s,
       "remote configuration not applied: nested deeper than 256 levels"},
      {"over the size limit", page, LoopbackServer::large(5000), 1s,
       "remote configuration not applied: response body larger than 4000 bytes"},
      {"an error page", page, LoopbackServer::text("not found", 404), 1s,
       "remote configuration not applied: "},
      {"empty", page, json(""), 1s, "remote configuration not applied: "},
      {"download never answered", page, LoopbackServer::silent(), 2s,
       "remote configuration not applied: "},
      {"download trickles", page, LoopbackServer::trickled(abcd_config, 1s), 2s,
       "remote configuration not applied: "},
      {"probe never answered", LoopbackServer::silent(), json(abcd_config), 2s, "no internet "},
      {"probe trickles", LoopbackServer::trickled("<html>up</html>", 1s), json(abcd_config), 2s,
       "no internet "},
      {"probe hung up", LoopbackServer::closed(), json(abcd_config), 1s, "no internet "},
      {"probe status 299", LoopbackServer::text("odd", 299), json(abcd_config), 1s, "no internet "},
  };
  for (const Hostile& c : cases) {
    LoopbackServer server;
    server.route("/probe.html", c.probe);
    server.route("/config.json", c.config);
    StartWorld run(server.url(""));
    const auto began = std::chrono::steady_clock::now();
    run.world->load_scene(game::splash_scene_name);
    EXPECT_TRUE(run.step_until_ready(c.bound)) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - began, c.bound + 1s) << c.what;
    int matching = 0;
    for (const std::string& line : engine::log_lines()) {
      matching += line.rfind(c.log_part, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(matching, 1) << c.what;
    EXPECT_FALSE(game::DataLoader::alreadyloaded) << c.what;
    EXPECT_EQ(facade().admobid, "cadre-app-0001") << c.what << ": the facade keeps its own ids";
    EXPECT_EQ(facade().adscounter, 3) << c.what;
  }
}

TEST(DataLoader, WithNothingListeningTheScreenIsReadyAtOnceAndTheButtonsWork) {
  StartWorld run("http://127.0.0.1:" + std::to_string(testing_support::unused_port()));
  run.world->load_scene(game::splash_scene_name);
  EXPECT_TRUE(run.ready()) << "ready in the creation hook";
  EXPECT_EQ(engine::log_count("no internet "), 1);

  // Play after an advert: an interstitial request, then the level scene.
  run.world->step();
  ASSERT_TRUE(testing_support::click(*run.world, "btn_play_advert"));
  run.world->step();
  EXPECT_EQ(run.world->active_scene_index(), game::level_scene_index);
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
  EXPECT_FALSE(loader.OriginalJsonSite.empty());

  StartWorld empty(server.url(""));
  empty.world->register_scene("bare", 7, [](engine::World& w) {
    auto& holder = w.create_object("holder");
    auto& loading = w.create_object("Loading", &holder);
    auto& next = w.create_object("Loading1", &holder);
    next.set_active(false);
    auto* bare = holder.add_component<game::DataLoader>();
    bare->probe_address = w.settings().address("net.probe_url", "/probe.html");
    bare->Loading = &loading;
    bare->Loading1 = &next;
  });
  empty.world->load_scene("bare");
  ASSERT_TRUE(testing_support::step_until(
      *empty.world, [&] { return empty.world->find_object("Loading1")->active_self(); }));
  EXPECT_EQ(engine::log_count(" ads empty"), 1);
  EXPECT_FALSE(game::DataLoader::alreadyloaded);
}

}  // namespace
