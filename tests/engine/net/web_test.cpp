/*
 * Runs engine::Web against local servers and checks what its requests report. A request from get()
 * finishes while the world steps, so the tests step the world until done() turns true;
 * fetch_blocking() hands back its result with no step at all. Most tests share a fixture with
 * short time-outs, a small body limit and a loopback server, whose routes are set before the
 * request goes out. Later tests wait for a request inside a routine, destroy the world while a
 * request is pending, and ask a file server for paths inside and outside its folder.
 */
#include "platform/web.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/world.h"
#include "support/loopback_server.h"
#include "support/remote_server.h"
#include "support/test_world.h"

namespace {

using engine::Web;
using engine::WebRequest;
using engine::World;
using testing_support::LoopbackServer;
using testing_support::RemoteServerProcess;
using namespace std::chrono_literals;

// Low limits keep the failure tests quick: one second to connect or to finish, and 1000 bytes of
// body, so that a 5000-byte reply is too large and a 1000-byte one just fits.
engine::Settings web_settings(const std::string& data_dir) {
  auto settings = testing_support::headless_settings(data_dir);
  settings.set("web.timeout_seconds", "1");
  settings.set("web.connect_timeout_seconds", "1");
  settings.set("web.max_bytes", "1000");
  return settings;
}

// A port nothing listens on: a server's port, once that server has gone.
int closed_port() {
  // The port is read before gone is destroyed at the end of this function, so the caller gets the
  // number after the server itself has ended.
  LoopbackServer gone;
  return gone.port();
}

class WebTest : public ::testing::Test {
 protected:
  // Order matters here: members are built from top to bottom and destroyed in reverse. The world
  // needs the folder's path, web is a reference obtained from the world, and the folder is removed
  // after both.
  testing_support::TempDir dir;
  World world{web_settings(dir.str())};
  Web& web = world.service<Web>();
  LoopbackServer server;

  // Steps the world for up to 5 s and returns the same request, so that calls can be nested.
  // Running out of time is a non-fatal failure that prints the address; the test then goes on with
  // the unfinished request.
  std::shared_ptr<WebRequest> finish(std::shared_ptr<WebRequest> request) {
    EXPECT_TRUE(testing_support::step_until(
        world, [&] { return request->done(); }, 5s))
        << request->url();
    return request;
  }
};

TEST_F(WebTest, GetDeliversTextStatusAndTypeAtFrameStep) {
  server.route("/hello", LoopbackServer::text("{\"a\":1}", 200, "application/json"));
  auto request = web.get(server.url("/hello"));
  // This must hold even if the reply has already reached the machine, because no step has run
  // since get().
  EXPECT_FALSE(request->done()) << "finished requests are delivered by the frame, not by get()";
  finish(request);
  EXPECT_FALSE(request->failed());
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->status(), 200);
  EXPECT_EQ(request->text(), "{\"a\":1}");
  EXPECT_EQ(request->bytes().size(), 7u);
  EXPECT_EQ(request->content_type(), "application/json");
  EXPECT_EQ(request->describe(), "GET " + server.url("/hello") + " 200");
  // A delivered request stops counting as pending although the test still holds a pointer to it.
  EXPECT_EQ(web.pending(), 0u);
}

TEST_F(WebTest, FailuresSetTheErrorFlagAndKeepTheStatus) {
  server.route("/missing", LoopbackServer::text("no such page", 404));
  server.route("/broken", LoopbackServer::text("oops", 500));
  server.route("/hangup", LoopbackServer::closed());
  struct Case {
    std::string url;
    long status;
    std::string body;
  };
  // A status of 0 stands for no HTTP reply at all, as with the dropped connection and the refused
  // port. The two error pages keep both their status and their text.
  const Case cases[] = {
      {server.url("/missing"), 404, "no such page"},
      {server.url("/broken"), 500, "oops"},
      {server.url("/hangup"), 0, ""},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/refused", 0, ""},
  };
  for (const Case& c : cases) {
    auto request = finish(web.get(c.url));
    EXPECT_TRUE(request->failed()) << c.url;
    EXPECT_FALSE(request->error().empty()) << c.url;
    EXPECT_EQ(request->status(), c.status) << c.url;
    // An error page is still readable: whatever text arrived is kept.
    EXPECT_EQ(request->text(), c.body) << c.url;
  }
}

