#include "platform/frame_pace.h"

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

}  // namespace
