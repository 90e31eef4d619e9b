#include "battle/camera_rotate_canvas.h"

#include <cstring>
#include <optional>

#include "platform/camera.h"
#include "platform/world.h"

namespace game {

namespace {

template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A world-space vector in an object's own space. Where every scale above is
// the same on all three axes (a unit's models), its rotation and the product
// of the scales say it, without the world matrix a moving unit would build
// again for it every frame.
glm::vec3 into_space_of(const engine::SceneObject& object, glm::vec3 world_vector) {
  if (const std::optional<float> scale = object.uniform_scale())
    return (glm::conjugate(object.rotation()) * world_vector) / *scale;
  return object.inverse_transform_vector(world_vector);
}

// The way every bar faces under the camera `eye`: worked out again only when
// the camera turns, and shared by all the bars rather than kept by each.
const glm::quat& facing_under(const engine::SceneObject& eye) {
  struct Facing {
    bool known = false;
    glm::quat eye_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat facing{1.0f, 0.0f, 0.0f, 0.0f};
  };
  thread_local Facing last;
  const glm::quat eye_rotation = eye.rotation();
  if (!last.known || !same_bits(eye_rotation, last.eye_rotation)) {
    last.eye_rotation = eye_rotation;
    last.facing = engine::SceneObject::looking_along(eye.forward(), eye.up());
    last.known = true;
  }
  return last.facing;
}

}  // namespace

void CameraRotateCanvas::start() { localStartPosition = object().local_position(); }

void CameraRotateCanvas::update() {
  engine::SceneObject& self = object();
  engine::Camera* camera = world().main_camera();
  // Every bar faces the way the camera looks.
  const glm::quat facing =
      camera != nullptr ? facing_under(camera->object()) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // With every axis following the camera under a parent scaled alike on all
  // three, the parent's world rotation, read once, says the bar's own and
  // its offset, worked out as the general steps below work them out.
  const engine::SceneObject* parent = self.parent();
  const bool all_axes = BillboardX && BillboardY && BillboardZ;
  if (camera != nullptr && all_axes && parent != nullptr) {
    if (const std::optional<float> scale = parent->uniform_scale()) {
      const glm::quat held = parent->rotation();
      self.set_rotation(facing);
      const glm::quat turned = held * self.local_rotation();
      const glm::vec3 shift = (turned * glm::vec3(0.0f, 0.0f, 1.0f)) * OffsetToCamera;
      self.set_local_position(localStartPosition + (glm::conjugate(held) * shift) / *scale);
      return;
    }
  }
  if (camera != nullptr) self.set_rotation(facing);
  if (!all_axes) {
    glm::vec3 angles = engine::euler_degrees_from_quat(self.rotation());
    if (!BillboardX) angles.x = 0.0f;
    if (!BillboardY) angles.y = 0.0f;
    if (!BillboardZ) angles.z = 0.0f;
    self.set_rotation(engine::quat_from_euler_degrees(angles));
  }
  // The offset along the bar's own facing, in its parent's space: the bar
  // follows its parent and the shift never piles up.
  glm::vec3 shift = self.forward() * OffsetToCamera;
  if (parent != nullptr) shift = into_space_of(*parent, shift);
  self.set_local_position(localStartPosition + shift);
}

}  // namespace game