// The server would answer after a minute; the request gives up at its 1 s
// setting, far sooner, however loaded the machine.
TEST_F(WebTest, SlowServerFailsAtTheTimeOutSetting) {
  server.route("/slow", LoopbackServer::slow(60s));
  auto request = web.get(server.url("/slow"));
  // The wait ends at 30 s, well before the server's answer at 60 s, so a request that is done by
  // then cannot have been ended by the reply.
  ASSERT_TRUE(testing_support::step_until(
      world, [&] { return request->done(); }, 30s));
  EXPECT_TRUE(request->failed());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
}

// libcurl takes a time-out of 0 ms for none at all: one under a millisecond
// must still end a request to a server that never answers.
TEST(WebTimeOut, UnderAMillisecondStillTimesOut) {
  testing_support::TempDir dir;
  auto settings = web_settings(dir.str());
  // This is 0.4 ms, which becomes 0 when cut to whole milliseconds, and 0 would switch the limit
  // off.
  settings.set("web.timeout_seconds", "0.0004");
  World world(settings);
  Web& web = world.service<Web>();
  LoopbackServer server;
  server.route("/silent", LoopbackServer::slow(60s));

  auto request = web.get(server.url("/silent"));
  ASSERT_TRUE(testing_support::step_until(
      world, [&] { return request->done(); }, 30s));
  EXPECT_TRUE(request->failed());
  EXPECT_NE(request->error().find("timed out"), std::string::npos) << request->error();
  // With no time-out passed, the blocking call depends on the same setting and must handle the
  // fraction as well.
  const auto blocking = web.fetch_blocking(server.url("/silent"));
  EXPECT_FALSE(blocking.ok);
  EXPECT_NE(blocking.error.find("timed out"), std::string::npos) << blocking.error;
}

TEST_F(WebTest, BodyOverTheSizeLimitFailsAndIsDropped) {
  // The first two routes send the same 5000 bytes and differ in the flag given to large(); both
  // must fail. The third sends exactly the 1000 bytes allowed, which shows that the limit itself
  // is still accepted.
  server.route("/announced", LoopbackServer::large(5000, true));
  server.route("/streamed", LoopbackServer::large(5000, false));
  server.route("/just-fits", LoopbackServer::large(1000, false));
  for (const char* path : {"/announced", "/streamed"}) {
    auto request = finish(web.get(server.url(path)));
    EXPECT_TRUE(request->failed()) << path;
    EXPECT_NE(request->error().find("larger than 1000 bytes"), std::string::npos)
        << request->error();
    // Unlike the text of an error page, the part of an oversized body that did arrive is not kept.
    EXPECT_TRUE(request->text().empty()) << path;
  }
  auto fits = finish(web.get(server.url("/just-fits")));
  EXPECT_FALSE(fits->failed()) << fits->error();
  EXPECT_EQ(fits->text().size(), 1000u);
}

TEST_F(WebTest, RequestWithoutBodyJudgesOnlyTheOutcome) {
  // Fifty times the 1000-byte setting, so this request could not succeed if the limit were applied
  // to it.
  server.route("/big", LoopbackServer::large(50000));
  auto request = finish(web.get(server.url("/big"), Web::Options{.keep_body = false}));
  EXPECT_FALSE(request->failed()) << "a body that is not kept is not held to the size limit";
  EXPECT_EQ(request->status(), 200);
  EXPECT_TRUE(request->text().empty());
}

TEST_F(WebTest, OnlyHttpAndHttpsAddressesAreFetched) {
  // The lambda is called on the spot: it takes a plain 302 reply and adds the Location header
  // before the route is registered.
  server.route("/to-file", [] {
    auto redirect = LoopbackServer::text("", 302);
    redirect.headers.emplace_back("Location", "file:///etc/passwd");
    return redirect;
  }());
  server.route("/to-hello", [this] {
    auto redirect = LoopbackServer::text("", 302);
    redirect.headers.emplace_back("Location", server.url("/hello"));
    return redirect;
  }());
  server.route("/hello", LoopbackServer::text("hello"));

  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "127.0.0.1/x"}) {
    auto request = web.get(url);
    // A refused address is not reported inside get() either. It fails at the next step, so callers
    // can treat it like a request that went out, and a single step must be enough.
    EXPECT_FALSE(request->done());
    world.step();
    EXPECT_TRUE(request->done()) << url;
    EXPECT_TRUE(request->failed()) << url;
    EXPECT_FALSE(request->error().empty()) << url;
    EXPECT_EQ(request->url(), url);
    EXPECT_FALSE(web.fetch_blocking(url).ok) << url;
  }

  // The first address is ordinary http, so here it is the redirect's target that must be refused.
  // The second redirect shows that redirects as such are followed.
  auto to_file = finish(web.get(server.url("/to-file")));
  EXPECT_TRUE(to_file->failed());
  EXPECT_TRUE(to_file->text().empty());
  auto to_hello = finish(web.get(server.url("/to-hello")));
  EXPECT_FALSE(to_hello->failed()) << to_hello->error();
  EXPECT_EQ(to_hello->text(), "hello");
}

