#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/mesh.h"
#include "render/frame/canvas2d.h"

namespace render {

// The solids the GPU keeps one copy of, each in its own unit space
// (-0.5..0.5 on every axis) and drawn as instances. The coarse ones are the
// round kinds with fewer sides and rings, for parts a few pixels across,
// where the picture shows no difference, and for the world's soft shadows.
enum class MeshKind : std::uint8_t {
  Box,
  Cylinder,
  Capsule,
  Sphere,
  Cone,
  Plane,
  Diamond,
  CoarseCylinder,
  CoarseCapsule,
  CoarseSphere,
  CoarseCone,
  Count
};
inline constexpr std::size_t mesh_kind_count = static_cast<std::size_t>(MeshKind::Count);
MeshKind mesh_kind(engine::Shape shape);
// The coarse kind drawn for a kind; a kind without one (a box) is its own.
MeshKind coarse_kind(MeshKind kind);

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
};
// A kind's triangles (three vertices each), outward faces counter-clockwise
// about their normals.
std::vector<MeshVertex> build_mesh(MeshKind kind);

// One drawn copy of a mesh: where it stands and its colour in linear space
// (see linear_color), which the world's material lights.
struct Instance {
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
};

// An authored (sRGB) colour in linear space, for instances: decoded once
// on the CPU rather than for every vertex.
glm::vec4 linear_color(glm::vec4 srgb);

// A vertex of the world's free triangles (the ground's layers, particles),
// its colour as authored. `detail` picks the pattern painted over a ground
// surface: its first byte the engine::GroundPattern, its second the
// pattern's strength (255 as designed); zero for none.
struct WorldVertex {
  glm::vec3 position;
  glm::vec3 normal;
  Color8 color;
  Color8 detail{0, 0, 0, 0};
};

// The ground's patterns: the byte of WorldVertex::detail that picks one, and
// how many there are (0 plain, then engine::GroundPattern's others).
inline constexpr std::uint8_t ground_pattern_count = 5;

// A stretch of the ground's vertices that shows one pattern: the renderer
// draws each stretch with that pattern's own program, in order, so the
// layers still lie over one another as built.
struct GroundRun {
  std::size_t first = 0;
  std::size_t count = 0;
  std::uint8_t pattern = 0;  // below ground_pattern_count
};
// The ground's stretches in order, whole triangles each; a pattern byte
// past the last pattern shows the last, as it always has.
std::vector<GroundRun> ground_runs(const std::vector<WorldVertex>& ground);

// Everything of one frame that the GPU draws, built on the CPU from the
// scene and nothing else: the renderer only uploads and draws it.
struct Frame {
  glm::vec2 screen{540.0f, 960.0f};  // points of the picture
  bool has_camera = false;
  glm::mat4 view_projection{1.0f};
  glm::mat4 light_view_projection{1.0f};  // the sun's shadow map
  glm::vec3 to_sun{0.0f, 1.0f, 0.0f};
  glm::vec3 sky_top{0.48f, 0.70f, 0.90f};
  glm::vec3 sky_bottom{0.77f, 0.89f, 0.96f};

  // Flat layers on the ground, drawn first in order (lowest first).
  std::vector<WorldVertex> ground;
  // Solids, one instance list per mesh kind: opaque ones, then see-through
  // ones (drawn after, farthest first, without writing depth).
  std::array<std::vector<Instance>, mesh_kind_count> solids;
  // Small opaque parts (eyes, hands, trims, bow strings): drawn like the
  // solids but casting no shadow, which they would not show in anyway.
  std::array<std::vector<Instance>, mesh_kind_count> details;
  std::array<std::vector<Instance>, mesh_kind_count> see_through;
  // Unlit camera-facing particles, drawn last in the world.
  std::vector<WorldVertex> particles;

  // Over the world: health bars, level badges, floating texts, then the
  // screen canvases.
  Canvas2D overlay;

  void clear();
  // How many draws the renderer makes of this frame, shadow pass included.
  [[nodiscard]] int draw_calls() const;
  // How many triangles those draws send: the shadow pass's (the world's
  // shadows are cast by the coarse meshes) and the picture's.
  [[nodiscard]] std::size_t shadow_triangles() const;
  [[nodiscard]] std::size_t picture_triangles() const;
};

}  // namespace render
