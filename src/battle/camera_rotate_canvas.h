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

 private:
  // What the bar's local turn and place follow from, with every axis on and
  // a parent whose scales are the same on all three axes.
  struct Step {
    glm::quat facing{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat parent_rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float parent_scale = 1.0f;
    float offset = 0.0f;
    glm::vec3 start{0.0f};
    // Bit for bit: inputs that read the same give the same turn and place.
    [[nodiscard]] bool same_as(const Step& other) const;
  };

  // Read together every frame, so kept together: the last step worked out
  // in full and the local values it set.
  bool has_last_step_ = false;
  Step last_step_;
  glm::quat set_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 set_position_{0.0f};
};

}  // namespace game