TEST_F(WebTest, BlockingFetchReportsStatusBodyAndError) {
  server.route("/ten", LoopbackServer::text("0123456789"));
  server.route("/odd", LoopbackServer::text("odd", 299));
  server.route("/missing", LoopbackServer::text("gone", 404));
  server.route("/slow", LoopbackServer::slow(8s));
  server.route("/huge", LoopbackServer::large(5000, false));

  const auto ten = web.fetch_blocking(server.url("/ten"));
  EXPECT_TRUE(ten.ok);
  EXPECT_EQ(ten.status, 200);
  EXPECT_EQ(ten.body, "0123456789");
  EXPECT_EQ(ten.error, "");

  // Success is not tied to 200: another status in the 2xx range is ok too.
  const auto odd = web.fetch_blocking(server.url("/odd"));
  EXPECT_TRUE(odd.ok);
  EXPECT_EQ(odd.status, 299);

  struct Case {
    std::string url;
    long status;
  };
  // The status tells how far a fetch got. The slow server would answer after 8 s but the limit is
  // 1 s, so nothing arrived and it stays 0; the huge page had already sent its 200 before its body
  // passed 1000 bytes.
  const Case failures[] = {
      {server.url("/missing"), 404},
      {server.url("/slow"), 0},
      {server.url("/huge"), 200},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", 0},
  };
  for (const Case& c : failures) {
    const auto response = web.fetch_blocking(c.url);
    EXPECT_FALSE(response.ok) << c.url;
    EXPECT_EQ(response.status, c.status) << c.url;
    EXPECT_FALSE(response.error.empty()) << c.url;
  }
}

// Under a minute's time-out setting, a blocking fetch given 0.3 s ends far
// sooner than the setting would let it.
TEST(WebBlocking, BlockingFetchGivesUpAtItsOwnShorterTimeOut) {
  testing_support::TempDir dir;
  auto settings = web_settings(dir.str());
  settings.set("web.timeout_seconds", "60");
  settings.set("web.connect_timeout_seconds", "60");
  World world(settings);
  Web& web = world.service<Web>();
  LoopbackServer server;
  server.route("/silent", LoopbackServer::silent());
  // This page keeps sending a little at a time, so a limit that watched just for an idle
  // connection would not end it. The 0.3 s must cover the whole fetch.
  server.route("/trickle", LoopbackServer::trickled("0123456789", 200ms));
  for (const char* path : {"/silent", "/trickle"}) {
    const auto began = std::chrono::steady_clock::now();
    const auto response = web.fetch_blocking(server.url(path), 0.3);
    // Half of the 60 s setting leaves ample room for a loaded machine and still proves that the
    // shorter limit was the one that counted.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 30s) << path;
    EXPECT_FALSE(response.ok) << path;
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
  }
}

// The start of a page is enough: neither a page that stalls after it nor one
// over the size limit keeps the fetch from succeeding, and only that start
// is kept. An error status still fails.
TEST_F(WebTest, BlockingFetchOfThePageStartDoesNotWaitForTheRest) {
  // The 80 letters a are exactly the start asked for below, so a letter b in a result would mean
  // that too much was kept.
  const std::string page = std::string(80, 'a') + std::string(120, 'b');
  server.route("/stalls", LoopbackServer::stalled(page, 80, 60s));
  server.route("/stalls-early", LoopbackServer::stalled(page, 40, 60s));
  server.route("/huge", LoopbackServer::large(5000, true));
  server.route("/huge-streamed", LoopbackServer::large(5000, false));
  server.route("/short", LoopbackServer::text("0123456789"));
  server.route("/missing", LoopbackServer::text(std::string(200, 'm'), 404));
  struct Case {
    const char* path;
    bool ok;
    std::string body;
  };
  // A page may be shorter than the 80 bytes asked for if it is complete, as /short is with 10. The
  // page at /stalls-early stops after 40 with more to come, so it has neither its start nor its
  // end and must fail once the time is up.
  const Case cases[] = {
      {"/stalls", true, std::string(80, 'a')},
      {"/huge", true, std::string(80, 'x')},
      {"/huge-streamed", true, std::string(80, 'x')},
      {"/short", true, "0123456789"},
      {"/stalls-early", false, ""},
      {"/missing", false, ""},
  };
  for (const Case& c : cases) {
    const auto response = web.fetch_blocking(server.url(c.path), 30.0, 80);
    EXPECT_EQ(response.ok, c.ok) << c.path << ": " << response.error;
    // Status and body are compared for successes alone; the empty bodies listed for the failing
    // cases are placeholders that no check reads.
    if (c.ok) {
      EXPECT_EQ(response.status, 200) << c.path;
      EXPECT_EQ(response.body, c.body) << c.path;
      EXPECT_EQ(response.error, "") << c.path;
    } else {
      EXPECT_FALSE(response.error.empty()) << c.path;
    }
  }
}

