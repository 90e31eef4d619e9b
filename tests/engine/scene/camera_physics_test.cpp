/*
 * Checks the geometry a scene relies on: rays cast from a camera, raycasts against colliders,
 * conversions between Euler angles and quaternions, and the bounds of random ranges. The ray tests
 * share a headless world and one tilted camera; each adds its own colliders, casts into them and
 * compares the hit with a position worked out by hand. The Euler and random tests need no world.
 */
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

using engine::BoxCollider;
using engine::Camera;
using engine::PlaneCollider;
using engine::World;

class RayTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  World world{testing_support::headless_settings(dir.str())};
  Camera* camera = nullptr;

  void SetUp() override {
    auto& cam = world.create_object("camera");
    // Ten up and ten back, tilted down by 45 degrees, the forward ray meets y = 0 at the world's
    // origin. The ground raycast further down counts on this, so the position and the tilt must
    // change together.
    cam.set_position({0, 10, -10});
    cam.set_euler_angles({45, 0, 0});  // looking down at 45 degrees
    camera = cam.add_component<Camera>();
  }
};

TEST_F(RayTest, ScreenCentreRayFollowsTheCameraForward) {
  const auto ray = camera->screen_point_to_ray(world.screen_size() * 0.5f);
  EXPECT_NEAR(ray.direction.y, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(ray.direction.z, std::sqrt(0.5f), 1e-5f);
}

TEST_F(RayTest, WorldPointRoundTripsThroughTheScreen) {
  const glm::vec3 point(1.5f, 0.0f, 2.0f);
  const glm::vec3 screen = camera->world_to_screen_point(point);
  const auto ray = camera->screen_point_to_ray({screen.x, screen.y});
  // The screen point carries no usable depth into the ray, so it is recovered by solving origin.y
  // + t * direction.y = 0. This works because the chosen point lies on y = 0.
  const float t = -ray.origin.y / ray.direction.y;
  const glm::vec3 back = ray.origin + ray.direction * t;
  EXPECT_NEAR(back.x, point.x, 1e-3f);
  EXPECT_NEAR(back.z, point.z, 1e-3f);
  // Right of centre on the screen is +x in the world.
  EXPECT_GT(screen.x, world.screen_size().x * 0.5f);
}

TEST_F(RayTest, NearestHitInTheMaskWins) {
  auto& ground = world.create_object("ground");
  ground.layer = 3;
  ground.add_component<PlaneCollider>();
  auto& near_box = world.create_object("near");
  near_box.layer = 5;
  near_box.set_position({0, 0.5f, 0});
  near_box.add_component<BoxCollider>()->size = {1, 1, 1};
  auto& far_box = world.create_object("far");
  far_box.layer = 5;
  far_box.set_position({0, 0.5f, 3});
  far_box.add_component<BoxCollider>()->size = {1, 1, 2};

  // The ray runs along +z at the height of both box centres. It enters the near box at z = 0 - 1/2
  // = -0.5 and would enter the far one at 3 - 2/2 = 2.
  const engine::Ray down_z{{0, 0.5f, -5}, {0, 0, 1}};
  auto hit = world.physics().raycast(down_z, engine::layer_bit(5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &near_box);
  EXPECT_NEAR(hit->point.z, -0.5f, 1e-5f);

  // Both boxes are on layer 5, so with the near one inactive the same ray and mask must reach the
  // far one.
  near_box.set_active(false);
  hit = world.physics().raycast(down_z, engine::layer_bit(5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &far_box);

  const auto to_ground = camera->screen_point_to_ray(world.screen_size() * 0.5f);
  hit = world.physics().raycast(to_ground, engine::layer_bit(3));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &ground);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
  EXPECT_NEAR(hit->point.z, 0.0f, 1e-3f);
  // The ray that just hit the ground finds nothing when the mask names a layer no object here is
  // on.
  EXPECT_FALSE(world.physics().raycast(to_ground, engine::layer_bit(7)));
}

TEST_F(RayTest, RotatedAndScaledBoxIsHitInItsOwnSpace) {
  auto& box = world.create_object("box");
  box.set_position({5, 0, 0});
  box.set_euler_angles({0, 45, 0});
  box.set_local_scale({2, 1, 1});
  box.add_component<BoxCollider>();
  const engine::Ray ray{{5, 5, 0}, {0, -1, 0}};
  auto hit = world.physics().raycast(ray, ~0u);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, 0.5f, 1e-4f);
  // Along the box's turned x axis, 0.9 is inside the doubled box and 1.2 is not.
  const glm::vec3 axis = box.right();
  // The axis is turned by 45 degrees, so 0.9 along it is about 0.64 in both x and z. A box that
  // ignored the rotation ends at 0.5 in z and would be missed.
  const glm::vec3 inside = box.position() + axis * 0.9f;
  // Here the offset is about 0.85 in x and z, still within the turned box's world-aligned bounds
  // (about 1.06 each way), so a test against those bounds alone would wrongly report a hit.
  const glm::vec3 outside = box.position() + axis * 1.2f;
  EXPECT_TRUE(world.physics().raycast({{inside.x, 5, inside.z}, {0, -1, 0}}, ~0u));
  EXPECT_FALSE(world.physics().raycast({{outside.x, 5, outside.z}, {0, -1, 0}}, ~0u));
}

TEST(Euler, AnglesFollowZThenXThenYAndWrapInto0To360) {
  const glm::vec3 cases[] = {{30, 0, 0}, {0, 200, 0}, {10, 20, 30}, {330, 45, 270}};
  for (const auto& degrees : cases) {
    const glm::quat q = engine::quat_from_euler_degrees(degrees);
    const glm::vec3 back = engine::euler_degrees_from_quat(q);
    const glm::quat again = engine::quat_from_euler_degrees(back);
    // The angles may come back as another triple for the same rotation, so rotations are compared.
    // A quaternion and its negative turn alike, hence the absolute value of the dot product.
    EXPECT_NEAR(std::abs(glm::dot(q, again)), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  // Tilting down by 30 degrees is +30 about x; yaw 90 turns +z towards +x.
  const glm::vec3 f = engine::quat_from_euler_degrees({0, 90, 0}) * glm::vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);
  const glm::vec3 down = engine::quat_from_euler_degrees({30, 0, 0}) * glm::vec3(0, 0, 1);
  EXPECT_LT(down.y, 0.0f);
}

TEST(RandomRanges, IntegersExcludeTheTopAndFloatsIncludeBothEnds) {
  engine::Random random(7);
  bool saw_low = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = random.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    // Bounds checks alone would pass if 0 never came up; this records that the low end is really
    // drawn.
    saw_low = saw_low || v == 0;
    const float f = random.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(saw_low);
  // An empty integer range gives back its bound, although the top is otherwise excluded.
  EXPECT_EQ(random.range(4, 4), 4);
  engine::Random a(99);
  engine::Random b(99);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

}  // namespace
