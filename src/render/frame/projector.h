#pragma once

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/world.h"

namespace render {

// The camera's world-to-screen mapping with its placement read once, so a
// frame of thousands of corners does not invert the camera's rotation for
// each one. Gives the same points as Camera::world_to_screen_point.
struct Projector {
  explicit Projector(const engine::Camera& camera)
      : eye(camera.object().position()),
        to_view(glm::inverse(camera.object().rotation())),
        right(camera.object().rotation() * glm::vec3(1.0f, 0.0f, 0.0f)),
        up(camera.object().rotation() * glm::vec3(0.0f, 1.0f, 0.0f)),
        screen(camera.world().screen_size()),
        near_plane(camera.near_plane) {
    const float tan_half = std::tan(glm::radians(camera.field_of_view) * 0.5f);
    scale_x = tan_half * screen.x / screen.y;
    scale_y = tan_half;
  }

  // Screen pixels and view depth (negative behind the camera).
  [[nodiscard]] glm::vec3 project(glm::vec3 world_point) const {
    const glm::vec3 local = to_view * (world_point - eye);
    if (std::abs(local.z) < 1e-6f) return {screen.x * 0.5f, screen.y * 0.5f, 0.0f};
    const float ndc_x = local.x / (local.z * scale_x);
    const float ndc_y = local.y / (local.z * scale_y);
    return {(ndc_x + 1.0f) * 0.5f * screen.x, (1.0f - ndc_y) * 0.5f * screen.y, local.z};
  }

  glm::vec3 eye;
  glm::quat to_view;
  glm::vec3 right;  // the camera's axes in the world, for camera-facing quads
  glm::vec3 up;
  glm::vec2 screen;
  float near_plane;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
};

}  // namespace render
