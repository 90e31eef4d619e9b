#pragma once

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/physics.h"

namespace engine {

// A perspective camera looking along its object's forward axis (+z), with
// +x to the right of the screen and +y up.
class Camera : public Component {
 public:
  float field_of_view = 60.0f;  // vertical, degrees
  float near_plane = 0.1f;
  float far_plane = 500.0f;
  bool is_main = true;

  // The ray from the camera through a screen point (pixels, origin top left).
  [[nodiscard]] Ray screen_point_to_ray(glm::vec2 screen_point) const;
  // Screen pixels of a world point; z is the depth along the view axis
  // (negative behind the camera).
  [[nodiscard]] glm::vec3 world_to_screen_point(glm::vec3 world_point) const;
  [[nodiscard]] glm::mat4 view_matrix() const;
  [[nodiscard]] glm::mat4 projection_matrix() const;
};

}  // namespace engine
