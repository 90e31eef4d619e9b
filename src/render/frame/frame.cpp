/*
 * Makes the unit meshes that instances are drawn with, and sorts and counts what a Frame holds.
 * build_mesh shapes each kind with MeshMaker, using lathe and disc for the round ones. ground_runs
 * cuts the ground into stretches of one pattern, and draw_calls counts those same stretches. The
 * triangle totals take their per-mesh counts from build_mesh itself, so they follow any change to
 * the shapes.
 */
#include "render/frame/frame.h"

#include <algorithm>
#include <cmath>

#include "render/frame/angles.h"

namespace render {

namespace {

// Sides round a round kind: a coarse one's six look the same as eight
// where the part is a few pixels across (its outline moves by under half
// a pixel).
constexpr int fine_sides = 8;
constexpr int coarse_sides = 6;

// Angles run from +x towards +z, which is clockwise seen from above; lathe and disc order their
// corners to suit. Step i = sides comes round to the start, so callers may ask for i + 1 without
// wrapping.
glm::vec3 ring_point(int i, int sides, float y, float radius) {
  const float a = static_cast<float>(i) / static_cast<float>(sides) * two_pi;
  return {std::cos(a) * radius, y, std::sin(a) * radius};
}

// Collects faces. A face's corners go round its outside counter-clockwise;
// `smooth` gives each corner its own normal for curved surfaces.
class MeshMaker {
 public:
  // Plain triangles, three vertices each, with no sharing between them; the triangle counts rely
  // on dividing its size by 3.
  std::vector<MeshVertex> out;

  // Cuts the face into a fan from its first corner, so the face must be convex. Four corners give
  // two triangles, six vertices.
  void face(std::initializer_list<glm::vec3> corners) {
    const std::vector<glm::vec3> c(corners);
    const glm::vec3 n = flat_normal(c);
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
      out.push_back({c[0], n});
      out.push_back({c[i], n});
      out.push_back({c[i + 1], n});
    }
  }
  // Takes one normal per corner, in the same order. A normal may have any length except zero, as
  // it is normalized here.
  void smooth(std::initializer_list<glm::vec3> corners, std::initializer_list<glm::vec3> normals) {
    const std::vector<glm::vec3> c(corners);
    const std::vector<glm::vec3> n(normals);
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
      out.push_back({c[0], glm::normalize(n[0])});
      out.push_back({c[i], glm::normalize(n[i])});
      out.push_back({c[i + 1], glm::normalize(n[i + 1])});
    }
  }

 private:
  static glm::vec3 flat_normal(const std::vector<glm::vec3>& c) {
    glm::vec3 centre(0.0f);
    for (const glm::vec3& p : c) centre += p;
    centre /= static_cast<float>(c.size());
    // Summed round the centre, so a face with two corners in one place
    // still has its normal.
    glm::vec3 n(0.0f);
    // Each cross product points along the face by the order of its corners, so reversing the
    // corners flips the normal.
    for (std::size_t i = 0; i < c.size(); ++i) {
      n += glm::cross(c[i] - centre, c[(i + 1) % c.size()] - centre);
    }
    // A face with no area has no direction to normalize, so it gets straight up instead of a
    // division by zero.
    return glm::length(n) > 1e-12f ? glm::normalize(n) : glm::vec3(0, 1, 0);
  }
};

// A round body of revolution from (radius, height) points, bottom to top.
void lathe(MeshMaker& m, int sides, const std::vector<glm::vec2>& profile,
           const std::vector<glm::vec2>& normals) {
  // Each pair of neighbouring profile points makes one band of quads, so profile and normals must
  // be equally long. At a radius of zero two corners of a quad meet, and one of its two triangles
  // has no area but is still stored.
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    for (int i = 0; i < sides; ++i) {
      const glm::vec3 a = ring_point(i, sides, profile[k].y, profile[k].x);
      const glm::vec3 b = ring_point(i + 1, sides, profile[k].y, profile[k].x);
      const glm::vec3 c = ring_point(i + 1, sides, profile[k + 1].y, profile[k + 1].x);
      const glm::vec3 d = ring_point(i, sides, profile[k + 1].y, profile[k + 1].x);
      // Turns a flat (outwards, up) normal round to the given step. Neighbouring quads ask for the
      // same step at their shared edge and get the same normal, which makes the sides look round.
      auto normal = [&](int step, std::size_t at) {
        const glm::vec3 dir = ring_point(step, sides, 0.0f, 1.0f);
        return glm::vec3(dir.x * normals[at].x, normals[at].y, dir.z * normals[at].x);
      };
      m.smooth({a, d, c, b},
               {normal(i, k), normal(i, k + 1), normal(i + 1, k + 1), normal(i + 1, k)});
    }
  }
}

