#include "battle/camera_rotate_canvas.h"

#include "platform/camera.h"
#include "platform/world.h"

namespace game {

void CameraRotateCanvas::start() { localStartPosition = object().local_position(); }

void CameraRotateCanvas::update() {
  engine::SceneObject& self = object();
  if (engine::Camera* camera = world().main_camera()) {
    const engine::SceneObject& eye = camera->object();
    self.look_at(self.position() + eye.forward(), eye.up());
  }
  if (!BillboardX || !BillboardY || !BillboardZ) {
    glm::vec3 angles = engine::euler_degrees_from_quat(self.rotation());
    if (!BillboardX) angles.x = 0.0f;
    if (!BillboardY) angles.y = 0.0f;
    if (!BillboardZ) angles.z = 0.0f;
    self.set_rotation(engine::quat_from_euler_degrees(angles));
  }
  self.set_local_position(localStartPosition);
  self.set_position(self.position() + self.forward() * OffsetToCamera);
}

}  // namespace game
