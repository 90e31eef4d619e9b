/*
 * Sets up a headless world with a tilted camera, a turned unit and a bar object below that unit,
 * then checks where CameraRotateCanvas leaves the bar after frames have run. Each test changes the
 * camera, the unit, a parent or the component's own settings, steps the world, and compares the
 * bar's world axes and position with values worked out from the camera and the unit. A change
 * reaches the bar when frames run, so its pose is read after run_frames. The scene objects belong
 * to the world and are reached through plain pointers.
 */
#include "battle/camera_rotate_canvas.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

class FacingLabel : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<engine::World>(testing_support::headless_settings(dir.str()));
    camera = &world->create_object("Main Camera");
    camera->set_position({0.0f, 10.0f, -10.0f});
    camera->add_component<engine::Camera>();
    // Tilted down by 30 degrees, looking along +z.
    camera->set_euler_angles({30.0f, 0.0f, 0.0f});
    unit = &world->create_object("unit");
    unit->set_position({2.0f, 0.0f, 5.0f});
    // The 70 degree turn makes the bar's local and world rotations differ, so a component that
    // ignored its parent's rotation would fail the facing checks.
    unit->set_euler_angles({0.0f, 70.0f, 0.0f});
    canvas = &world->create_object("canvas_parrent", unit);
    canvas->set_local_position(start);
    label = canvas->add_component<game::CameraRotateCanvas>();
  }

  // Declared before the world so that it is destroyed after it: the world is built on this
  // directory.
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* unit = nullptr;
  engine::SceneObject* canvas = nullptr;
  game::CameraRotateCanvas* label = nullptr;
  const glm::vec3 start{0.0f, 2.0f, 0.0f};
};

void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(FacingLabel, LooksTheWayTheCameraLooksAndKeepsItsPlace) {
  // A 30 degree tilt gives forward.y = -sin 30 = -0.5. This pins the sign of the tilt before the
  // bar is compared with it.
  ASSERT_LT(camera->forward().y, -0.4f) << "the camera looks down";
  EXPECT_TRUE(label->BillboardX && label->BillboardY && label->BillboardZ);
  world->run_frames(3);
  expect_near(canvas->forward(), camera->forward());
  expect_near(canvas->up(), camera->up());
  expect_near(canvas->local_position(), start);
}

TEST_F(FacingLabel, WithoutTheXAxisItDoesNotTiltWithTheCamera) {
  label->BillboardX = false;
  world->run_frames(3);
  EXPECT_NEAR(canvas->forward().y, 0.0f, 1e-4f);
  const glm::vec3 flat = glm::normalize(glm::vec3(camera->forward().x, 0.0f, camera->forward().z));
  expect_near(canvas->forward(), flat);
  const glm::vec3 euler = canvas->euler_angles();
  EXPECT_NEAR(euler.x, 0.0f, 1e-3f);
}

TEST_F(FacingLabel, TheOffsetPushesAlongItsFacingWithoutPilingUp) {
  const float offsets[] = {-0.5f, 0.0f, 0.5f};
  // The unit is unscaled and turns about y, which leaves (0, 2, 0) as it is, so the anchor is (2,
  // 2, 5).
  const glm::vec3 anchor = unit->position() + unit->rotation() * start;
  for (const float offset : offsets) {
    label->OffsetToCamera = offset;
    // Five frames expose an offset added to the previous frame's position: 0.5 would have grown to
    // 2.5.
    world->run_frames(5);
    expect_near(canvas->position(), anchor + camera->forward() * offset);
    const float to_camera = glm::distance(canvas->position(), camera->position());
    const float anchor_to_camera = glm::distance(anchor, camera->position());
    if (offset < 0.0f) {
      EXPECT_LT(to_camera, anchor_to_camera);
    }
    if (offset > 0.0f) {
      EXPECT_GT(to_camera, anchor_to_camera);
    }
  }
}

TEST_F(FacingLabel, FollowsACameraThatTurnsUnderAScaledParent) {
  unit->set_local_scale({2.0f, 2.0f, 2.0f});
  label->OffsetToCamera = -0.5f;
  const float turns[] = {0.0f, 45.0f, 170.0f};
  for (const float yaw : turns) {
    camera->set_euler_angles({30.0f, yaw, 0.0f});
    world->run_frames(2);
    expect_near(canvas->forward(), camera->forward());
    // The parent's scale stretches the local position, giving an anchor at (2, 4, 5), but not the
    // offset, which stays 0.5 world units.
    const glm::vec3 anchor = unit->position() + unit->rotation() * (2.0f * start);
    expect_near(canvas->position(), anchor + camera->forward() * -0.5f);
  }
}

TEST_F(FacingLabel, FollowsItsParent) {
  world->run_frames(2);
  unit->set_position(unit->position() + glm::vec3(3.0f, 0.0f, 1.0f));
  world->run_frames(2);
  expect_near(canvas->position(), unit->position() + unit->rotation() * start);
}

// After every kind of change to what a bar follows, and after a script moved
// the bar itself, one frame puts it where it belongs: under a parent scaled
// alike on every axis and under a squashed one.
TEST_F(FacingLabel, EveryChangeItFollowsReachesItWithinAFrame) {
  auto& holder = world->create_object("holder");
  holder.set_position({-4.0f, 0.0f, 1.0f});
  label->OffsetToCamera = -0.5f;
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  // The changes pile up on one scene in this order, so a later entry starts from what the earlier
  // ones left, such as the holder's turn during the squash.
  const std::vector<Change> changes = {
      {"nothing", [] {}},
      {"the unit walks", [&] { unit->set_position(unit->position() + glm::vec3(1.0f, 0, 0)); }},
      {"the unit turns",
       [&] {
         unit->set_euler_angles({0.0f, 150.0f, 0.0f});
       }},
      {"the unit grows",
       [&] {
         unit->set_local_scale({1.5f, 1.5f, 1.5f});
       }},
      {"the camera turns",
       [&] {
         camera->set_euler_angles({40.0f, 20.0f, 0.0f});
       }},
      {"the offset changes", [&] { label->OffsetToCamera = 0.25f; }},
      {"a script turns and moves the bar",
       [&] {
         canvas->set_local_rotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
         canvas->set_local_position({9.0f, 9.0f, 9.0f});
       }},
      {"the unit joins a scaled holder",
       [&] {
         holder.set_local_scale({2.0f, 2.0f, 2.0f});
         unit->set_parent(&holder, false);
       }},
      {"the holder turns",
       [&] {
         holder.set_euler_angles({0.0f, -35.0f, 0.0f});
       }},
      {"the holder shrinks",
       [&] {
         holder.set_local_scale({0.5f, 0.5f, 0.5f});
       }},
      {"the holder is squashed",
       [&] {
         holder.set_local_scale({1.0f, 0.5f, 1.0f});
       }},
      {"the holder is even again",
       [&] {
         holder.set_local_scale({1.0f, 1.0f, 1.0f});
       }},
  };
  // Lets the starting pose settle, so that the single frame after each change has that change
  // alone to deal with.
  world->run_frames(2);
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    world->run_frames(1);
    expect_near(canvas->forward(), camera->forward());
    expect_near(canvas->up(), camera->up());
    // The full matrix is needed once the holder adds its own turn and scale; the unit's position
    // and rotation alone would miss the scaling.
    const glm::vec3 anchor = glm::vec3(unit->local_to_world() * glm::vec4(start, 1.0f));
    expect_near(canvas->position(), anchor + camera->forward() * label->OffsetToCamera);
  }
}

}  // namespace
