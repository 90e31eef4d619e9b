/*
 * Gathers shapes and textured quads into one vertex list, one index list and a list of batches, in
 * drawing order. A drawing method picks its texture through use, appends its vertices, then its
 * indices, which count from the start of the whole vertex list. add_index adds to the last batch's
 * count, so a batch must exist by then and the texture must be chosen before any index is added.
 */
#include "render/frame/canvas2d.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/frame/angles.h"

namespace render {

Color8 to_color8(glm::vec4 c) {
  auto channel = [](float v) {
    // The clamp keeps the cast in range and the added half rounds to nearest: 0.5 gives 127.5,
    // then 128.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return {channel(c.x), channel(c.y), channel(c.z), channel(c.w)};
}

// Works in floats so that a falling channel does not wrap: 10 to 20 at 0.25 is 12.5, stored as 13.
// t is not clamped here; callers keep it within 0 to 1.
Color8 mix(Color8 a, Color8 b, float t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(
        std::lround(static_cast<float>(x) + (static_cast<float>(y) - static_cast<float>(x)) * t));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void Canvas2D::clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
}

void Canvas2D::use(const std::shared_ptr<const engine::Texture>& picture,
                   const std::shared_ptr<const Portrait>& portrait) {
  if (!batches_.empty() && batches_.back().picture == picture &&
      batches_.back().portrait == portrait) {
    return;
  }
  // A batch without indices is given the new texture instead of being left behind empty. This
  // happens when one picture follows another, since add_picture ends by going back to the atlas.
  // Its first_index still holds, as no index has been added since.
  if (!batches_.empty() && batches_.back().index_count == 0) {
    batches_.back().picture = picture;
    batches_.back().portrait = portrait;
    return;
  }
  batches_.push_back({picture, portrait, static_cast<std::uint32_t>(indices_.size()), 0});
}

std::uint32_t Canvas2D::add_vertex(glm::vec2 p, Color8 c, glm::vec2 uv) {
  vertices_.push_back({p, uv, c});
  return static_cast<std::uint32_t>(vertices_.size() - 1);
}

void Canvas2D::add_index(std::uint32_t i) {
  indices_.push_back(i);
  ++batches_.back().index_count;
}

void Canvas2D::add_round_rect(engine::Rect r, float radius, Color8 top, Color8 bottom) {
  if (r.width <= 0.0f || r.height <= 0.0f) return;
  use(nullptr);
  // A larger radius would make the corner circles overlap; at half the shorter side the ends are
  // fully round.
  radius = std::clamp(radius, 0.0f, 0.5f * std::min(r.width, r.height));
  auto at = [&](float x, float y) {
    const float t = std::clamp((y - r.y) / r.height, 0.0f, 1.0f);
    return add_vertex({x, y}, mix(top, bottom, t));
  };
  // Corners this small would not show, so four vertices and two triangles do.
  if (radius < 0.75f) {
    const std::uint32_t base = at(r.x, r.y);
    at(r.x + r.width, r.y);
    at(r.x + r.width, r.y + r.height);
    at(r.x, r.y + r.height);
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) add_index(base + i);
    return;
  }
  // A fan from the centre round four quarter circles, clockwise on screen.
  const int segments = std::clamp(static_cast<int>(radius / 2.5f) + 2, 3, 10);
  const std::uint32_t base = at(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  const std::array<glm::vec2, 4> corners = {
      glm::vec2{r.x + r.width - radius, r.y + radius},
      glm::vec2{r.x + r.width - radius, r.y + r.height - radius},
      glm::vec2{r.x + radius, r.y + r.height - radius}, glm::vec2{r.x + radius, r.y + radius}};
  for (int c = 0; c < 4; ++c) {
    for (int s = 0; s <= segments; ++s) {
      // The first corner, top right, starts a quarter turn back, which points up because y grows
      // downwards. The corners must stay in this order for the rim to run round without crossing
      // itself.
      const float a =
          two_pi * 0.25f * (static_cast<float>(c) - 1.0f + static_cast<float>(s) / segments);
      at(corners[c].x + radius * std::cos(a), corners[c].y + radius * std::sin(a));
    }
  }
  const auto rim = static_cast<std::uint32_t>(4 * (segments + 1));
  for (std::uint32_t i = 0; i < rim; ++i) {
    add_index(base);
    add_index(base + 1 + i);
    // The remainder joins the last rim point to the first: with 6 steps the rim has 28 points, and
    // point 28 closes with point 1.
    add_index(base + 1 + (i + 1) % rim);
  }
}

// A fan from `centre`, so the points must go round in order and each edge must be in plain view of
// the centre; otherwise triangles spill outside the outline.
void Canvas2D::add_polygon(const std::vector<glm::vec2>& points, glm::vec2 centre, Color8 color) {
  if (points.size() < 3) return;
  use(nullptr);
  const std::uint32_t base = add_vertex(centre, color);
  for (const glm::vec2& p : points) add_vertex(p, color);
  const auto n = static_cast<std::uint32_t>(points.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    add_index(base);
    add_index(base + 1 + i);
    add_index(base + 1 + (i + 1) % n);
  }
}

void Canvas2D::add_ellipse(engine::Rect r, Color8 color) {
  constexpr int sides = 32;
  std::vector<glm::vec2> points;
  points.reserve(sides);
  const glm::vec2 c = r.center();
  for (int i = 0; i < sides; ++i) {
    const float a = two_pi * static_cast<float>(i) / sides;
    points.emplace_back(c.x + 0.5f * r.width * std::cos(a), c.y + 0.5f * r.height * std::sin(a));
  }
  add_polygon(points, c, color);
}

void Canvas2D::add_line(glm::vec2 a, glm::vec2 b, float width, Color8 color) {
  const glm::vec2 d = b - a;
  const float len = glm::length(d);
  // Too short to have a direction; dividing by the length would blow up.
  if (len < 1e-3f) return;
  // Half the width, at right angles to the line: from (0,0) to (10,0) with width 2 this is (0,1),
  // so the edges lie at y 1 and -1.
  const glm::vec2 n = glm::vec2(-d.y, d.x) / len * (0.5f * width);
  add_polygon({a + n, b + n, b - n, a - n}, (a + b) * 0.5f, color);
}

void Canvas2D::add_ring(engine::Rect r, float thickness, Color8 color) {
  constexpr int sides = 32;
  use(nullptr);
  const glm::vec2 c = r.center();
  const auto base = static_cast<std::uint32_t>(vertices_.size());
  for (int i = 0; i < sides; ++i) {
    const float a = two_pi * static_cast<float>(i) / sides;
    const glm::vec2 dir(std::cos(a), std::sin(a));
    // Outer and inner points alternate, so step i has its outer point at base + 2i and its inner
    // one right after; the triangles below count on that.
    add_vertex(c + dir * glm::vec2(0.5f * r.width, 0.5f * r.height), color);
    add_vertex(c + dir * glm::vec2(0.5f * r.width - thickness, 0.5f * r.height - thickness), color);
  }
  for (std::uint32_t i = 0; i < sides; ++i) {
    const std::uint32_t a = base + 2 * i;
    const std::uint32_t b = base + 2 * ((i + 1) % sides);
    for (std::uint32_t k : {a, b, a + 1, a + 1, b, b + 1}) add_index(k);
  }
}

void Canvas2D::add_quad(const glm::vec2 (&corners)[4], glm::vec2 uv_min, glm::vec2 uv_max,
                        Color8 color) {
  // Draws with whatever texture is current, so a caller that wants a picture calls use first; on
  // an empty canvas the atlas is chosen.
  if (batches_.empty()) use(nullptr);
  const std::uint32_t base = add_vertex(corners[0], color, uv_min);
  add_vertex(corners[1], color, {uv_max.x, uv_min.y});
  add_vertex(corners[2], color, uv_max);
  add_vertex(corners[3], color, {uv_min.x, uv_max.y});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) add_index(base + i);
}

void Canvas2D::add_picture(engine::Rect r, const std::shared_ptr<const engine::Texture>& picture,
                           Color8 tint) {
  use(picture);
  const glm::vec2 corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  add_quad(corners, {0.0f, 0.0f}, {1.0f, 1.0f}, tint);
  // What follows goes back to the atlas.
  use(nullptr);
}

void Canvas2D::add_portrait(engine::Rect r, const std::shared_ptr<const Portrait>& portrait,
                            Color8 tint) {
  // A null portrait would select the glyph atlas and stretch it over the rect.
  if (!portrait || r.width <= 0.0f || r.height <= 0.0f) return;
  use(nullptr, portrait);
  const glm::vec2 corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  // v runs from 1 at the top to 0 at the bottom, which turns the portrait upright.
  add_quad(corners, {0.0f, 1.0f}, {1.0f, 0.0f}, tint);
  use(nullptr);
}

}  // namespace render