// An address or an error text from a server cannot split or forge a line.
TEST_F(WebTest, DescribeEscapesTheAddressAndTheError) {
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/x\nSuccess";
  auto request = finish(web.get(url));
  const std::string line = request->describe();
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // The doubled backslash expects a backslash and the letter n where the address had a real line
  // break, so the word Success stays on the line that reports the failure.
  EXPECT_NE(line.find("/x\\nSuccess failed: "), std::string::npos) << line;
}

TEST(EscapeUrl, EscapesAllButUnreservedCharacters) {
  // A space becomes %20 here, where escape_form writes a plus, and the tilde is left alone. The
  // last case passes its length of 3, because a string built from the literal alone would stop at
  // the zero byte and hold just the a.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d/e?f#g", "a%20b%26c%3Dd%2Fe%3Ff%23g"},
      {"100%", "100%25"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& [raw, escaped] : cases) EXPECT_EQ(engine::escape_url(raw), escaped) << raw;
}

// Waits for a request in a timed routine, the way the game's screens do.
class Fetcher : public engine::Component {
 public:
  std::string url;
  bool await_object = false;  // co_await *request instead of the handle
  // Kept as a member so that a test can watch the request while the routine is still waiting for
  // it.
  std::shared_ptr<WebRequest> request;
  // Stays empty until the routine resumes, which tells a routine that has not resumed from one
  // that received an empty text.
  std::optional<std::string> received;
  bool done_when_resumed = false;

  // The tests set url and await_object after add_component() and before the first step, as the
  // routine started here reads them.
  void start() override { start_routine(fetch()); }

 private:
  engine::Routine fetch() {
    request = world().service<Web>().get(url);
    // Both forms of co_await give back a shared pointer to the finished request, so the code after
    // them need not know which one was used.
    std::shared_ptr<WebRequest> finished;
    if (await_object) {
      finished = co_await *request;
    } else {
      finished = co_await request;
    }
    done_when_resumed = finished->done();
    received = finished->text();
  }
};

TEST_F(WebTest, RoutineResumesInTheFrameItsRequestIsDelivered) {
  server.route("/data", LoopbackServer::text("payload"));
  for (const bool await_object : {false, true}) {
    auto* fetcher = world.create_object("fetcher").add_component<Fetcher>();
    fetcher->url = server.url("/data");
    fetcher->await_object = await_object;
    // This step starts the component, whose routine sends the request and then waits; the check
    // below needs the pointer it stored.
    world.step();
    ASSERT_TRUE(fetcher->request);
    ASSERT_TRUE(testing_support::step_until(
        world, [&] { return fetcher->request->done(); }, 5s));
    // Delivered at step 2 and resumed at step 5 of the same frame.
    ASSERT_TRUE(fetcher->received.has_value());
    EXPECT_EQ(*fetcher->received, "payload");
    EXPECT_TRUE(fetcher->done_when_resumed);
  }
}

TEST_F(WebTest, RoutineOfADestroyedObjectIsNotResumed) {
  // The delay of 200 ms leaves time to destroy the object while its routine is still waiting.
  server.route("/slowish", LoopbackServer::slow(200ms, "late"));
  auto& object = world.create_object("fetcher");
  auto* fetcher = object.add_component<Fetcher>();
  fetcher->url = server.url("/slowish");
  world.step();
  // Copied before the object is destroyed, since fetcher must not be used afterwards. The shared
  // pointer keeps the request itself alive.
  auto request = fetcher->request;
  world.destroy(&object);
  ASSERT_TRUE(testing_support::step_until(
      world, [&] { return request->done(); }, 5s));
  // These extra frames give a routine resumed by mistake the chance to run and touch the destroyed
  // component. The request still receives its text, as it does not depend on whoever was waiting.
  world.run_frames(3);
  EXPECT_EQ(request->text(), "late");
}

