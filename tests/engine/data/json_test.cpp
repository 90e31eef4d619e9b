/*
 * Exercises the JSON reader in three ways: as a tree read through typed getters, as a source for
 * plain structs, and as a worker that parses for routines in a running world. The struct tests go
 * through the json_fields overloads, which pair each JSON name with a member. The worker tests use
 * a component that hands its text over when it starts, suspends, and keeps the result when it is
 * resumed. Delivery needs frames, so those tests must step the world until the result is there.
 * Bad input is expected to come back as an error text with a null value.
 */
#include "platform/json.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/world.h"
#include "support/loopback_server.h"
#include "support/test_world.h"

namespace {

using engine::Json;

TEST(JsonReader, ReadsATreeWithTypedGettersAndDefaults) {
  const auto parsed = Json::parse(R"({"name": "cadre", "count": 15, "scale": 0.5, "on": true,
                                      "list": [1, "two", null, {"x": 3}], "big": 3000000000,
                                      "whole": 4.0, "frac": 4.5})");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const Json& root = parsed.value;
  EXPECT_TRUE(root.is_object());
  EXPECT_EQ(root.get_string("name"), "cadre");
  EXPECT_EQ(root.get_int("count"), 15);
  EXPECT_FLOAT_EQ(root.get_float("scale"), 0.5f);
  EXPECT_TRUE(root.get_bool("on"));
  EXPECT_EQ(root.get_int("whole"), 4);
  // The getters return the caller's default instead of rounding or cutting: 4.0 is read as 4,
  // while 4.5 gives the -1 passed in.
  EXPECT_EQ(root.get_int("frac", -1), -1) << "not a whole number";
  EXPECT_EQ(root.get_int("big", -1), -1) << "outside int";
  EXPECT_EQ(root.get_int("name", 7), 7) << "another type";
  EXPECT_EQ(root.get_string("missing", "none"), "none");
  // A lookup that finds nothing gives a null value that can be indexed again, so a chain of keys
  // needs no check at each step.
  EXPECT_TRUE(root["missing"]["deeper"].is_null());
  const Json list = root["list"];
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.at(0).as_int(), 1);
  EXPECT_EQ(list.at(1).as_string(), "two");
  EXPECT_TRUE(list.at(2).is_null());
  EXPECT_EQ(list.at(3).get_int("x"), 3);
  EXPECT_TRUE(list.at(99).is_null());
  EXPECT_EQ(list.items().size(), 4u);
  EXPECT_TRUE(list.members().empty());
  EXPECT_EQ(root.members().size(), 8u);
  EXPECT_TRUE(root.items().empty());
}

TEST(JsonReader, AValueOutlivesItsParse) {
  // Declared outside the block so that it is read after the parse result is gone. A value that
  // only pointed into that result would dangle here.
  Json inner;
  {
    const auto parsed = Json::parse(R"({"a": {"b": [10, 20]}})");
    inner = parsed.value["a"]["b"];
  }
  EXPECT_EQ(inner.at(1).as_int(), 20);
}

TEST(JsonReader, BadTextGivesAnErrorInsteadOfThrowing) {
  // In turn: empty text, an object left open, a comma before the closing bracket, two cut-off
  // literals, and a missing colon.
  for (const char* text : {"", "{", "[1, 2,]", "{\"a\": tru}", "nul", "{\"a\" 1}"}) {
    const auto parsed = Json::parse(text);
    EXPECT_FALSE(parsed.ok()) << text;
    EXPECT_TRUE(parsed.value.is_null()) << text;
  }
  // One level more than max_depth, with each bracket closed, so that depth is the only reason to
  // refuse the text.
  const std::string deep(Json::max_depth + 1, '[');
  const auto refused = Json::parse(deep + std::string(Json::max_depth + 1, ']'));
  EXPECT_NE(refused.error.find("nested deeper"), std::string::npos);
  const auto fine = Json::parse("[\"[[[[\"]");
  EXPECT_TRUE(fine.ok()) << "brackets inside strings do not count";
}

TEST(JsonReader, FileErrorsNameTheFile) {
  testing_support::TempDir dir;
  const std::string missing = (dir.path() / "none.json").string();
  EXPECT_NE(Json::parse_file(missing).error.find(missing), std::string::npos);
  const std::string broken = (dir.path() / "broken.json").string();
  // The unnamed stream is destroyed at the end of the statement, which writes and closes the file
  // before parse_file opens it.
  std::ofstream(broken) << "{\"a\": [1, 2";
  const auto parsed = Json::parse_file(broken);
  EXPECT_FALSE(parsed.ok());
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // error begins with the path.
  EXPECT_EQ(parsed.error.rfind(broken + ": ", 0), 0u);
  const std::string good = (dir.path() / "good.json").string();
  std::ofstream(good) << "{\"a\": [1, 2]}";
  EXPECT_EQ(Json::parse_file(good).value["a"].size(), 2u);
}

struct Banner {
  std::string text;
  float height = 50.0f;
};
// The defaults differ from the values in the test's JSON, so a member that was read can be told
// from one that was kept.
struct Feed {
  std::string title = "untitled";
  int version = 1;
  bool live = false;
  double ratio = 0.5;
  // Starts with an element to show that reading a list replaces it: the result is 1, 2, 3 and not
  // 7, 1, 2, 3.
  std::vector<int> levels{7};
  std::vector<Banner> banners;
  Banner main;
};
// Stands in the same namespace as Banner so that argument-dependent lookup can find it from engine
// code.
void json_fields(engine::JsonFields& fields, Banner& banner) {
  fields("text", banner.text);
  fields("height", banner.height);
}
// A name that does not match the JSON raises no error; the member just keeps its default. The
// elements of banners, and main, are filled through Banner's own overload.
void json_fields(engine::JsonFields& fields, Feed& feed) {
  fields("title", feed.title);
  fields("version", feed.version);
  fields("live", feed.live);
  fields("ratio", feed.ratio);
  fields("levels", feed.levels);
  fields("banners", feed.banners);
  fields("main", feed.main);
}

