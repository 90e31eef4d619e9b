#pragma once

#include <string>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "render/projector.h"

namespace engine {
class World;
class Camera;
class MeshRenderer;
class ParticleEffect;
}  // namespace engine

namespace render {

// Draws every shown mesh of the world through the game's own camera, in one
// batch. Flat things that lie on the ground (the battlefield, the board, the
// cells' highlight) are drawn first, lowest first, with the units' shadows
// over them; everything that stands up (units, arrows, rocks, effects) is
// split into lit triangles sorted back to front, as a depth buffer would.
// Units (meshes with an animation controller) are posed by their animation
// state and its time and get eyes on their front.
class MeshPainter {
 public:
  void paint(SDL_Renderer* renderer, engine::World& world, const engine::Camera& camera);
  [[nodiscard]] std::size_t last_triangle_count() const { return batch_.size() / 3; }

  // Where the last paint put each shown unit's label (its level number):
  // the middle of its posed body on screen, farthest first. The texts point
  // into the meshes: read them before the world steps again.
  struct LabelSpot {
    glm::vec3 screen;  // pixels, and depth
    float radius;      // about a quarter of the body's width on screen, in pixels
    glm::vec4 color;   // the body's colour
    const std::string* text;
  };
  [[nodiscard]] const std::vector<LabelSpot>& label_spots() const { return labels_; }

 private:
  struct Triangle {
    SDL_Vertex v[3];
    float depth;
  };
  using Triangles = std::vector<Triangle>;

  void add_flat(const engine::MeshRenderer& mesh, const glm::mat4& model, const Projector& view);
  void add_solid(const engine::MeshRenderer& mesh, const glm::mat4& model, glm::vec4 color,
                 const Projector& view);
  void add_unit_extras(const engine::MeshRenderer& mesh, const glm::mat4& placement,
                       const glm::mat4& pose, const Projector& view);
  void add_effect(const engine::ParticleEffect& effect, const Projector& view);
  void add_face(Triangles& out, const glm::vec3* corners, int count, glm::vec4 color,
                const Projector& view, bool lit = true);
  void add_disc(Triangles& out, glm::vec3 centre, glm::vec3 axis_a, glm::vec3 axis_b, int sides,
                glm::vec4 color, const Projector& view, bool cull);

  Triangles ground_;  // drawn in order
  Triangles solids_;  // sorted back to front
  std::vector<SDL_Vertex> batch_;
  std::vector<LabelSpot> labels_;
};

}  // namespace render