void disc(MeshMaker& m, int sides, float y, bool up) {
  for (int i = 0; i < sides; ++i) {
    const glm::vec3 a = ring_point(i, sides, y, 0.5f);
    const glm::vec3 b = ring_point(i + 1, sides, y, 0.5f);
    if (up) {
      // Corners are swapped for the upper disc so that both discs face outwards. The 0.5 radius
      // matches the bodies they close, and the flat normals keep the rim sharp.
      m.face({{0, y, 0}, b, a});
    } else {
      m.face({{0, y, 0}, a, b});
    }
  }
}

}  // namespace

MeshKind mesh_kind(engine::Shape shape) {
  switch (shape) {
    case engine::Shape::Box:
      return MeshKind::Box;
    case engine::Shape::Cylinder:
      return MeshKind::Cylinder;
    case engine::Shape::Capsule:
      return MeshKind::Capsule;
    case engine::Shape::Sphere:
      return MeshKind::Sphere;
    case engine::Shape::Cone:
      return MeshKind::Cone;
    case engine::Shape::Plane:
      return MeshKind::Plane;
    case engine::Shape::Diamond:
      return MeshKind::Diamond;
  }
  // Reached only by a value outside the enum's names; it is drawn as a box.
  return MeshKind::Box;
}

MeshKind coarse_kind(MeshKind kind) {
  switch (kind) {
    case MeshKind::Cylinder:
      return MeshKind::CoarseCylinder;
    case MeshKind::Capsule:
      return MeshKind::CoarseCapsule;
    case MeshKind::Sphere:
      return MeshKind::CoarseSphere;
    case MeshKind::Cone:
      return MeshKind::CoarseCone;
    default:
      // Boxes, planes and diamonds stay as they are, and so do kinds that are already coarse, so
      // applying this twice does no harm.
      return kind;
  }
}

std::vector<MeshVertex> build_mesh(MeshKind kind) {
  MeshMaker m;
  const float h = 0.5f;
  // Relies on the coarse kinds standing after all fine ones in MeshKind. A fine kind added behind
  // them would be built with six sides.
  const bool coarse = kind >= MeshKind::CoarseCylinder;
  const int sides = coarse ? coarse_sides : fine_sides;
  switch (kind) {
    case MeshKind::Plane:
      m.face({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}});
      break;
    case MeshKind::Box:
      m.face({{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}});
      m.face({{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}});
      m.face({{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}});
      m.face({{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}});
      m.face({{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}});
      m.face({{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}});
      break;
    case MeshKind::Cylinder:
    case MeshKind::CoarseCylinder:
      // Eight sides give 16 wall and 16 end triangles, 32 in all; the coarse one has 24.
      lathe(m, sides, {{0.5f, -h}, {0.5f, h}}, {{1, 0}, {1, 0}});
      disc(m, sides, h, true);
      disc(m, sides, -h, false);
      break;
    case MeshKind::Cone:
    case MeshKind::CoarseCone: {
      // The wall moves in by 0.5 over a height of 1, so (1, 0.5) is perpendicular to it.
      const glm::vec2 slope = glm::normalize(glm::vec2(1.0f, 0.5f));
      lathe(m, sides, {{0.5f, -h}, {0.0f, h}}, {slope, slope});
      disc(m, sides, -h, false);
      break;
    }
    case MeshKind::Sphere:
    case MeshKind::Capsule:
    case MeshKind::CoarseSphere:
    case MeshKind::CoarseCapsule: {
      // A capsule's round ends take a quarter of its height each; limbs are
      // small on screen, so their ends have fewer rings than a head.
      const bool capsule = kind == MeshKind::Capsule || kind == MeshKind::CoarseCapsule;
      const float band = capsule ? 0.25f : 0.0f;
      const float cap = 0.5f - band;
      // Rings in each half. A sphere has 3, or 2 when coarse; a capsule has 2, or 1 when coarse.
      const int stacks = (capsule ? 2 : 3) - (coarse ? 1 : 0);
      std::vector<glm::vec2> profile;
      std::vector<glm::vec2> normals;
      // The lower half runs from the pole to the equator, and the loop after it from the equator
      // to the upper pole. The equator is thus listed twice: in a capsule the two points lie at
      // -0.25 and 0.25 and the straight wall spans them, in a sphere they coincide and that band
      // has no height. Counting it, a fine sphere has 7 bands of 16 triangles, 112.
      for (int s = 0; s <= stacks; ++s) {
        const float a = -0.5f * pi + 0.5f * pi * static_cast<float>(s) / stacks;
        profile.emplace_back(0.5f * std::cos(a), -band + cap * std::sin(a));
        normals.emplace_back(std::cos(a), std::sin(a));
      }
      for (int s = 0; s <= stacks; ++s) {
        const float a = 0.5f * pi * static_cast<float>(s) / stacks;
        profile.emplace_back(0.5f * std::cos(a), band + cap * std::sin(a));
        normals.emplace_back(std::cos(a), std::sin(a));
      }
      lathe(m, sides, profile, normals);
      break;
    }
    case MeshKind::Diamond: {
      const glm::vec3 top(0, h, 0);
      const glm::vec3 bottom(0, -h, 0);
      const glm::vec3 ring[4] = {{h, 0, 0}, {0, 0, h}, {-h, 0, 0}, {0, 0, -h}};
      for (int i = 0; i < 4; ++i) {
        m.face({top, ring[(i + 1) % 4], ring[i]});
        m.face({bottom, ring[i], ring[(i + 1) % 4]});
      }
      break;
    }
    case MeshKind::Count:
      break;
  }
  return m.out;
}

