/*
 * Paints a world's meshes, units and particle effects through SDL as flat-coloured 2D triangles,
 * with no depth buffer. paint() turns each mesh into world-space faces; add_face and add_disc
 * project them and append triangles to ground_ or solids_. Order does the hiding: ground_ is drawn
 * first, in the order it was filled, while solids_ is sorted far to near and drawn over it. So
 * flat surfaces must be added lowest first, with the units' shadows after them. The label spots
 * are only collected, sorted far to near, in labels_.
 */
#include "render/mesh_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/mesh.h"
#include "platform/world.h"

namespace render {

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.2831853f;
constexpr int ring_sides = 14;
const glm::vec3 light_direction = glm::normalize(glm::vec3(-0.4f, -1.0f, 0.5f));

SDL_Color to_color(glm::vec4 c) {
  auto channel = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return SDL_Color{channel(c.x), channel(c.y), channel(c.z), channel(c.w)};
}

// Step i = ring_sides comes back round to step 0, so callers may ask for i + 1 without wrapping
// it. Angles run from +x towards +z.
glm::vec3 ring_point(int i, float y, float radius) {
  const float a = static_cast<float>(i) / ring_sides * two_pi;
  return {std::cos(a) * radius, y, std::sin(a) * radius};
}

glm::vec4 shaded(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }

// A mesh's faces in its own unit space (-0.5..0.5 on each axis). `cap` is the
// height of a capsule's rounded ends in that space, so they stay round
// however tall the body is.
using FaceSink = std::function<void(const glm::vec3*, int)>;
// Each face has three or four corners, ordered so that its cross-product normal points out of the
// shape. add_face culls by that normal, so a reversed face would vanish from the front. The
// corners passed to `emit` live on the stack: a sink must use or copy them before returning.
void shape_faces(engine::Shape shape, float cap, const FaceSink& emit) {
  auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    const glm::vec3 q[4] = {a, b, c, d};
    emit(q, 4);
  };
  auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 q[3] = {a, b, c};
    emit(q, 3);
  };
  switch (shape) {
    case engine::Shape::Plane:
      quad({-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
      break;
    case engine::Shape::Box: {
      const float h = 0.5f;
      quad({-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // top
      quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
      quad({-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // back (-z)
      quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // front (+z)
      quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // left
      quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // right
      break;
    }
    case engine::Shape::Cylinder:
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
    case engine::Shape::Capsule: {
      // A tube between two rounded ends of `cap` height.
      constexpr int cap_stacks = 3;
      // Half the height of the straight tube. With cap = 0.2 the tube spans -0.3..0.3 and the ends
      // fill the rest; with cap = 0.5 it has no height, and add_face skips its faces for want of a
      // normal.
      const float band = 0.5f - cap;
      for (int i = 0; i < ring_sides; ++i) {
        quad(ring_point(i, -band, 0.5f), ring_point(i, band, 0.5f), ring_point(i + 1, band, 0.5f),
             ring_point(i + 1, -band, 0.5f));
      }
      for (int s = 0; s < cap_stacks; ++s) {
        // The quarter circle is cut at 0, 30, 60 and 90 degrees. With cap = 0.2 the second row
        // starts at height 0.3 + 0.2 * 0.5 = 0.4 and radius 0.5 * 0.866 = 0.433.
        const float a0 = 0.5f * pi * static_cast<float>(s) / cap_stacks;
        const float a1 = 0.5f * pi * static_cast<float>(s + 1) / cap_stacks;
        const float r0 = 0.5f * std::cos(a0);
        const float r1 = 0.5f * std::cos(a1);
        const float y0 = band + cap * std::sin(a0);
        const float y1 = band + cap * std::sin(a1);
        for (int i = 0; i < ring_sides; ++i) {
          quad(ring_point(i, y0, r0), ring_point(i, y1, r1), ring_point(i + 1, y1, r1),
               ring_point(i + 1, y0, r0));
          // Mirroring in y flips the winding, so the lower end lists its corners the other way
          // round to keep its normal outwards.
          quad(ring_point(i, -y0, r0), ring_point(i + 1, -y0, r0), ring_point(i + 1, -y1, r1),
               ring_point(i, -y1, r1));
        }
      }
      break;
    }
    case engine::Shape::Cone:
      for (int i = 0; i < ring_sides; ++i) {
        const glm::vec3 b0 = ring_point(i, -0.5f, 0.5f);
        const glm::vec3 b1 = ring_point(i + 1, -0.5f, 0.5f);
        tri({0, 0.5f, 0}, b1, b0);
        tri({0, -0.5f, 0}, b0, b1);
      }
      break;
    case engine::Shape::Sphere: {
      constexpr int stacks = 7;
      for (int s = 0; s < stacks; ++s) {
        const float a0 = pi * static_cast<float>(s) / stacks - 0.5f * pi;
        const float a1 = pi * static_cast<float>(s + 1) / stacks - 0.5f * pi;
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

// An end must be as tall as the body's radius once scaled, so the radius is divided by the height:
// size (0.6, 1.8, 0.6) gives 0.3 / 1.8 = 0.167. A body no taller than it is wide stops at 0.5, all
// ends and no tube.
float capsule_cap(const engine::MeshRenderer& mesh) {
  if (mesh.size.y <= 1e-6f) return 0.0f;
  return std::clamp(0.5f * std::max(mesh.size.x, mesh.size.z) / mesh.size.y, 0.0f, 0.5f);
}

// Where the front of a shape is at a height of its unit space, and the
// height at which its eyes sit.
float front_at(engine::Shape shape, float y, float cap) {
  switch (shape) {
    case engine::Shape::Sphere: return std::sqrt(std::max(0.0f, 0.25f - y * y));
    case engine::Shape::Cone: return 0.5f * (0.5f - y);
    case engine::Shape::Diamond: return 0.5f - std::abs(y);
    case engine::Shape::Capsule: {
      const float band = 0.5f - cap;
      if (y <= band || cap <= 1e-6f) return 0.5f;
      const float k = (y - band) / cap;
      return 0.5f * std::sqrt(std::max(0.0f, 1.0f - k * k));
    }
    default: return 0.5f;
  }
}

float eye_height(engine::Shape shape, float cap) {
  switch (shape) {
    case engine::Shape::Box: return 0.26f;
    case engine::Shape::Cylinder: return 0.28f;
    case engine::Shape::Capsule: return std::max(0.0f, 0.5f - cap) + cap * 0.25f;
    case engine::Shape::Sphere: return 0.12f;
    case engine::Shape::Cone: return -0.05f;
    case engine::Shape::Diamond: return 0.08f;
    case engine::Shape::Plane: return 0.0f;
  }
  return 0.0f;
}

// How a unit stands in its animation: a transform about its feet in its own
// space, and how much its colour fades (a fallen unit greys).
struct Pose {
  glm::mat4 transform{1.0f};
  float fade = 0.0f;
};

Pose pose_of(const engine::Animator& animator, glm::vec3 feet) {
  const std::string& state = animator.current_state();
  const engine::AnimationClip* clip = animator.current_clip();
  // Without a clip, or with one of no length, the state is timed as if it lasted 1, which keeps
  // the division valid. The clamp below holds the last pose once the time passes the clip's end,
  // so a dead unit stays down.
  const float length = clip != nullptr && clip->length > 0.0f ? clip->length : 1.0f;
  const float phase = std::clamp(animator.state_time() / length, 0.0f, 1.0f);
  float lift = 0.0f;
  float lean = 0.0f;  // degrees about the unit's side axis; positive tips forward
  float stretch = 0.0f;
  Pose pose;
  if (state == "idle") {
    stretch = 0.035f * std::sin(two_pi * phase);
  } else if (state == "run") {
    lift = 0.14f * std::abs(std::sin(two_pi * phase));
    lean = 12.0f;
    stretch = -0.04f * std::abs(std::cos(two_pi * phase));
  } else if (state == "hit") {
    // Winds up, strikes around the middle of the clip, recovers.
    const float strike = std::pow(std::sin(pi * phase), 3.0f);
    lean = -8.0f + 28.0f * strike;
    stretch = 0.05f * strike;
  } else if (state == "die") {
    // Eases out: half way through the clip the fall is already 1 - 0.25 = 0.75 done, a lean of -66
    // degrees. Any fade above zero also makes paint() hide the unit's label.
    const float fall = 1.0f - (1.0f - phase) * (1.0f - phase);
    lean = -88.0f * fall;
    stretch = -0.15f * fall;
    pose.fade = 0.45f * fall;
  } else if (state == "win") {
    const float hop = std::abs(std::sin(two_pi * phase));
    lift = 0.45f * hop;
    stretch = 0.08f * hop - 0.04f;
  }
  // Points go through this from the last factor back: feet to the origin, stretch, lean, then back
  // to the feet plus the lift, so the body tips and squashes about its feet. The sides change half
  // as much as the height, the other way: stretch -0.04 gives 0.96 high and 1.02 wide.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), feet + glm::vec3(0.0f, lift, 0.0f));
  m = glm::rotate(m, glm::radians(lean), glm::vec3(1.0f, 0.0f, 0.0f));
  m = glm::scale(m, glm::vec3(1.0f - 0.5f * stretch, 1.0f + stretch, 1.0f - 0.5f * stretch));
  pose.transform = glm::translate(m, -feet);
  return pose;
}

float axis_length(const glm::mat4& m, int column) { return glm::length(glm::vec3(m[column])); }

// Chooses between add_flat and add_solid for a mesh with no animator. A box is measured in the
// world, scale included: at most 0.15 thick and at least 0.5 along both sides.
bool lies_flat(const engine::MeshRenderer& mesh, const glm::mat4& model) {
  if (mesh.shape == engine::Shape::Plane) return true;
  if (mesh.shape != engine::Shape::Box) return false;
  const float height = axis_length(model, 1);
  return height <= 0.15f && std::min(axis_length(model, 0), axis_length(model, 2)) >= 0.5f;
}

// A small stable number from a name, for effect colours.
std::uint32_t name_hash(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return h;
}

// The fraction in 0..1 of a stable sequence, for particle directions.
float scatter(int i, float salt) {
  // Keeps no state: the same i and salt give the same fraction in every frame, so a particle holds
  // its course without being stored.
  const float v = std::sin(static_cast<float>(i) * 12.9898f + salt * 78.233f) * 43758.5453f;
  return v - std::floor(v);
}

}  // namespace

// Culls, shades and projects one flat convex face, then appends it as a fan of count - 2
// triangles. `points` below holds eight corners, so `count` must stay from 3 to 8.
void MeshPainter::add_face(Triangles& out, const glm::vec3* corners, int count, glm::vec4 color,
                           const Projector& view, bool lit) {
  glm::vec3 centre(0.0f);
  for (int i = 0; i < count; ++i) centre += corners[i];
  centre /= static_cast<float>(count);
  // Summed round the centre, so a face with two corners in one place (the
  // pole of a sphere or a capsule) still has its normal.
  glm::vec3 normal(0.0f);
  for (int i = 0; i < count; ++i) {
    normal += glm::cross(corners[i] - centre, corners[(i + 1) % count] - centre);
  }
  if (glm::length(normal) < 1e-12f) return;
  const glm::vec3 n = glm::normalize(normal);
  // Faces turned away from the eye are not drawn.
  if (glm::dot(n, centre - view.eye) > 0.0f) return;
  float light = 1.0f;
  if (lit) light = 0.55f + 0.5f * std::max(0.0f, glm::dot(n, -light_direction));
  const SDL_Color shade = to_color(shaded(color, std::min(light, 1.05f)));

  SDL_FPoint points[8];
  float depth = 0.0f;
  for (int i = 0; i < count; ++i) {
    const glm::vec3 s = view.project(corners[i]);
    // One corner nearer than the near plane drops the whole face; nothing is clipped. No triangle
    // has been appended yet, so no part of the face is left behind.
    if (s.z < view.near_plane) return;
    points[i] = SDL_FPoint{s.x, s.y};
    depth += s.z;
  }
  // All the face's triangles share its mean depth, so the stable sort in paint() keeps them
  // together and in order.
  depth /= static_cast<float>(count);
  for (int i = 1; i + 1 < count; ++i) {
    Triangle t{};
    t.v[0] = SDL_Vertex{points[0], shade, {0, 0}};
    t.v[1] = SDL_Vertex{points[i], shade, {0, 0}};
    t.v[2] = SDL_Vertex{points[i + 1], shade, {0, 0}};
    t.depth = depth;
    out.push_back(t);
  }
}

// Draws a fan round the ellipse the two axes span, sorted by the depth of its centre alone. With
// `cull` the disc shows only from the side cross(axis_a, axis_b) points to, so the order of the
// axes matters.
void MeshPainter::add_disc(Triangles& out, glm::vec3 centre, glm::vec3 axis_a, glm::vec3 axis_b,
                           int sides, glm::vec4 color, const Projector& view, bool cull) {
  const glm::vec3 c = view.project(centre);
  if (c.z < view.near_plane) return;
  if (cull && glm::dot(glm::cross(axis_a, axis_b), centre - view.eye) > 0.0f) return;
  const SDL_Color shade = to_color(color);
  SDL_FPoint previous{};
  for (int i = 0; i <= sides; ++i) {
    const float a = two_pi * static_cast<float>(i) / static_cast<float>(sides);
    const glm::vec3 s = view.project(centre + axis_a * std::cos(a) + axis_b * std::sin(a));
    if (s.z < view.near_plane) return;
    const SDL_FPoint p{s.x, s.y};
    if (i > 0) {
      Triangle t{};
      t.v[0] = SDL_Vertex{{c.x, c.y}, shade, {0, 0}};
      t.v[1] = SDL_Vertex{previous, shade, {0, 0}};
      t.v[2] = SDL_Vertex{p, shade, {0, 0}};
      t.depth = c.z;
      out.push_back(t);
    }
    previous = p;
  }
}

// Only the top surface is drawn; a thin box shows no sides. Every piece lies at the same height
// and ground_ is not sorted afterwards, so what is added later covers what came before: base,
// inner face, then tiles.
void MeshPainter::add_flat(const engine::MeshRenderer& mesh, const glm::mat4& model,
                           const Projector& view) {
  auto to_world = [&](glm::vec3 p) { return glm::vec3(model * glm::vec4(p, 1.0f)); };
  const float top = mesh.shape == engine::Shape::Plane ? 0.0f : 0.5f;
  const glm::vec4 color = mesh.color;
  auto top_quad = [&](float x0, float z0, float x1, float z1, glm::vec4 c) {
    const glm::vec3 q[4] = {to_world({x0, top, z0}), to_world({x0, top, z1}), to_world({x1, top, z1}),
                            to_world({x1, top, z0})};
    add_face(ground_, q, 4, c, view, false);
  };
  const float width = axis_length(model, 0);
  const float depth = axis_length(model, 2);
  // The tiles (a board's cells): a darker rim round a face of the tile colour.
  auto tiles = [&]() {
    // Tile centres and sizes are given before the mesh's size and offset apply, so both are undone
    // to reach unit space. On a mesh 10 wide with no offset, a tile 1 wide at x = 2 spans
    // 0.15..0.25.
    const glm::vec2 extent(std::max(mesh.size.x, 1e-4f), std::max(mesh.size.z, 1e-4f));
    for (const engine::MeshTile& tile : mesh.tiles) {
      const glm::vec2 c = (tile.centre - glm::vec2(mesh.offset.x, mesh.offset.z)) / extent;
      const glm::vec2 half = tile.size * 0.5f / extent;
      const glm::vec2 rim = glm::min(glm::vec2(0.07f) / extent, half * 0.3f);
      const glm::vec2 lo = c - half;
      const glm::vec2 hi = c + half;
      top_quad(lo.x, lo.y, hi.x, hi.y, shaded(mesh.tile_color, 0.7f));
      top_quad(lo.x + rim.x, lo.y + rim.y, hi.x - rim.x, hi.y - rim.y, mesh.tile_color);
    }
  };
  if (mesh.shape == engine::Shape::Plane && depth >= 8.0f) {
    // A wide field gets mown stripes across it.
    const int bands = std::max(1, static_cast<int>(depth / 2.0f));
    for (int i = 0; i < bands; ++i) {
      const float z0 = -0.5f + static_cast<float>(i) / static_cast<float>(bands);
      const float z1 = -0.5f + static_cast<float>(i + 1) / static_cast<float>(bands);
      top_quad(-0.5f, z0, 0.5f, z1, shaded(color, i % 2 == 0 ? 1.0f : 0.93f));
    }
    tiles();
    return;
  }
  if (mesh.shape == engine::Shape::Box && width >= 3.0f && depth >= 3.0f) {
    // A large slab (the board) gets a darker frame around its top.
    const float fx = 0.18f / width;
    const float fz = 0.18f / depth;
    // The whole top is painted dark and the true colour laid inside it. Dividing by the world
    // width keeps the frame 0.18 wide: on a slab 6 wide, 0.03 of unit space.
    top_quad(-0.5f, -0.5f, 0.5f, 0.5f, shaded(color, 0.72f));
    top_quad(-0.5f + fx, -0.5f + fz, 0.5f - fx, 0.5f - fz, color);
    tiles();
    return;
  }
  top_quad(-0.5f, -0.5f, 0.5f, 0.5f, color);
  if (mesh.shape == engine::Shape::Box) {
    // A tile (a cell's highlight) glows brighter towards its middle.
    const glm::vec4 glow(glm::mix(glm::vec3(color), glm::vec3(1.0f), 0.35f), color.w * 0.7f);
    top_quad(-0.36f, -0.36f, 0.36f, 0.36f, glow);
  }
  tiles();
}

void MeshPainter::add_solid(const engine::MeshRenderer& mesh, const glm::mat4& model,
                            glm::vec4 color, const Projector& view) {
  shape_faces(mesh.shape, capsule_cap(mesh), [&](const glm::vec3* unit, int count) {
    glm::vec3 world[4];
    for (int i = 0; i < count; ++i) world[i] = glm::vec3(model * glm::vec4(unit[i], 1.0f));
    add_face(solids_, world, count, color, view);
  });
}

// Runs after paint() has added all flat surfaces, since the shadow goes into ground_ and must
// cover them. The eyes follow the pose, while the shadow uses the placement alone and stays put
// when the unit hops or falls.
void MeshPainter::add_unit_extras(const engine::MeshRenderer& mesh, const glm::mat4& placement,
                                  const glm::mat4& pose, const Projector& view) {
  const glm::mat4 body = placement * pose;
  // Eyes on the front (+z) of the body, sized to it.
  const float cap = capsule_cap(mesh);
  const float y = eye_height(mesh.shape, cap);
  const float front = front_at(mesh.shape, y, cap);
  const float eye = std::clamp(0.11f * std::min(mesh.size.x, mesh.size.y), 0.04f, 0.16f);
  const glm::vec3 side = glm::normalize(glm::vec3(body[0]));
  const glm::vec3 up = glm::normalize(glm::vec3(body[1]));
  const glm::vec3 forward = glm::normalize(glm::vec3(body[2]));
  for (const float sign : {-1.0f, 1.0f}) {
    // The eyes sit on a circle of radius `front`: with front = 0.5, x is 0.2 and z is sqrt(0.25 -
    // 0.04) = 0.458.
    const float x = sign * std::min(0.42f * front, 0.2f);
    const float z = std::sqrt(std::max(0.0f, front * front - x * x));
    const glm::vec3 local = mesh.offset + mesh.size * glm::vec3(x, y, z);
    // The pupil is pushed further out than the white because each disc sorts by its centre's depth
    // and the nearer is painted later. cross(side, up) points forward, so culling hides the eyes
    // when the unit faces away.
    const glm::vec3 at = glm::vec3(body * glm::vec4(local, 1.0f)) + forward * 0.02f;
    add_disc(solids_, at, side * eye, up * eye * 1.15f, 10, {1.0f, 1.0f, 1.0f, 1.0f}, view, true);
    add_disc(solids_, at + forward * 0.01f + up * (eye * 0.1f), side * eye * 0.5f,
             up * eye * 0.62f, 8, {0.1f, 0.1f, 0.14f, 1.0f}, view, true);
  }
  // A soft round shadow on the ground under the unit's resting place.
  const glm::vec3 feet = glm::vec3(placement * glm::vec4(mesh.offset - glm::vec3(0, mesh.size.y * 0.5f, 0), 1.0f));
  const float radius = 0.62f * std::max(mesh.size.x * axis_length(placement, 0),
                                        mesh.size.z * axis_length(placement, 2));
  add_disc(ground_, {feet.x, std::max(feet.y, 0.0f) + 0.06f, feet.z}, {radius, 0, 0},
           {0, 0, -radius * 0.85f}, 16, {0.0f, 0.0f, 0.0f, 0.26f}, view, false);
}

// Every particle's place is worked out afresh from t, the share of the duration gone by, so
// nothing is stored between frames. The object's name picks the look; "confetti" wins over "death"
// if it holds both.
void MeshPainter::add_effect(const engine::ParticleEffect& effect, const Projector& view) {
  if (!effect.is_playing() || effect.duration <= 0.0f) return;
  const float t = std::clamp(effect.time() / effect.duration, 0.0f, 1.0f);
  const std::string& name = effect.object().name;
  const glm::vec3 origin = effect.object().position();
  const bool confetti = name.find("confetti") != std::string::npos;
  const bool death = name.find("death") != std::string::npos;
  const int count = confetti ? 70 : 18;
  const float salt = static_cast<float>(name_hash(name) % 997u);
  static const glm::vec4 party[] = {{1.0f, 0.35f, 0.35f, 1}, {1.0f, 0.8f, 0.2f, 1},
                                    {0.3f, 0.8f, 1.0f, 1},   {0.5f, 1.0f, 0.4f, 1},
                                    {0.9f, 0.45f, 1.0f, 1}};
  for (int i = 0; i < count; ++i) {
    const float a = two_pi * scatter(i, salt);
    const float r = scatter(i + 101, salt);
    glm::vec3 p;
    glm::vec4 c;
    float size;
    if (confetti) {
      // Pieces raining down over the field.
      const float fall = std::fmod(t * 1.4f + r, 1.0f);
      // `fall` starts at r and wraps from the bottom back to the top, so pieces fill the height
      // from the first frame: r = 0.5 at t = 0.5 gives 1.2, wrapped to 0.2, a height of 7.2.
      p = origin + glm::vec3(std::cos(a) * 6.0f * r, 9.0f - 9.0f * fall, std::sin(a) * 4.0f * r + 2.0f);
      c = party[i % 5];
      size = 0.16f;
    } else {
      // A burst that flies out, rises and falls back.
      const float speed = 1.2f + 1.8f * r;
      const float up = (death ? 1.5f : 2.6f) * scatter(i + 57, salt) + 0.6f;
      // With up = 2 the height is 0.6 at first, 1.0 at its peak at t = 0.4 and 0.1 at the end.
      p = origin + glm::vec3(std::cos(a) * speed * t, 0.6f + up * t - 2.5f * t * t, std::sin(a) * speed * t);
      c = death ? glm::vec4(0.55f, 0.5f, 0.6f, 1.0f)
                : (i % 3 == 0 ? glm::vec4(1.0f, 1.0f, 0.7f, 1.0f) : glm::vec4(1.0f, 0.72f, 0.2f, 1.0f));
      size = (death ? 0.22f : 0.13f) * (1.0f - 0.5f * t);
    }
    c.w = 1.0f - t * t;
    add_disc(solids_, p, view.right * size, view.up * size, 4, c, view, false);
  }
}

void MeshPainter::paint(SDL_Renderer* renderer, engine::World& world, const engine::Camera& camera) {
  ground_.clear();
  solids_.clear();
  labels_.clear();
  const Projector view(camera);

  struct FlatMesh {
    float top;
    float depth;
    const engine::MeshRenderer* mesh;
    glm::mat4 model;
  };
  // Flats and units wait in lists because ground_ is drawn in the order it is filled, and that
  // order is known only once every mesh has been seen.
  std::vector<FlatMesh> flats;
  struct Unit {
    const engine::MeshRenderer* mesh;
    glm::mat4 placement;
    glm::mat4 pose;
  };
  std::vector<Unit> units;

  // Stores the address of the mesh's label, not the text, so labels_ is good only while that mesh
  // lives. The size follows the projected half-width: 20 across gives 11, kept within 8..16.
  auto add_label = [&](const engine::MeshRenderer& mesh, const glm::mat4& model) {
    if (mesh.label.empty()) return;
    const glm::vec3 middle = view.project(glm::vec3(model * glm::vec4(0.0f, 0.05f, 0.0f, 1.0f)));
    const glm::vec3 side = view.project(glm::vec3(model * glm::vec4(0.5f, 0.05f, 0.0f, 1.0f)));
    if (middle.z <= view.near_plane) return;
    const float half_width = glm::length(glm::vec2(side) - glm::vec2(middle));
    labels_.push_back({middle, std::clamp(half_width * 0.55f, 8.0f, 16.0f), mesh.color, &mesh.label});
  };

  for (const engine::MeshRenderer* mesh : world.find_objects_of_type<engine::MeshRenderer>()) {
    if (!mesh->enabled || mesh->color.w <= 0.0f) continue;
    const engine::SceneObject& object = mesh->object();
    const glm::mat4 placement = object.local_to_world();
    const glm::mat4 shape = glm::translate(glm::mat4(1.0f), mesh->offset) * glm::scale(glm::mat4(1.0f), mesh->size);
    const auto* animator = object.get_component<engine::Animator>();
    // Without an animator a mesh is scenery: it has no pose, eyes or round shadow, and one that
    // lies flat gets no label either.
    if (animator == nullptr) {
      const glm::mat4 model = placement * shape;
      if (lies_flat(*mesh, model)) {
        const glm::vec3 top = glm::vec3(model * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f));
        flats.push_back({top.y, view.project(top).z, mesh, model});
      } else {
        add_solid(*mesh, model, mesh->color, view);
        add_label(*mesh, model);
      }
      continue;
    }
    const glm::vec3 feet = mesh->offset - glm::vec3(0.0f, mesh->size.y * 0.5f, 0.0f);
    const Pose pose = pose_of(*animator, feet);
    const glm::vec4 grey(0.45f, 0.45f, 0.48f, mesh->color.w);
    const glm::vec4 color = glm::mix(mesh->color, grey, pose.fade);
    // Applied right to left: the unit shape takes its size and offset, then the pose about `feet`
    // in the object's space, then the placement in the world.
    const glm::mat4 model = placement * pose.transform * shape;
    add_solid(*mesh, model, color, view);
    units.push_back({mesh, placement, pose.transform});
    // A fallen unit shows no number.
    if (pose.fade <= 0.0f) add_label(*mesh, model);
  }
  for (const engine::ParticleEffect* effect : world.find_objects_of_type<engine::ParticleEffect>()) {
    add_effect(*effect, view);
  }

  // The ground pass: lowest surface first, then the shadows standing on them.
  std::stable_sort(flats.begin(), flats.end(), [](const FlatMesh& a, const FlatMesh& b) {
    if (std::abs(a.top - b.top) > 1e-4f) return a.top < b.top;
    return a.depth > b.depth;
  });
  for (const FlatMesh& flat : flats) add_flat(*flat.mesh, flat.model, view);
  for (const Unit& unit : units) add_unit_extras(*unit.mesh, unit.placement, unit.pose, view);

  std::stable_sort(labels_.begin(), labels_.end(),
                   [](const LabelSpot& a, const LabelSpot& b) { return a.screen.z > b.screen.z; });

  // Back to front: the painter's order stands in for a depth buffer.
  std::stable_sort(solids_.begin(), solids_.end(),
                   [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
  batch_.clear();
  batch_.reserve((ground_.size() + solids_.size()) * 3);
  // ground_ goes in first and unsorted, so every solid covers every ground surface, whatever their
  // depths.
  for (const Triangle& t : ground_) batch_.insert(batch_.end(), t.v, t.v + 3);
  for (const Triangle& t : solids_) batch_.insert(batch_.end(), t.v, t.v + 3);
  if (!batch_.empty()) {
    SDL_RenderGeometry(renderer, nullptr, batch_.data(), static_cast<int>(batch_.size()), nullptr, 0);
  }
}

}  // namespace render
