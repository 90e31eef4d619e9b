/*
 * Checks the service that turns objects about the vertical axis towards a point over a given time.
 * Each test builds its own world, asks for turns with look_at_y(), steps frames and compares
 * headings with the linear share of the turn due by then. Frames are a sixtieth of a second, so a
 * 0.5 second turn takes 30. The tests also cover replacing a turn, objects destroyed during one
 * and a target with no horizontal direction.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::heading_degrees;
using engine::Tweens;

engine::Settings quiet_settings() {
  engine::set_log_echo(false);
  return engine::Settings{};
}

// Headings compared on the circle.
void expect_heading(const engine::SceneObject& object, float degrees) {
  // The remainder lies between -360 and 360 and is folded into -180 to 180, so headings of 190 and
  // -170 count as equal.
  float diff = std::fmod(heading_degrees(object) - degrees, 360.0f);
  if (diff > 180.0f) diff -= 360.0f;
  if (diff < -180.0f) diff += 360.0f;
  EXPECT_NEAR(diff, 0.0f, 0.05f) << "heading " << heading_degrees(object);
}

TEST(Tweens, TurnsAboutTheVerticalAxisOnlyAndArrivesAtTheDuration) {
  engine::World world(quiet_settings());
  // A player archer's turn acts on its parent, which may already be turned.
  auto& holder = world.create_object("holder");
  holder.set_euler_angles({0.0f, 30.0f, 0.0f});
  auto& archer = world.create_object("archer", &holder);
  // The local yaw of -30 cancels the holder's 30, so the world heading starts at 0 while the tilts
  // of 20 and 10 remain to be preserved.
  archer.set_local_rotation(engine::quat_from_euler_degrees({20.0f, -30.0f, 10.0f}));
  archer.set_position({1.0f, 0.0f, 1.0f});
  expect_heading(archer, 0.0f);

  auto& tweens = world.service<Tweens>();
  // Above and to the +x side: only the heading follows it.
  tweens.look_at_y(archer, {11.0f, 5.0f, 1.0f}, 0.5f);
  // Seen from the archer the target is 10 along +x, a heading of 90. Half the duration has gone,
  // so half the turn is done.
  world.run_frames(15);
  expect_heading(archer, 45.0f);
  EXPECT_TRUE(tweens.is_turning(archer));
  world.run_frames(15);
  expect_heading(archer, 90.0f);
  EXPECT_FALSE(tweens.is_turning(archer));

  const glm::vec3 euler = archer.euler_angles();
  EXPECT_NEAR(euler.x, 20.0f, 0.05f);
  EXPECT_NEAR(euler.z, 10.0f, 0.05f);
  EXPECT_NEAR(euler.y, 90.0f, 0.05f);
  // Further frames must not carry a finished turn past its target.
  world.run_frames(10);
  expect_heading(archer, 90.0f);
}

TEST(Tweens, TakesTheShortestWayRound) {
  engine::World world(quiet_settings());
  auto& unit = world.create_object("unit");
  unit.set_euler_angles({0.0f, 170.0f, 0.0f});
  auto& tweens = world.service<Tweens>();
  // Heading 0 faces +z, so sine gives x and cosine gives z. The target lies one unit away at -170,
  // only 20 degrees on from 170.
  tweens.look_at_y(unit,
                   unit.position() + glm::vec3(std::sin(glm::radians(-170.0f)), 0.0f,
                                               std::cos(glm::radians(-170.0f))),
                   0.2f);
  world.run_frames(6);  // half way: through 180, not through 0
  expect_heading(unit, 180.0f);
  world.run_frames(6);
  expect_heading(unit, -170.0f);
}

TEST(Tweens, NewerLookAtReplacesTheOlder) {
  engine::World world(quiet_settings());
  auto& unit = world.create_object("unit");
  auto& tweens = world.service<Tweens>();
  tweens.look_at_y(unit, {10.0f, 0.0f, 0.0f}, 1.0f);
  world.run_frames(30);
  expect_heading(unit, 45.0f);

  tweens.look_at_y(unit, {-10.0f, 0.0f, 0.0f}, 0.5f);  // from 45 to -90: back through 0
  // The count is read before a frame runs, so the replacement must happen within the call itself.
  EXPECT_EQ(tweens.active_count(), 1u);
  world.run_frames(15);
  // The new turn covers 135 degrees from 45 down to -90; half of it is 67.5, which leaves -22.5.
  expect_heading(unit, -22.5f);
  world.run_frames(15);
  expect_heading(unit, -90.0f);
  world.run_frames(30);  // the older turn is gone for good
  expect_heading(unit, -90.0f);
  EXPECT_EQ(tweens.active_count(), 0u);
}

TEST(Tweens, TurnsEndingEarlierLeaveTheOthersFoundAndReplaceable) {
  engine::World world(quiet_settings());
  auto& tweens = world.service<Tweens>();
  auto& quick = world.create_object("quick");
  auto& slow = world.create_object("slow");
  auto& late = world.create_object("late");
  // This turn is the first added and ends after about 6 frames, so the later ones must still be
  // found by their objects once it is gone.
  tweens.look_at_y(quick, {10.0f, 0.0f, 0.0f}, 0.1f);
  tweens.look_at_y(slow, {10.0f, 0.0f, 0.0f}, 1.0f);
  tweens.look_at_y(late, {10.0f, 0.0f, 0.0f}, 1.0f);
  world.run_frames(12);  // the quick turn is over
  EXPECT_FALSE(tweens.is_turning(quick));
  ASSERT_TRUE(tweens.is_turning(late));
  tweens.look_at_y(late, {-10.0f, 0.0f, 0.0f}, 0.5f);
  EXPECT_EQ(tweens.active_count(), 2u);
  world.run_frames(30);
  expect_heading(late, -90.0f);
  // 12 and then 30 frames have run, 42 of the 60 this turn takes, so it stands at 63 degrees:
  // replacing the late turn did not disturb it.
  expect_heading(slow, 42.0f / 60.0f * 90.0f);
  expect_heading(quick, 90.0f);
}

TEST(Tweens, TurnGoesOnFromWhereSomethingElseTurnedTheObject) {
  // Turned after the look, by its own hand or its parent's, the object's next
  // step starts from the heading it has then, not the one the turn began at.
  for (const bool by_parent : {false, true}) {
    engine::World world(quiet_settings());
    auto& holder = world.create_object("holder");
    auto& archer = world.create_object("archer", &holder);
    auto& tweens = world.service<Tweens>();
    tweens.look_at_y(archer, {10.0f, 0.0f, 0.0f}, 0.5f);  // from 0 to 90
    (by_parent ? holder : archer).set_euler_angles({0.0f, 30.0f, 0.0f});
    world.step();
    SCOPED_TRACE(by_parent ? "parent turned" : "object turned");
    expect_heading(archer, 3.0f);
    world.run_frames(29);
    expect_heading(archer, 90.0f);
  }
}

TEST(Tweens, TurnOfADestroyedObjectVanishes) {
  engine::World world(quiet_settings());
  auto& tweens = world.service<Tweens>();
  auto& doomed = world.create_object("doomed");
  auto& other = world.create_object("other");
  tweens.look_at_y(doomed, {0.0f, 0.0f, -5.0f}, 1.0f);
  tweens.look_at_y(other, {5.0f, 0.0f, 0.0f}, 1.0f);
  // The object goes while its turn is still pending. Nothing cancels the turn by hand; the service
  // has to drop it while stepping and keep the other.
  world.destroy(&doomed);
  world.run_frames(2);
  EXPECT_EQ(tweens.active_count(), 1u);
  EXPECT_TRUE(tweens.is_turning(other));
}

TEST(Tweens, PointStraightAboveKeepsTheHeading) {
  engine::World world(quiet_settings());
  auto& unit = world.create_object("unit");
  unit.set_euler_angles({0.0f, 60.0f, 0.0f});
  // The target has no horizontal offset and so gives no heading. Starting from 60 tells a kept
  // heading apart from a fall back to 0, and the zero duration would show a wrong turn at once.
  world.service<Tweens>().look_at_y(unit, unit.position() + glm::vec3(0.0f, 3.0f, 0.0f), 0.0f);
  world.step();
  expect_heading(unit, 60.0f);
}

}  // namespace