TEST(WebLifetime, PendingRequestsEndWhenTheWorldGoes) {
  testing_support::TempDir dir;
  LoopbackServer server;
  server.route("/slow", LoopbackServer::slow(8s));
  // Held by pointer so that the test can end the world early, while the server and the request
  // live on.
  auto world = std::make_unique<World>(web_settings(dir.str()));
  auto request = world->service<Web>().get(server.url("/slow"));
  world->run_frames(2);
  ASSERT_FALSE(request->done());
  // No later step can deliver the request once its world is gone, so the destruction itself must
  // mark it done and failed. Otherwise code holding the pointer would see it pending for good.
  world.reset();
  EXPECT_TRUE(request->done());
  EXPECT_TRUE(request->failed());
  EXPECT_NE(request->error().find("cancelled"), std::string::npos);
}

class RemoteServerTest : public WebTest {
 protected:
  // Builds the folder to be served, with a secret file beside it and two links inside it that lead
  // out to that secret. A server that checked just the text of a path would follow those links.
  void SetUp() override {
    namespace fs = std::filesystem;
    root = dir.path() / "remote";
    fs::create_directories(root / "pictures");
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before a test starts the server.
    std::ofstream(root / "config.json") << "{\"version\":\"3\"}";
    std::ofstream(root / "pictures" / "icon.png") << "PNGDATA";
    std::ofstream(root / "notes.txt") << "hello";
    std::ofstream(dir.path() / "secret.txt") << "SECRET";
    // The link points at the parent of root, so /outside/secret.txt reaches the secret without a
    // single dot segment.
    fs::create_directory_symlink(dir.path(), root / "outside");
    fs::create_symlink(dir.path() / "secret.txt", root / "secret-link.txt");
  }

  std::filesystem::path root;
};

TEST_F(RemoteServerTest, ServesFilesWithTheirContentTypes) {
  RemoteServerProcess tool(root.string());
  ASSERT_GT(tool.port(), 0);
  struct Case {
    std::string path;
    std::string body;
    std::string type;
  };
  // The query is no part of the file name: /notes.txt?cache=1 must find notes.txt.
  const Case cases[] = {
      {"/config.json", "{\"version\":\"3\"}", "application/json"},
      {"/pictures/icon.png", "PNGDATA", "image/png"},
      {"/notes.txt?cache=1", "hello", "text/plain; charset=utf-8"},
  };
  for (const Case& c : cases) {
    auto request = finish(web.get(tool.url(c.path)));
    EXPECT_FALSE(request->failed()) << c.path << ": " << request->error();
    EXPECT_EQ(request->text(), c.body) << c.path;
    EXPECT_EQ(request->content_type(), c.type) << c.path;
  }
  const auto missing = web.fetch_blocking(tool.url("/nothing.json"));
  EXPECT_EQ(missing.status, 404);
}

TEST_F(RemoteServerTest, NothingOutsideTheFolderIsServed) {
  RemoteServerProcess tool(root.string());
  ASSERT_GT(tool.port(), 0);
  // Sent as raw lines because an HTTP client may tidy dot segments away before sending. %2e%2e is
  // an encoded pair of dots and %00 a zero byte; other lines try both links, a path with no
  // leading slash, a method other than GET and an overlong path.
  const std::string lines[] = {
      "GET /../secret.txt HTTP/1.1",
      "GET /%2e%2e/secret.txt HTTP/1.1",
      "GET /pictures/../../secret.txt HTTP/1.1",
      "GET //etc/passwd HTTP/1.1",
      "GET /outside/secret.txt HTTP/1.1",
      "GET /secret-link.txt HTTP/1.1",
      "GET /.. HTTP/1.1",
      "GET /%00 HTTP/1.1",
      "GET secret.txt HTTP/1.1",
      "POST /config.json HTTP/1.1",
      "GET /" + std::string(10000, 'a') + " HTTP/1.1",
  };
  for (const std::string& line : lines) {
    const std::string reply =
        testing_support::raw_request(tool.port(), line + "\r\nHost: 127.0.0.1\r\n\r\n");
    // Searching backwards from position 0 can match at the very start alone, so this accepts any
    // 4xx status and nothing else.
    EXPECT_EQ(reply.rfind("HTTP/1.1 4", 0), 0u) << line << " -> " << reply;
    EXPECT_EQ(reply.find("SECRET"), std::string::npos) << line;
  }
  // A valid path sent in the same raw form gets a 200, so the refusals above are not caused by the
  // way the requests are written.
  EXPECT_EQ(testing_support::raw_request(tool.port(),
                                         "GET /notes.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                .rfind("HTTP/1.1 200", 0),
            0u);
}

}  // namespace
