#include "battle/camera_rotate_canvas.h"

#include <cstring>

#include "platform/camera.h"
#include "platform/world.h"

namespace game {

void CameraRotateCanvas::start() { localStartPosition = object().local_position(); }

void CameraRotateCanvas::update() {
  engine::SceneObject& self = object();
  if (engine::Camera* camera = world().main_camera()) {
    // Every bar faces the way the camera looks; worked out again only when
    // the camera turns.
    const engine::SceneObject& eye = camera->object();
    const glm::quat eye_rotation = eye.rotation();
    if (!has_facing_ || std::memcmp(&eye_rotation, &eye_rotation_, sizeof eye_rotation) != 0) {
      eye_rotation_ = eye_rotation;
      facing_ = engine::SceneObject::looking_along(eye.forward(), eye.up());
      has_facing_ = true;
    }
    self.set_rotation(facing_);
  }
  if (!BillboardX || !BillboardY || !BillboardZ) {
    glm::vec3 angles = engine::euler_degrees_from_quat(self.rotation());
    if (!BillboardX) angles.x = 0.0f;
    if (!BillboardY) angles.y = 0.0f;
    if (!BillboardZ) angles.z = 0.0f;
    self.set_rotation(engine::quat_from_euler_degrees(angles));
  }
  // The offset along the bar's own facing, in its parent's space: the bar
  // follows its parent and the shift never piles up.
  glm::vec3 shift = self.forward() * OffsetToCamera;
  if (const engine::SceneObject* parent = self.parent())
    shift = parent->inverse_transform_vector(shift);
  self.set_local_position(localStartPosition + shift);
}

}  // namespace game
