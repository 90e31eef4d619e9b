#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui.h"

namespace render {

struct Portrait;

// A colour as the screen stores it (sRGB, 8 bits a channel).
struct Color8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
};

Color8 to_color8(glm::vec4 c);
Color8 mix(Color8 a, Color8 b, float t);

struct Vertex2D {
  glm::vec2 position;  // screen points, origin top left
  glm::vec2 uv;        // into the glyph atlas, or the batch's picture
  Color8 color;
};

// A run of triangles drawn with one texture: the glyph atlas (which has a
// white corner for plain shapes), a picture shown by a raw image, or a
// fighter's portrait, which the GPU draws once and keeps.
struct Batch2D {
  std::shared_ptr<const engine::Texture> picture;  // empty: the glyph atlas
  std::shared_ptr<const Portrait> portrait;        // set: its picture, not the atlas
  std::uint32_t first_index = 0;
  std::uint32_t index_count = 0;
};

// Flat shapes and textured quads on the screen, gathered in drawing order.
// Shapes and text share one texture, so a whole interface is one batch
// unless it shows pictures.
class Canvas2D {
 public:
  // Where the glyph atlas keeps a white texel for untextured shapes.
  static constexpr glm::vec2 white_uv{0.5f / 1024.0f, 0.5f / 1024.0f};

  void clear();

  void add_round_rect(engine::Rect rect, float radius, Color8 top, Color8 bottom);
  void add_polygon(const std::vector<glm::vec2>& points, glm::vec2 centre, Color8 color);
  void add_ellipse(engine::Rect rect, Color8 color);
  void add_line(glm::vec2 a, glm::vec2 b, float width, Color8 color);
  // A ring between two ellipses of the rect (the outer) and the rect inset by `thickness`.
  void add_ring(engine::Rect rect, float thickness, Color8 color);
  // A quad with texture coordinates, corners clockwise from the top left.
  void add_quad(const glm::vec2 (&corners)[4], glm::vec2 uv_min, glm::vec2 uv_max, Color8 color);
  void add_picture(engine::Rect rect, const std::shared_ptr<const engine::Texture>& picture,
                   Color8 tint);
  // A portrait filling the rect, multiplied by the tint. Its texture
  // coordinates run up from the bottom row, as the GPU keeps a picture it drew.
  void add_portrait(engine::Rect rect, const std::shared_ptr<const Portrait>& portrait,
                    Color8 tint);

  [[nodiscard]] const std::vector<Vertex2D>& vertices() const { return vertices_; }
  [[nodiscard]] const std::vector<std::uint32_t>& indices() const { return indices_; }
  [[nodiscard]] const std::vector<Batch2D>& batches() const { return batches_; }

 private:
  void use(const std::shared_ptr<const engine::Texture>& picture,
           const std::shared_ptr<const Portrait>& portrait = nullptr);
  std::uint32_t add_vertex(glm::vec2 p, Color8 c, glm::vec2 uv = white_uv);
  void add_index(std::uint32_t i);

  std::vector<Vertex2D> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<Batch2D> batches_;
};

}  // namespace render