TEST(JsonRecords, FieldsAreReadByNameAndAWrongTypeKeepsTheField) {
  const auto parsed = Json::parse(R"({"title":"Cadre","version":3,"live":true,"ratio":0.25,
      "levels":[1,2,3],"banners":[{"text":"a"},{"text":"b","height":80}],"main":{"text":"m"},
      "unknown":1})");
  ASSERT_TRUE(parsed.ok());
  Feed feed;
  engine::read_json(parsed.value, feed);
  EXPECT_EQ(feed.title, "Cadre");
  EXPECT_EQ(feed.version, 3);
  EXPECT_TRUE(feed.live);
  EXPECT_EQ(feed.ratio, 0.25);
  EXPECT_EQ(feed.levels, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(feed.banners.size(), 2u);
  EXPECT_EQ(feed.banners[0].text, "a");
  EXPECT_EQ(feed.banners[0].height, 50.0f) << "a missing member keeps the default";
  EXPECT_EQ(feed.banners[1].height, 80.0f);
  EXPECT_EQ(feed.main.text, "m");

  Feed kept;
  // Each member has the wrong type: a number for a string, a string for an int, an object for a
  // list and an array for a Banner. The text "3" is not converted to the number 3.
  engine::read_json(Json::parse(R"({"title":5,"version":"3","levels":{"a":1},"main":[]})").value,
                    kept);
  EXPECT_EQ(kept.title, "untitled");
  EXPECT_EQ(kept.version, 1);
  EXPECT_EQ(kept.levels, (std::vector<int>{7}));
  EXPECT_EQ(kept.main.text, "");
}

}  // namespace

namespace {

// A routine that parses a text on the JSON worker and keeps what came back.
class Parser : public engine::Component {
 public:
  // Must be set before the world's next step, because the start hook passes it on.
  std::string text;
  // Null until the routine has been resumed, which is what the tests wait for.
  std::shared_ptr<engine::JsonWork> result;
  std::uint64_t handed_over = 0;
  std::uint64_t resumed = 0;

  void start() override { start_routine(run()); }

 private:
  // Notes the frame count on both sides of the co_await, so a test can tell whether the routine
  // really was suspended across a frame.
  engine::Routine run() {
    handed_over = world().frame_count();
    auto parsed = co_await world().service<engine::JsonParser>().parse(text);
    resumed = world().frame_count();
    result = std::move(parsed);
  }
};

}  // namespace

TEST(JsonParser, AWorkerParsesAndDeliversOnALaterFrameWhatParseGives) {
  testing_support::TempDir dir;
  engine::World world(testing_support::headless_settings(dir.str()));
  const std::string texts[] = {R"({"admobid":"a","adscounter":4,"list":[1,2,3]})",
                               R"({"admobid":"x")", std::string(300, '[') + std::string(300, ']'),
                               ""};
  for (const std::string& text : texts) {
    auto* parser = world.create_object("parser").add_component<Parser>();
    parser->text = text;
    ASSERT_TRUE(testing_support::step_until(world, [&] { return parser->result != nullptr; }));
    EXPECT_GT(parser->resumed, parser->handed_over) << text << ": never in the same frame";
    const engine::JsonParse direct = engine::Json::parse(text);
    EXPECT_EQ(parser->result->result().error, direct.error) << text;
    // Comparing the dumped text checks the whole tree at once; the failing inputs must match as
    // well.
    EXPECT_EQ(parser->result->result().value.dump(), direct.value.dump()) << text;
  }
  auto& json = world.service<engine::JsonParser>();
  const auto work = json.parse("[1]");
  // Gives the worker time without stepping the world, so the check below shows that waiting alone
  // does not deliver.
  json.wait_for_progress(5.0);
  EXPECT_FALSE(work->done()) << "delivered at a frame's step 2 only";
  ASSERT_TRUE(testing_support::step_until(world, [&] { return work->done(); }));
  EXPECT_EQ(work->result().value.at(0).as_int(), 1);
  EXPECT_EQ(json.pending(), 0u);
}

TEST(JsonParser, AnObjectDestroyedDuringItsParseIsNeverResumed) {
  testing_support::TempDir dir;
  engine::World world(testing_support::headless_settings(dir.str()));
  // About 1.6 million characters (200000 times 8), to keep the worker busy while the object is
  // destroyed. The closing {} follows the last comma and keeps the array valid.
  std::string big = "[";
  for (int i = 0; i < 200000; ++i) big += "{\"n\":1},";
  big += "{}]";
  auto& object = world.create_object("parser");
  object.add_component<Parser>()->text = big;
  world.step();  // the start hook hands the text over
  ASSERT_EQ(world.service<engine::JsonParser>().pending(), 1u);
  world.destroy(&object);
  world.step();
  // The parse still counts as pending after its object is gone, so the world is stepped until the
  // worker's result has been dealt with.
  ASSERT_TRUE(testing_support::step_until(
      world, [&] { return world.service<engine::JsonParser>().pending() == 0; }));
  EXPECT_EQ(world.routine_count(), 0u);
  // And a world closed with a parse in flight.
  world.create_object("second").add_component<Parser>()->text = big;
  // The test ends with this parse pending, so the world's destructor has to cope with it.
  world.step();
  EXPECT_EQ(world.service<engine::JsonParser>().pending(), 1u);
}
