#include "platform/frame_pace.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/world.h"

namespace {

// A frame stepped again to play faster lasts as long as the one before it,
// on the real clock as on the fixed one.
TEST(FramePace, AStepOfAGivenLengthLastsThatLongOnEitherClock) {
  for (const bool real : {false, true}) {
    engine::Settings settings;
    settings.real_clock = real;
    engine::World world(settings);
    world.step();
    const double before = world.time();
    world.step(0.05f);
    EXPECT_FLOAT_EQ(world.delta_time(), 0.05f) << real;
    EXPECT_NEAR(world.time() - before, 0.05, 1e-6) << real;
    EXPECT_EQ(world.frame_count(), 2u);
    // The next frame reads its clock again.
    world.step();
    if (real) {
      EXPECT_LT(world.delta_time(), 0.05f);
    } else {
      EXPECT_FLOAT_EQ(world.delta_time(), settings.fixed_step);
    }
  }
}

// Slow motion: the fixed clock keeps its steps, so a replay plays the same,
// and each stands for more real time; a frame watched on screen moves the
// game's clock by its real length times the scale. A sped-up frame's extra
// step adds no real time, and a scene load ends the slow motion.
TEST(FramePace, ASlowedClockStretchesRealTimeOnTheFixedClockAndShrinksStepsOnAWatchedOne) {
  engine::World world;
  world.register_scene("any", 0, [](engine::World&) {});
  const float step = world.settings().fixed_step;
  world.set_time_scale(0.25f);
  world.step();
  EXPECT_FLOAT_EQ(world.delta_time(), step);
  EXPECT_FLOAT_EQ(world.real_delta_time(), step * 4.0f);
  world.step_shown(0.02f);
  EXPECT_FLOAT_EQ(world.delta_time(), 0.005f);
  EXPECT_FLOAT_EQ(world.real_delta_time(), 0.02f);
  const double watched = world.real_time();
  world.step(world.delta_time());
  EXPECT_EQ(world.real_time(), watched);
  world.set_time_scale(0.0f);
  EXPECT_GT(world.time_scale(), 0.0f) << "a clock that stands still never ends a wait";
  world.set_time_scale(3.0f);
  EXPECT_EQ(world.time_scale(), 1.0f);
  world.set_time_scale(0.5f);
  world.load_scene("any");
  EXPECT_EQ(world.time_scale(), 1.0f);
}

TEST(FramePace, KeepsItsStepsWithinOneToFour) {
  engine::World world;
  auto& pace = world.service<engine::FramePace>();
  EXPECT_EQ(pace.steps_per_frame(), 1);
  pace.set_steps_per_frame(2);
  EXPECT_EQ(pace.steps_per_frame(), 2);
  pace.set_steps_per_frame(0);
  EXPECT_EQ(pace.steps_per_frame(), 1);
  pace.set_steps_per_frame(9);
  EXPECT_EQ(pace.steps_per_frame(), engine::FramePace::max_steps);
}

// Clock readings (seconds) before each frame and the waits they get at 50
// frames a second (a period of 0.02 s).
TEST(FrameTimer, WaitsOutTheRestOfEachPeriodAndStartsAfreshWhenLate) {
  struct Row {
    const char* what;
    std::vector<double> readings;
    std::vector<double> waits;
  };
  const Row rows[] = {
      {"the first frame begins at once", {10.0}, {0.0}},
      {"fast frames wait out their period",
       {10.0, 10.005, 10.021, 10.041},
       {0.0, 0.015, 0.019, 0.019}},
      {"a frame a little late leaves the next one less time, holding the rate",
       {10.0, 10.025, 10.03},
       {0.0, 0.0, 0.01}},
      {"a frame late by more than a period starts the count again",
       {10.0, 10.5, 10.505},
       {0.0, 0.0, 0.015}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    engine::FrameTimer timer(50.0);
    EXPECT_DOUBLE_EQ(timer.period(), 0.02);
    for (std::size_t i = 0; i < row.readings.size(); ++i) {
      EXPECT_NEAR(timer.wait_before_frame(row.readings[i]), row.waits[i], 1e-9) << i;
    }
  }
}

TEST(FrameTimer, NoRateMeansNoWait) {
  for (const double rate : {0.0, -5.0}) {
    engine::FrameTimer timer(rate);
    EXPECT_EQ(timer.wait_before_frame(1.0), 0.0);
    EXPECT_EQ(timer.wait_before_frame(1.0001), 0.0);
  }
}

// A display that holds frames to its refresh gives frames a period apart or
// slower; one that ignores v-sync gives them as fast as they are drawn.
TEST(VsyncJudge, FramesMuchFasterThanTheRefreshMeanNoVsync) {
  const double period = 1.0 / 60.0;
  struct Row {
    const char* what;
    std::vector<double> frames;
    bool held;
  };
  auto repeat = [](std::vector<double> pattern, int times) {
    std::vector<double> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
  };
  const Row rows[] = {
      {"frames at the refresh", repeat({period}, 100), true},
      {"slow frames (a big battle on a slow machine)", repeat({0.05}, 100), true},
      {"a driver queueing two frames ahead, then waiting",
       repeat({0.001, 0.001, period, period, period, period, period, period}, 20), true},
      {"frames drawn as fast as the machine can", repeat({0.004}, 40), false},
      {"fast frames among slow ones, three in four", repeat({0.004, 0.004, 0.004, 0.03}, 10),
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    engine::VsyncJudge judge(period);
    for (const double frame : row.frames) judge.frame_took(frame);
    EXPECT_EQ(judge.held(), row.held);
  }
}

// Once judged without v-sync it stays so: the game's own pace then makes
// frames a period apart, which must not read as v-sync come back.
TEST(VsyncJudge, StaysJudgedWithoutVsync) {
  engine::VsyncJudge judge(1.0 / 60.0);
  for (int i = 0; i < 32; ++i) judge.frame_took(0.002);
  ASSERT_FALSE(judge.held());
  for (int i = 0; i < 100; ++i) judge.frame_took(1.0 / 60.0);
  EXPECT_FALSE(judge.held());
}

}  // namespace
