/*
 * Drives an animator by hand with advance() and checks the scale its clips give to objects found
 * by path below the controller. One fixture builds a three-level hierarchy with two clips and
 * starts the first; the tests then read local scales after known times.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/animation.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::AnimationClip;
using engine::Animator;

glm::vec3 uniform(float s) { return {s, s, 1.0f}; }

// A controller on a root whose grandchild "panel/window" pops from 0.5 to 1.5
// and back to 1 in a second.
struct Popping {
  // Members are initialised in the order declared: the world must come first, each parent before
  // its child, and the root before the animator.
  engine::World world;
  engine::SceneObject& root = world.create_object("root");
  engine::SceneObject& panel = world.create_object("panel", &root);
  engine::SceneObject& window = world.create_object("window", &panel);
  Animator& animator = *root.add_component<Animator>();

  Popping() {
    AnimationClip pop{"Pop", 1.0f, false, {}, {}};
    pop.scale_tracks.push_back(
        {"panel/window", {{0.0f, uniform(0.5f)}, {0.5f, uniform(1.5f)}, {1.0f, uniform(1.0f)}}});
    AnimationClip shrink{"Shrink", 0.4f, false, {}, {}};
    shrink.scale_tracks.push_back({"", {{0.0f, uniform(1.0f)}, {0.4f, uniform(0.0f)}}});
    animator.states = {pop, shrink};
    animator.play("Pop");
  }
};

TEST(ScaleTrack, PosesItsObjectLinearlyBetweenKeysAndHoldsTheLastOne) {
  Popping p;
  struct Row {
    float advance;
    float expected;
  };
  // Times reached: 0.25, 0.5, 0.75, 1.0, then past the end.
  for (const Row row :
       {Row{0.25f, 1.0f}, Row{0.25f, 1.5f}, Row{0.25f, 1.25f}, Row{0.25f, 1.0f}, Row{3.0f, 1.0f}}) {
    // Each advance adds to the state's time. At 0.25 the scale is halfway from 0.5 to 1.5, so 1.0;
    // at 0.75 it is halfway from 1.5 to 1.0, so 1.25.
    p.animator.advance(row.advance);
    EXPECT_NEAR(p.window.local_scale().x, row.expected, 1e-5f) << p.animator.state_time();
    EXPECT_FLOAT_EQ(p.window.local_scale().z, 1.0f);
  }
  EXPECT_EQ(p.root.local_scale(), glm::vec3(1.0f)) << "only the track's object moves";
}

TEST(ScaleTrack, AnEmptyPathIsTheControllersOwnObjectAndAnotherStateTakesOver) {
  Popping p;
  p.animator.advance(0.5f);
  p.animator.play("Shrink");
  // Half of the 0.4 second clip, so the root is halfway from 1 to 0. The window was left at the
  // pop's peak, 1.5.
  p.animator.advance(0.2f);
  EXPECT_NEAR(p.root.local_scale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(p.window.local_scale().x, 1.5f, 1e-5f) << "the window keeps its last pose";
}

TEST(ScaleTrack, AMissingObjectIsLoggedOnceAndNothingElseMoves) {
  engine::set_log_echo(false);
  engine::clear_log();
  Popping p;
  // The path is changed before the first advance, so the window is never posed and keeps its scale
  // of 1.
  p.animator.states.edit()[0].scale_tracks[0].path = "panel/door";
  for (int i = 0; i < 5; ++i) p.animator.advance(0.1f);
  EXPECT_EQ(engine::log_count("no object panel/door under root for a scale track"), 1);
  EXPECT_EQ(p.window.local_scale(), glm::vec3(1.0f));
}

}  // namespace
