/*
 * Drives the rating prompt through launches of the game that share one data folder, so that what
 * one run stores decides what the next one shows. A test configures the RateBox at launch, lets
 * simulated time pass, clicks a button or calls a static method, then counts dialogs and reads the
 * stored values. Two clocks are at work: run_seconds and run_frames move the world, which the
 * launch delay follows, while the wall clock "now", which the cooldown follows, moves only when a
 * test assigns it. The server's hit count tells whether a connection check was sent.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "rating/prompt_runs.h"
#include "support/ui_clicks.h"

namespace {

using rating_test::ask_at_launch;
using rating_test::minute;
using rating_test::Prefs;
using rating_test::PromptRuns;
using rating_test::RateBox;
using testing_support::click;

TEST_F(PromptRuns, AFirstRunCountsItsSessionRemembersTheVersionAndAsksHalfAMinuteAfterStart) {
  launch([](RateBox& box) {
    ask_at_launch(box);
    // In minutes: 0.5 is 30 s, so at 29.5 s no dialog is up yet and at 30.5 s there is one.
    box.delayAfterLaunch = 0.5f;
  });
  // The session is counted at launch, before the delay has run and whether or not a dialog ever
  // shows.
  EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 1);
  EXPECT_EQ(string_pref(Prefs::APP_VERSION, "-1"), version());
  world->run_seconds(29.5);
  EXPECT_EQ(dialogs(), 0);
  world->run_seconds(1.0);
  EXPECT_EQ(dialogs(), 1);
}

TEST_F(PromptRuns, OnlyEveryThirdSessionAsksAtLaunchOrOnACustomEvent) {
  for (int session = 1; session <= 9; ++session) {
    const bool qualifies = session % 3 == 0;
    // Taken anew in each session, because the custom event at the end of the previous one may have
    // sent a check of its own.
    const int checks = server.hits(rating_test::probe_path);
    launch([](RateBox& box) {
      ask_at_launch(box);
      box.showOnAlternateSessions = true;
      box.alternateSessionCount = 3;
      box.requireInternetConnection = true;
      box.customEventCount = 1;
    });
    settle();
    EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), session);
    // Sessions 3, 6 and 9 qualify. The others are ruled out before the network is asked.
    EXPECT_EQ(server.hits(rating_test::probe_path), checks + (qualifies ? 1 : 0)) << session;
    EXPECT_EQ(RateBox::instance->right_session(), qualifies) << session;
    EXPECT_EQ(dialogs(), qualifies ? 1 : 0) << "launch of session " << session;
    RateBox::IncreaseEventCount();
    settle();
    // Two, because the launch dialog is still open when the event adds another.
    EXPECT_EQ(dialogs(), qualifies ? 2 : 0) << "custom event of session " << session;
  }
}

TEST_F(PromptRuns, APeriodOfZeroNeverQualifies) {
  struct Case {
    const char* what;
    int sessions;
    int events;
  };
  // Each row sets one period to 0 and leaves the other way of asking open. With 0 sessions, the
  // launch and each event would ask if the session qualified; with 0 events, each session
  // qualifies and only an event could ask. A remainder by 0 is undefined in C++, so a period of 0
  // cannot simply go into "count % period".
  for (const Case& c : {Case{"alternateSessionCount 0", 0, 1}, Case{"customEventCount 0", 1, 0}}) {
    SCOPED_TRACE(c.what);
    // Empties the store so that each row counts its events from zero: 3 sessions of 12 events make
    // the 36 below.
    store([](engine::Preferences& prefs) { prefs.delete_all(); });
    for (int session = 1; session <= 3; ++session) {
      launch([&](RateBox& box) {
        box.showOnAlternateSessions = true;
        box.alternateSessionCount = c.sessions;
        box.customEventCount = c.events;
        box.displayOnLaunch = c.sessions == 0;
      });
      world->run_frames(3);
      for (int event = 0; event < 12; ++event) RateBox::IncreaseEventCount();
      world->run_frames(3);
      EXPECT_EQ(dialogs(), 0) << "session " << session;
    }
    EXPECT_EQ(int_pref(Prefs::EVENT_COUNT), 36) << "every event is still counted";
  }
}

TEST_F(PromptRuns, WithoutAConnectionNeitherTheSessionNorTheEventCounts) {
  auto needs_connection = [](RateBox& box) {
    ask_at_launch(box);
    box.showOnAlternateSessions = true;
    box.alternateSessionCount = 1;
    box.requireInternetConnection = true;
  };
  // The server has no route for this path, so the check fails. With a period of 1 the session
  // would qualify, but it is counted only once its check has succeeded.
  launch(needs_connection, "/unreachable");
  settle();
  EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 0);
  EXPECT_EQ(dialogs(), 0);

  // A session that qualifies without a check still checks before a custom event.
  launch(
      [](RateBox& box) {
        // Without alternate sessions the launch counts its session unchecked, which makes this
        // number 1. The event waits for its own check, and when that fails it is not counted.
        box.requireInternetConnection = true;
        box.customEventCount = 1;
      },
      "/unreachable");
  RateBox::IncreaseEventCount();
  settle();
  EXPECT_EQ(int_pref(Prefs::EVENT_COUNT), 0);
  EXPECT_EQ(dialogs(), 0);

  launch(needs_connection);
  settle();
  EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 2) << "the second and this one counted";
  EXPECT_EQ(dialogs(), 1);
}

TEST_F(PromptRuns, LaterKeepsThePromptAwayForItsCooldown) {
  auto prompt = [](RateBox& box) {
    ask_at_launch(box);
    box.delayAfterLaunch = 0.5f;
    box.requireInternetConnection = true;
    box.customEventCount = 1;
  };
  launch(prompt);
  world->run_seconds(0.5 * minute + 0.1);
  ASSERT_EQ(dialogs(), 1);
  ASSERT_TRUE(click(*world, "laterButton"));
  EXPECT_EQ(int_pref(Prefs::POSTPONED), 1);
  // Kept as text: some 63.9 billion seconds do not fit a 32-bit integer.
  EXPECT_EQ(string_pref(Prefs::POSTPONE_TIME, ""), std::to_string(now));

  const std::int64_t later_at = now;
  // Ten minutes into a cooldown of 60. The simulated minute that follows is twice the launch
  // delay, so it is the cooldown that holds the dialog back.
  now = later_at + 10 * 60;
  launch(prompt);
  world->run_seconds(minute);
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(int_pref(Prefs::POSTPONED), 1);
  // A custom event in the cooldown asks nothing, not even the network.
  const int checks = server.hits(rating_test::probe_path);
  RateBox::IncreaseEventCount();
  settle();
  EXPECT_EQ(dialogs(), 0);
  EXPECT_EQ(server.hits(rating_test::probe_path), checks);

  // One minute past the cooldown. The launch itself clears the flag, before any dialog is up.
  now = later_at + 61 * 60;
  launch(prompt);
  EXPECT_EQ(int_pref(Prefs::POSTPONED), 0);
  world->run_seconds(0.5 * minute - 0.5);
  EXPECT_EQ(dialogs(), 0) << "the launch delay still applies";
  world->run_seconds(1.0);
  EXPECT_EQ(dialogs(), 1);
}

TEST_F(PromptRuns, ADamagedPostponeTimeCountsAsLongAgo) {
  store([&](engine::Preferences& prefs) {
    prefs.set_int(Prefs::POSTPONED, 1);
    prefs.set_string(Prefs::POSTPONE_TIME, "yesterday");
  });
  // The stored time is judged during the launch, so the log has to be emptied before it.
  engine::clear_log();
  launch(ask_at_launch);
  world->run_frames(3);
  EXPECT_EQ(dialogs(), 1);
  EXPECT_EQ(int_pref(Prefs::POSTPONED), 0);
  EXPECT_EQ(engine::log_count("rating prompt: the time of the last \"later\" (yesterday) is not a "
                              "number; its cooldown counts as over"),
            1);
}

TEST_F(PromptRuns, AGoodRatingOpensTheStorePageAndTheSameVersionIsNotAskedAgain) {
  launch(ask_at_launch);
  world->run_frames(3);
  // Four equals minRatingToPublish, so this is the lowest rating that still leads to the store.
  ASSERT_TRUE(click(*world, "star_4"));
  engine::clear_log();
  ASSERT_TRUE(click(*world, "rateButton"));
  EXPECT_EQ(engine::log_count(std::string("open url ") + rating_test::store_base +
                              "/store/apps/details?id=com.cadreclash.game"),
            1);
  EXPECT_EQ(int_pref(Prefs::RATED), 1);

  launch(ask_at_launch);
  EXPECT_FALSE(RateBox::instance) << "the prompt removed itself at creation";
  // Show and IncreaseEventCount are static, so they can still be called when the prompt is gone,
  // and must then do nothing.
  RateBox::Show();
  RateBox::IncreaseEventCount();
  world->run_seconds(1.0);
  EXPECT_EQ(dialogs(), 0);
}

TEST_F(PromptRuns, APoorRatingOpensThePreparedMailAndKeepsThePrompt) {
  auto prompt = [](RateBox& box) {
    ask_at_launch(box);
    box.toEmail = "help@cadreclash.example";
    box.subject = "Cadre Clash: ideas & bugs";
    box.text = "Très bien, but+more levels?";
    box.includeGivenRating = true;
  };
  launch(prompt);
  world->run_frames(3);
  // Two is below the minimum of 4, so the same button prepares a mail and does not open the store.
  ASSERT_TRUE(click(*world, "star_2"));
  engine::clear_log();
  ASSERT_TRUE(click(*world, "rateButton"));
  // Letters and digits stay, the rest is percent-encoded from its UTF-8 bytes: a space is %20, '+'
  // is %2B, and '&' is %26, which keeps it from starting a new field. includeGivenRating appends "
  // [2 Stars]" to the subject.
  const std::string mail =
      "mailto:help@cadreclash.example"
      "?subject=Cadre%20Clash%3A%20ideas%20%26%20bugs%20%5B2%20Stars%5D"
      "&body=Tr%C3%A8s%20bien%2C%20but%2Bmore%20levels%3F";
  EXPECT_EQ(engine::log_count("open url " + mail), 1) << engine::log_lines().back();
  EXPECT_EQ(int_pref(Prefs::RATED), 0);

  launch(prompt);
  world->run_frames(3);
  EXPECT_EQ(dialogs(), 1) << "nothing was stored, so the prompt comes back";
}

// With nothing on the machine to open a link, neither answer is stored as
// given: the log says why, and the next launch asks again.
TEST_F(PromptRuns, ARatingWhoseLinkCannotOpenIsNotStoredAndTheLogSaysWhy) {
  const struct {
    const char* star;
    std::string address;
  } rows[] = {
      {"star_5",
       std::string(rating_test::store_base) + "/store/apps/details?id=com.cadreclash.game"},
      {"star_1", "mailto:help@cadreclash.example?subject=Hi&body=Ideas"},
  };
  auto prompt = [](RateBox& box) {
    ask_at_launch(box);
    box.toEmail = "help@cadreclash.example";
    box.subject = "Hi";
    box.text = "Ideas";
    box.includeGivenRating = false;
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.star);
    launch(prompt);
    // Set after the launch, since it belongs to the world's System and each launch makes a new
    // world. The text it returns is the reason given in the log line.
    world->service<engine::System>().url_backend = [](const std::string&) {
      return std::string("no xdg-open on the PATH");
    };
    world->run_frames(3);
    ASSERT_TRUE(click(*world, row.star));
    engine::clear_log();
    ASSERT_TRUE(click(*world, "rateButton"));
    EXPECT_EQ(engine::log_count("cannot open url " + row.address + ": no xdg-open on the PATH"), 1)
        << engine::log_lines().back();
    EXPECT_EQ(engine::log_count("open url " + row.address), 0);
    // The second row depends on this as well: a stored rating would make its prompt remove itself
    // at launch.
    EXPECT_EQ(int_pref(Prefs::RATED), 0);

    launch(prompt);
    world->run_frames(3);
    EXPECT_EQ(dialogs(), 1) << "the prompt comes back";
  }
}

TEST_F(PromptRuns, ANewVersionAfterARatingStartsOverOnlyWhenAskedToAfterUpdates) {
  for (const bool show_after_update : {true, false}) {
    SCOPED_TRACE(show_after_update ? "showAfterUpdateOnAndroid" : "not after updates");
    // The state of a rated older version with counters running and a postponement open, so a reset
    // that misses one value shows.
    store([](engine::Preferences& prefs) {
      prefs.delete_all();
      prefs.set_int(Prefs::RATED, 1);
      prefs.set_string(Prefs::APP_VERSION, "0.0.1-old");
      prefs.set_int(Prefs::SESSION_COUNT, 7);
      prefs.set_int(Prefs::EVENT_COUNT, 5);
      prefs.set_int(Prefs::POSTPONED, 1);
      prefs.set_string(Prefs::POSTPONE_TIME, "123");
    });
    launch([&](RateBox& box) {
      ask_at_launch(box);
      box.showAfterUpdateOnAndroid = show_after_update;
    });
    // The new version is stored on both paths, even when the prompt removes itself.
    EXPECT_EQ(string_pref(Prefs::APP_VERSION, "-1"), version());
    EXPECT_EQ(static_cast<bool>(RateBox::instance), show_after_update);
    if (show_after_update) {
      EXPECT_EQ(int_pref(Prefs::RATED), 0);
      EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 1) << "reset, then this session counted";
      EXPECT_EQ(int_pref(Prefs::EVENT_COUNT), 0);
      EXPECT_EQ(int_pref(Prefs::POSTPONED), 0);
      EXPECT_EQ(string_pref(Prefs::POSTPONE_TIME, ""), "0");
      world->run_frames(3);
      EXPECT_EQ(dialogs(), 1);
    } else {
      EXPECT_EQ(int_pref(Prefs::RATED), 1);
      EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 7) << "a removed prompt counts nothing";
    }
  }
}

TEST_F(PromptRuns, NeverRemovesThePromptForGoodUntilAHardReset) {
  launch(ask_at_launch);
  world->run_frames(3);
  ASSERT_TRUE(click(*world, "optOutButton"));
  EXPECT_EQ(int_pref(Prefs::OPTED_OUT), 1);
  // The prompt is gone as soon as the button is clicked, without waiting for the next launch.
  EXPECT_FALSE(RateBox::instance);
  RateBox::Later();
  RateBox::Rate(5);
  EXPECT_EQ(int_pref(Prefs::POSTPONED), 0) << "a removed prompt takes no answers";
  EXPECT_EQ(int_pref(Prefs::RATED), 0);

  launch(ask_at_launch);
  EXPECT_FALSE(RateBox::instance);
  world->run_frames(3);
  EXPECT_EQ(dialogs(), 0);
}

TEST_F(PromptRuns, AHardResetForgetsEveryAnswerAndTheVersion) {
  launch([](RateBox&) {});
  // Goes through the prompt and so sets both the flag and its time. The values below are written
  // directly, because a real opt-out would remove the very prompt that has to do the reset.
  RateBox::Later();
  world->prefs().set_int(Prefs::RATED, 1);
  world->prefs().set_int(Prefs::OPTED_OUT, 1);
  world->prefs().set_int(Prefs::EVENT_COUNT, 4);
  RateBox::instance->HardResetPrefs();
  for (const std::string& key : {Prefs::SESSION_COUNT, Prefs::EVENT_COUNT, Prefs::RATED,
                                 Prefs::POSTPONED, Prefs::OPTED_OUT}) {
    // has_key makes sure that the reset stores zeros and does not just remove the keys.
    EXPECT_TRUE(world->prefs().has_key(key)) << key;
    EXPECT_EQ(int_pref(key), 0) << key;
  }
  EXPECT_EQ(string_pref(Prefs::POSTPONE_TIME, ""), "0");
  EXPECT_EQ(string_pref(Prefs::APP_VERSION, ""), "-1");
}

TEST_F(PromptRuns, ASecondCopyRemovesItselfAndLeavesTheFirstInCharge) {
  launch(ask_at_launch);
  RateBox* first = RateBox::instance.get();
  // The copy joins the running world, and the step after it gives it time to remove itself before
  // the objects are counted.
  world->build([&] { world->create_object("RateBox").add_component<RateBox>(); });
  world->step();
  EXPECT_EQ(RateBox::instance.get(), first);
  EXPECT_EQ(world->find_objects_of_type<RateBox>().size(), 1u);
  EXPECT_EQ(int_pref(Prefs::SESSION_COUNT), 1) << "the copy counted no session";
}

}  // namespace
