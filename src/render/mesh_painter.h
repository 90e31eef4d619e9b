#pragma once

#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

namespace engine {
class World;
class Camera;
class MeshRenderer;
}  // namespace engine

namespace render {

// Draws every shown mesh of the world through the game's own camera: each
// solid becomes lit triangles, sorted back to front and sent in one batch.
class MeshPainter {
 public:
  void paint(SDL_Renderer* renderer, engine::World& world, const engine::Camera& camera);
  [[nodiscard]] std::size_t last_triangle_count() const { return triangles_.size(); }

 private:
  struct Triangle {
    SDL_Vertex v[3];
    float depth;
  };
  void add_mesh(const engine::MeshRenderer& mesh, const engine::Camera& camera, glm::vec3 eye);
  void add_face(const glm::vec3* corners, int count, glm::vec4 color, const engine::Camera& camera,
                glm::vec3 eye);

  std::vector<Triangle> triangles_;
  std::vector<SDL_Vertex> batch_;
};

}  // namespace render