glm::vec4 linear_color(glm::vec4 c) {
  auto channel = [](float v) {
    // The standard sRGB decoding, with its straight piece near black: 0.5 becomes about 0.214.
    // Alpha is passed through as it is.
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return {channel(c.x), channel(c.y), channel(c.z), c.w};
}

// Empties the lists but leaves screen, matrices, sun and sky as they were. With has_camera false,
// the old view_projection must not be used until a camera is set again.
void Frame::clear() {
  has_camera = false;
  ground.clear();
  for (auto& list : solids) list.clear();
  for (auto& list : details) list.clear();
  for (auto& list : see_through) list.clear();
  particles.clear();
  overlay.clear();
}

std::vector<GroundRun> ground_runs(const std::vector<WorldVertex>& ground) {
  std::vector<GroundRun> runs;
  // Drops one or two leftover vertices, so 8 vertices count as 6 and no run ends inside a
  // triangle.
  const std::size_t whole = ground.size() - ground.size() % 3;
  for (std::size_t i = 0; i < whole; i += 3) {
    // The triangle's first vertex decides for all three. A byte of 9 becomes 4, the last pattern.
    const auto pattern = std::min<std::uint8_t>(ground[i].detail.r, ground_pattern_count - 1);
    // Only neighbours join a run: triangles with patterns 0, 0, 2, 0 give three runs, not two,
    // because merging the zeros would change the drawing order.
    if (runs.empty() || runs.back().pattern != pattern) runs.push_back({i, 0, pattern});
    runs.back().count += 3;
  }
  return runs;
}

namespace {

std::size_t mesh_triangles(MeshKind kind) {
  // Built once, on the first call, by making each mesh and measuring it; later calls only look up
  // the number.
  static const std::array<std::size_t, mesh_kind_count> counts = [] {
    std::array<std::size_t, mesh_kind_count> n{};
    for (std::size_t k = 0; k < mesh_kind_count; ++k) {
      n[k] = build_mesh(static_cast<MeshKind>(k)).size() / 3;
    }
    return n;
  }();
  return counts[static_cast<std::size_t>(kind)];
}

}  // namespace

std::size_t Frame::shadow_triangles() const {
  std::size_t n = 0;
  for (std::size_t k = 0; k < mesh_kind_count; ++k) {
    // Each solid is counted with its coarse mesh, whichever one the picture uses: a fine cylinder
    // adds 24 here and 32 to picture_triangles. Details and see-through parts cast no shadow and
    // are left out.
    n += solids[k].size() * mesh_triangles(coarse_kind(static_cast<MeshKind>(k)));
  }
  return n;
}

std::size_t Frame::picture_triangles() const {
  std::size_t n = 0;
  for (const auto* lists : {&solids, &details, &see_through}) {
    for (std::size_t k = 0; k < mesh_kind_count; ++k) {
      n += (*lists)[k].size() * mesh_triangles(static_cast<MeshKind>(k));
    }
  }
  return n;
}

int Frame::draw_calls() const {
  // Draws go by list, not by instance: a hundred boxes in one list cost as much as one. Three
  // ground runs plus solid boxes and spheres make 1 + 3 + 4 = 8.
  int draws = 1;  // the sky
  draws += static_cast<int>(ground_runs(ground).size());
  for (const auto& list : solids) draws += list.empty() ? 0 : 2;  // shadow map and picture
  for (const auto& list : details) draws += list.empty() ? 0 : 1;
  for (const auto& list : see_through) draws += list.empty() ? 0 : 1;
  if (!particles.empty()) ++draws;
  for (const Batch2D& batch : overlay.batches()) draws += batch.index_count > 0 ? 1 : 0;
  return draws;
}

}  // namespace render
