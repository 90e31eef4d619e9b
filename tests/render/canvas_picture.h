/*
 * Paints a canvas into an array of colours so that tests can ask for the colour at a point or
 * count the lit pixels of an area. draw() takes the batches in order and triangle() blends each
 * pixel over what is already there, so later batches cover earlier ones. Colours stay as floats
 * between draws and are rounded to 0-255 only when read. Nothing clears the picture, so a second
 * draw() adds to the first.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "render/frame/canvas2d.h"
#include "render/frame/text_atlas.h"

namespace testing_support {

// Draws a Canvas2D on the CPU the way the GPU's flat material does (texture
// times colour, blended over), so the interface's look is tested without a
// GL context. Pixel centres are sampled; pictures are read nearest.
class CanvasPicture {
 public:
  struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    // Lets a failed check print the colour as numbers, such as (255, 128, 0).
    friend std::ostream& operator<<(std::ostream& out, Rgb c) {
      return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
  };

  CanvasPicture(int width, int height) : width_(width), height_(height) {
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                   glm::vec3(0.0f));
  }

  void draw(const render::Canvas2D& canvas, const render::GlyphAtlas& atlas) {
    const auto& v = canvas.vertices();
    const auto& idx = canvas.indices();
    for (const render::Batch2D& batch : canvas.batches()) {
      // A portrait's picture is drawn by the GPU: none here.
      if (batch.portrait) continue;
      // The bound drops an unfinished triangle at the end: 7 indices from 6 give triangles at 6
      // and 9, and index 12 is left over.
      for (std::uint32_t i = batch.first_index; i + 2 < batch.first_index + batch.index_count;
           i += 3) {
        triangle(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], batch, atlas);
      }
    }
  }

  // Rows are stored one after another from y = 0. The caller keeps x and y inside the picture.
  [[nodiscard]] Rgb at(int x, int y) const {
    const glm::vec3 c = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(x)];
    return {static_cast<int>(std::lround(c.x * 255.0f)),
            static_cast<int>(std::lround(c.y * 255.0f)),
            static_cast<int>(std::lround(c.z * 255.0f))};
  }
  // Fractions are cut off, so (10.9, 4.2) reads pixel (10, 4).
  [[nodiscard]] Rgb at(glm::vec2 p) const {
    return at(static_cast<int>(p.x), static_cast<int>(p.y));
  }
  // Pixels of a rectangle that are not the black background.
  [[nodiscard]] int lit_pixels(int x0, int y0, int x1, int y1) const {
    // The rectangle is clipped to the picture, and x1 and y1 are left out. A sum of 30 or less
    // counts as background, so (10, 10, 10) is unlit and (11, 10, 10) is lit.
    int lit = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) {
        const Rgb c = at(x, y);
        if (c.r + c.g + c.b > 30) ++lit;
      }
    }
    return lit;
  }

 private:
  static glm::vec4 unit(render::Color8 c) { return glm::vec4(c.r, c.g, c.b, c.a) / 255.0f; }
  glm::vec4 sample(const render::Batch2D& batch, const render::GlyphAtlas& atlas,
                   glm::vec2 uv) const {
    if (batch.picture) {
      const engine::Texture& t = *batch.picture;
      // The clamp matters at the far edge: in a picture 4 wide, a uv of 1.0 gives 4 and is brought
      // back to 3.
      const int x =
          std::clamp(static_cast<int>(uv.x * static_cast<float>(t.width)), 0, t.width - 1);
      const int y =
          std::clamp(static_cast<int>(uv.y * static_cast<float>(t.height)), 0, t.height - 1);
      const std::uint8_t* p =
          &t.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) +
                   static_cast<std::size_t>(x)) *
                  4];
      return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    }
    const int side = render::GlyphAtlas::side;
    const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(side)), 0, side - 1);
    const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(side)), 0, side - 1);
    const std::uint8_t coverage =
        atlas.pixels()[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)];
    // A glyph is white with its coverage as alpha, so the vertex colour alone decides the colour
    // of the text.
    return {1.0f, 1.0f, 1.0f, static_cast<float>(coverage) / 255.0f};
  }
  void triangle(const render::Vertex2D& a, const render::Vertex2D& b, const render::Vertex2D& c,
                const render::Batch2D& batch, const render::GlyphAtlas& atlas) {
    const glm::vec2 lo = glm::min(a.position, glm::min(b.position, c.position));
    const glm::vec2 hi = glm::max(a.position, glm::max(b.position, c.position));
    // Twice the signed area of the triangle p, q, r; the sign tells on which side of the line p-q
    // the point r lies.
    auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
      return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const float area = edge(a.position, b.position, c.position);
    // A triangle with no area covers nothing, and dividing by it would spoil the weights.
    if (std::abs(area) < 1e-6f) return;
    for (int y = std::max(0, static_cast<int>(lo.y));
         y <= std::min(height_ - 1, static_cast<int>(hi.y)); ++y) {
      for (int x = std::max(0, static_cast<int>(lo.x));
           x <= std::min(width_ - 1, static_cast<int>(hi.x)); ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        // Dividing by the signed area makes the weights positive inside for either winding. For
        // (0,0), (4,0), (0,4) the area is 16, and the centre (0.5, 0.5) gets 0.75, 0.125 and
        // 0.125, which add up to 1.
        const float wa = edge(b.position, c.position, p) / area;
        const float wb = edge(c.position, a.position, p) / area;
        const float wc = edge(a.position, b.position, p) / area;
        if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
        const glm::vec4 color = unit(a.color) * wa + unit(b.color) * wb + unit(c.color) * wc;
        const glm::vec2 uv = a.uv * wa + b.uv * wb + c.uv * wc;
        const glm::vec4 src = color * sample(batch, atlas, uv);
        glm::vec3& dst = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                 static_cast<std::size_t>(x)];
        // White at alpha 0.5 over black leaves 0.5, which at() reports as 128.
        dst = glm::mix(dst, glm::vec3(src), src.w);
      }
    }
  }

  int width_;
  int height_;
  std::vector<glm::vec3> pixels_;
};

}  // namespace testing_support
