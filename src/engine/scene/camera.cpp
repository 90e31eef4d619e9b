/*
 * Converts between screen pixels and world space, and builds the view and projection matrices, for
 * a camera looking along its local +z. Pixel y grows downwards, so both point conversions flip it.
 * They share the vertical field of view, in degrees, and widen x by the aspect ratio.
 */
#include "platform/camera.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/world.h"

namespace engine {

Ray Camera::screen_point_to_ray(glm::vec2 screen_point) const {
  const glm::vec2 screen = world().screen_size();
  const float aspect = screen.x / screen.y;
  const float tan_half = std::tan(glm::radians(field_of_view) * 0.5f);
  // On a 540 by 960 screen, pixel (270, 480) gives (0, 0), straight ahead, and (540, 0) gives (1,
  // 1), the top right corner.
  const float ndc_x = 2.0f * screen_point.x / screen.x - 1.0f;
  const float ndc_y = 1.0f - 2.0f * screen_point.y / screen.y;
  const glm::vec3 local_dir(ndc_x * tan_half * aspect, ndc_y * tan_half, 1.0f);
  return Ray{object().position(), glm::normalize(object().rotation() * local_dir)};
}

glm::vec3 Camera::world_to_screen_point(glm::vec3 world_point) const {
  const glm::vec2 screen = world().screen_size();
  const float aspect = screen.x / screen.y;
  const float tan_half = std::tan(glm::radians(field_of_view) * 0.5f);
  const glm::vec3 local = glm::inverse(object().rotation()) * (world_point - object().position());
  // A point level with the camera would divide by zero. Points behind it come out mirrored, with a
  // negative z.
  if (std::abs(local.z) < 1e-6f) return {screen.x * 0.5f, screen.y * 0.5f, 0.0f};
  const float ndc_x = local.x / (local.z * tan_half * aspect);
  const float ndc_y = local.y / (local.z * tan_half);
  return {(ndc_x + 1.0f) * 0.5f * screen.x, (1.0f - ndc_y) * 0.5f * screen.y, local.z};
}

glm::mat4 Camera::view_matrix() const {
  const glm::vec3 eye = object().position();
  return glm::lookAtLH(eye, eye + object().forward(), object().up());
}

glm::mat4 Camera::projection_matrix() const {
  const glm::vec2 screen = world().screen_size();
  return glm::perspectiveLH_NO(glm::radians(field_of_view), screen.x / screen.y, near_plane,
                               far_plane);
}

}  // namespace engine
