#include "render/mesh_painter.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/world.h"

namespace render {

namespace {

constexpr int ring_sides = 12;
const glm::vec3 light_direction = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.5f));

SDL_Color to_color(glm::vec4 c) {
  auto channel = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return SDL_Color{channel(c.x), channel(c.y), channel(c.z), channel(c.w)};
}

glm::vec3 ring_point(int i, float y, float radius) {
  const float a = static_cast<float>(i) / ring_sides * 6.2831853f;
  return {std::cos(a) * radius, y, std::sin(a) * radius};
}

}  // namespace

void MeshPainter::add_face(const glm::vec3* corners, int count, glm::vec4 color,
                           const engine::Camera& camera, glm::vec3 eye) {
  const glm::vec3 normal = glm::cross(corners[1] - corners[0], corners[2] - corners[0]);
  if (glm::length(normal) < 1e-9f) return;
  const glm::vec3 n = glm::normalize(normal);
  glm::vec3 centre(0.0f);
  for (int i = 0; i < count; ++i) centre += corners[i];
  centre /= static_cast<float>(count);
  // Faces turned away from the eye are not drawn.
  if (glm::dot(n, centre - eye) > 0.0f) return;
  const float light = 0.5f + 0.5f * std::max(0.0f, glm::dot(n, -light_direction));
  const SDL_Color shade = to_color({color.x * light, color.y * light, color.z * light, color.w});

  SDL_FPoint points[8];
  float depth = 0.0f;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 s = camera.world_to_screen_point(corners[i]);
    if (s.z < camera.near_plane) return;
    points[i] = SDL_FPoint{s.x, s.y};
    depth += s.z;
  }
  depth /= static_cast<float>(count);
  for (int i = 1; i + 1 < count; ++i) {
    Triangle t{};
    t.v[0] = SDL_Vertex{points[0], shade, {0, 0}};
    t.v[1] = SDL_Vertex{points[i], shade, {0, 0}};
    t.v[2] = SDL_Vertex{points[i + 1], shade, {0, 0}};
    t.depth = depth;
    triangles_.push_back(t);
  }
}

void MeshPainter::add_mesh(const engine::MeshRenderer& mesh, const engine::Camera& camera,
                           glm::vec3 eye) {
  const glm::mat4 model = mesh.object().local_to_world() *
                          glm::translate(glm::mat4(1.0f), mesh.offset) *
                          glm::scale(glm::mat4(1.0f), mesh.size);
  auto to_world = [&](glm::vec3 p) { return glm::vec3(model * glm::vec4(p, 1.0f)); };
  const glm::vec4 color = mesh.color;

  auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const glm::vec3 q[4] = {to_world(a), to_world(b), to_world(c), to_world(d)};
    add_face(q, 4, color, camera, eye);
  };
  auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 q[3] = {to_world(a), to_world(b), to_world(c)};
    add_face(q, 3, color, camera, eye);
  };

  switch (mesh.shape) {
    case engine::Shape::Plane:
      quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
      break;
    case engine::Shape::Box: {
      const float h = 0.5f;
      quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // top
      quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
      quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // front (-z)
      quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // back (+z)
      quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // left
      quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // right
      break;
    }
    case engine::Shape::Cylinder:
    case engine::Shape::Capsule:
      for (int i = 0; i < ring_sides; ++i) {
        const glm::vec3 b0 = ring_point(i, -0.5f, 0.5f);
        const glm::vec3 b1 = ring_point(i + 1, -0.5f, 0.5f);
        const glm::vec3 t0 = ring_point(i, 0.5f, 0.5f);
        const glm::vec3 t1 = ring_point(i + 1, 0.5f, 0.5f);
        quad(b0, t0, t1, b1);
        tri({0, 0.5f, 0}, t1, t0);
        tri({0, -0.5f, 0}, b0, b1);
      }
      break;
    case engine::Shape::Cone:
      for (int i = 0; i < ring_sides; ++i) {
        const glm::vec3 b0 = ring_point(i, -0.5f, 0.5f);
        const glm::vec3 b1 = ring_point(i + 1, -0.5f, 0.5f);
        tri({0, 0.5f, 0}, b1, b0);
        tri({0, -0.5f, 0}, b0, b1);
      }
      break;
    case engine::Shape::Sphere: {
      constexpr int stacks = 6;
      for (int s = 0; s < stacks; ++s) {
        const float a0 = 3.14159265f * static_cast<float>(s) / stacks - 1.5707963f;
        const float a1 = 3.14159265f * static_cast<float>(s + 1) / stacks - 1.5707963f;
        const float y0 = 0.5f * std::sin(a0);
        const float y1 = 0.5f * std::sin(a1);
        const float r0 = 0.5f * std::cos(a0);
        const float r1 = 0.5f * std::cos(a1);
        for (int i = 0; i < ring_sides; ++i) {
          quad(ring_point(i, y0, r0), ring_point(i, y1, r1), ring_point(i + 1, y1, r1),
               ring_point(i + 1, y0, r0));
        }
      }
      break;
    }
    case engine::Shape::Diamond: {
      const glm::vec3 top(0, 0.5f, 0);
      const glm::vec3 bottom(0, -0.5f, 0);
      const glm::vec3 ring[4] = {{0.5f, 0, 0}, {0, 0, 0.5f}, {-0.5f, 0, 0}, {0, 0, -0.5f}};
      for (int i = 0; i < 4; ++i) {
        tri(top, ring[(i + 1) % 4], ring[i]);
        tri(bottom, ring[i], ring[(i + 1) % 4]);
      }
      break;
    }
  }
}

void MeshPainter::paint(SDL_Renderer* renderer, engine::World& world, const engine::Camera& camera) {
  triangles_.clear();
  const glm::vec3 eye = camera.object().position();
  for (const engine::MeshRenderer* mesh : world.find_objects_of_type<engine::MeshRenderer>()) {
    if (mesh->enabled) add_mesh(*mesh, camera, eye);
  }
  // Back to front: the painter's order stands in for a depth buffer.
  std::stable_sort(triangles_.begin(), triangles_.end(),
                   [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
  batch_.clear();
  batch_.reserve(triangles_.size() * 3);
  for (const Triangle& t : triangles_) batch_.insert(batch_.end(), t.v, t.v + 3);
  if (!batch_.empty()) {
    SDL_RenderGeometry(renderer, nullptr, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0);
  }
}

}  // namespace render
