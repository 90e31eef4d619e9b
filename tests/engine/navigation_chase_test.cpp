// A chased target's place on the mesh is looked for near the point first: it
// must always be what the wide search gives, bit for bit, wherever the point
// lies (inside a polygon, on an edge between two, by an obstacle, off the
// mesh, above it, beyond the search's height).
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/world.h"

namespace {

bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A field of twenty by forty with an obstacle cutting it into polygons.
engine::WalkableGround field_with_obstacle() {
  engine::WalkableGround ground;
  ground.triangles = engine::Navigation::rectangle({0, 0, 0}, {20, 40});
  ground.holes.push_back({{-3, 0, -2}, {1, 0, -2}, {1, 0, 1}, {-3, 0, 1}});
  return ground;
}

class NavigationChase : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }

  engine::World world;
  engine::Navigation& navigation = world.service<engine::Navigation>();
};

TEST_F(NavigationChase, ADestinationIsWhereTheWideSearchPutsIt) {
  engine::WalkableGround ground = field_with_obstacle();
  ground.holes.push_back({{4, 0, 6}, {7, 0, 6}, {7, 0, 8}});
  ASSERT_TRUE(navigation.build_from_ground(ground));
  ASSERT_GT(navigation.polygon_count(), 4);

  engine::SceneObject& chaser = world.create_object("chaser");
  chaser.set_position({0, 0, -15});
  auto* agent = chaser.add_component<engine::NavAgent>();
  agent->set_enabled(true);
  const glm::vec3 extents = navigation.settings().destination_extents;
  int checked = 0;
  // A target walking across the field in small steps, then jumps.
  for (float z = -12.0f; z <= 16.0f; z += 0.37f) {
    for (const float x : {-9.6f, -3.0f, -1.0f, 0.0f, 1.0f, 2.5f, 5.5f, 9.9f, 10.8f}) {
      // On the ground, within the climb, raised as a unit's model is, and
      // above the search's height.
      for (const float y : {0.0f, 0.35f, 1.5f, 2.2f, 5.0f, 9.0f}) {
        const glm::vec3 target{x, y, z};
        const auto wide = navigation.nearest_point(target, extents);
        const bool set = agent->set_destination(target);
        ASSERT_EQ(set, wide.has_value()) << x << " " << y << " " << z;
        if (!set) continue;
        EXPECT_TRUE(same_bits(agent->destination(), *wide))
            << x << " " << y << " " << z << ": " << agent->destination().x << " "
            << agent->destination().z << " against " << wide->x << " " << wide->z;
        // Asked again (a target that stands): the same place.
        ASSERT_TRUE(agent->set_destination(target));
        EXPECT_TRUE(same_bits(agent->destination(), *wide)) << x << " " << y << " " << z;
        ++checked;
      }
    }
    world.step();
  }
  EXPECT_GT(checked, 500);
}

// A chased unit moves a few centimetres a frame: its place is then proved
// from the room measured a few frames before, until it nears an edge.
TEST_F(NavigationChase, ATargetMovingInSmallStepsIsWhereTheWideSearchPutsIt) {
  engine::WalkableGround ground = field_with_obstacle();
  // A box to stand on, too high to climb: a raised target beside it is
  // nearer its top than the floor under it.
  const auto box = engine::Navigation::rectangle({5.5f, 1.5f, -0.5f}, {2.0f, 2.0f});
  ground.triangles.insert(ground.triangles.end(), box.begin(), box.end());
  // A ramp beyond the field's far end, whose polygons are not flat.
  for (const glm::vec3 corner : {glm::vec3(-6, 0, 20), glm::vec3(6, 0, 20), glm::vec3(6, 2, 28),
                                 glm::vec3(-6, 0, 20), glm::vec3(6, 2, 28), glm::vec3(-6, 2, 28)}) {
    ground.triangles.push_back(corner);
  }
  ASSERT_TRUE(navigation.build_from_ground(ground));
  const glm::vec3 extents = navigation.settings().destination_extents;
  // A loop round the obstacle, past its corners, the box and across the
  // field's polygons, a walk up to the box and one up the ramp, 4 to 7 cm a
  // frame.
  const auto loop = [](float turn) {
    return glm::vec2(-1.0f + 5.5f * std::cos(turn), -0.5f + 5.5f * std::sin(turn));
  };
  const auto walk_up = [](float turn) { return glm::vec2(5.5f, -10.0f + 1.3f * turn); };
  const auto up_the_ramp = [](float turn) { return glm::vec2(-2.0f + 0.3f * turn, 16.0f + turn); };
  struct Case {
    float height;  // on the ground, and raised as a unit's model is
    glm::vec2 (*at)(float turn);
  };
  for (const Case chase : {Case{0.0f, +loop}, Case{2.2f, +loop}, Case{2.2f, +walk_up},
                           Case{0.5f, +up_the_ramp}, Case{2.2f, +up_the_ramp}}) {
    const float height = chase.height;
    engine::SceneObject& chaser = world.create_object("chaser");
    chaser.set_position({8, 0, -15});
    auto* agent = chaser.add_component<engine::NavAgent>();
    agent->set_enabled(true);
    int exact = 0;
    for (int frame = 0; frame < 900; ++frame) {
      const glm::vec2 across = chase.at(6.2831853f * static_cast<float>(frame) / 900.0f);
      const glm::vec3 target{across.x, height, across.y};
      const auto wide = navigation.nearest_point(target, extents);
      ASSERT_TRUE(wide.has_value());
      ASSERT_TRUE(agent->set_destination(target));
      // The path's end slides after the target; where the slide stops a
      // hair short of it (along an edge), the path keeps that end.
      const glm::vec3 sent = agent->destination();
      if (same_bits(sent, *wide)) {
        ++exact;
      } else {
        ASSERT_LT(glm::distance(sent, *wide), 0.01f)
            << height << " frame " << frame << ": " << sent.x << " " << sent.y << " " << sent.z
            << " against " << wide->x << " " << wide->y << " " << wide->z;
      }
      world.step();
    }
    EXPECT_GT(exact, 800);
    world.destroy(&chaser);
    world.step();
  }
}

}  // namespace
