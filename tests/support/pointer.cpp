/*
 * Turns world positions into screen points and plays pointer gestures on a world, feeding one
 * input event and then stepping one frame, so that each event is handled before the next is fed.
 */
#include "support/pointer.h"

#include "platform/camera.h"
#include "platform/input.h"

namespace testing_support {

glm::vec2 screen_point(engine::World& world, glm::vec3 world_position) {
  engine::Camera* camera = world.main_camera();
  // Without a main camera the result is the screen's origin, not an error.
  if (camera == nullptr) return {0.0f, 0.0f};
  const glm::vec3 p = camera->world_to_screen_point(world_position);
  return {p.x, p.y};
}

glm::vec2 screen_point(engine::World& world, const engine::SceneObject& object) {
  return screen_point(world, object.position());
}

void press_at(engine::World& world, glm::vec2 point) {
  world.input().feed_press(point);
  world.step();
}

void move_to(engine::World& world, glm::vec2 point, int frames) {
  const glm::vec2 from = world.input().pointer_position();
  for (int i = 1; i <= frames; ++i) {
    // With 4 frames `t` runs 0.25, 0.5, 0.75, 1, so the last frame ends on `point`; with 0 frames
    // nothing moves.
    const float t = static_cast<float>(i) / static_cast<float>(frames);
    world.input().feed_move(from + (point - from) * t);
    world.step();
  }
}

void release(engine::World& world) {
  world.input().feed_release();
  world.step();
}

void drag_through(engine::World& world, const std::vector<glm::vec2>& points, int frames_per_leg) {
  if (points.empty()) return;
  press_at(world, points.front());
  for (std::size_t i = 1; i < points.size(); ++i) move_to(world, points[i], frames_per_leg);
  release(world);
}

void drag(engine::World& world, const engine::SceneObject& from, const engine::SceneObject& to,
          int frames) {
  // Both points are worked out before the press, so a target that moves during the drag isn't
  // followed.
  drag_through(world, {screen_point(world, from), screen_point(world, to)}, frames);
}

}  // namespace testing_support
