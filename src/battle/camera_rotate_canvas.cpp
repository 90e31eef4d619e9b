#include "battle/camera_rotate_canvas.h"

#include <cstring>

#include "platform/camera.h"
#include "platform/world.h"

namespace game {

namespace {

// A world-space vector in an object's own space. Where every scale above is
// the same on all three axes (a unit's models), its rotation and the product
// of the scales say it, without the world matrix a moving unit would build
// again for it every frame.
glm::vec3 into_space_of(const engine::SceneObject& object, glm::vec3 world_vector) {
  glm::vec3 scale(1.0f);
  for (const engine::SceneObject* o = &object; o != nullptr; o = o->parent()) {
    const glm::vec3 s = o->local_scale();
    if (s.x != s.y || s.y != s.z || s.x == 0.0f)
      return object.inverse_transform_vector(world_vector);
    scale *= s;
  }
  return (glm::conjugate(object.rotation()) * world_vector) / scale;
}

}  // namespace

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
  if (const engine::SceneObject* parent = self.parent()) shift = into_space_of(*parent, shift);
  self.set_local_position(localStartPosition + shift);
}

}  // namespace game
