#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"

namespace game {

// Keeps a world-space canvas (a unit's health bar) turned the way the main
// camera looks, optionally on selected axes only, and pushed along its own
// facing by a fixed offset.
class CameraRotateCanvas : public engine::Component {
 public:
  // Which axes follow the camera; all on for a new canvas.
  bool BillboardX = true;
  bool BillboardY = true;
  bool BillboardZ = true;
  // Along the canvas's own forward axis; negative comes towards the camera.
  float OffsetToCamera = 0.0f;

  void start() override;
  void update() override;

 protected:
  // Reset every frame before the offset so the shift never piles up and the
  // canvas follows its parent.
  glm::vec3 localStartPosition{0.0f};
};

}  // namespace game
