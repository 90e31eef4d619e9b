#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_ttf.h>
#include <glm/glm.hpp>

#include "render/frame/canvas2d.h"

namespace render {

enum class Align { Left, Centre, Right };

// The game's font as glyphs in one texture. Glyphs are rasterised by
// SDL2_ttf at the size they take on the real output (a point of the
// 540 x 960 picture is `output_scale` pixels of the window), so text stays
// crisp in a big window instead of being scaled up. The texture's first
// texels are white, for the plain shapes that share it.
class GlyphAtlas {
 public:
  static constexpr int side = 1024;

  explicit GlyphAtlas(std::string font_path);
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;
  ~GlyphAtlas();

  [[nodiscard]] bool ready() const { return !failed_; }
  // Called before a frame's text: the output's pixels per point, and a
  // fresh start when the last frame filled the texture.
  void begin_frame(float pixels_per_point);

  // Adds `text` (UTF-8) to a canvas at a size in points with its anchor at
  // (x, y): horizontally by `align`, vertically centred. An outline draws a
  // dark rim round light letters. `spacing` puts that many more points
  // between letters (whole output pixels).
  void draw(Canvas2D& canvas, const std::string& text, float x, float y, int point_size,
            Color8 color, Align align = Align::Centre, bool outline = false, float spacing = 0.0f);
  // The size the text would take, in points.
  [[nodiscard]] glm::vec2 measure(const std::string& text, int point_size, float spacing = 0.0f);
  // The characters of `text` (line breaks aside) that the font has no glyph
  // for, which would be drawn as nothing.
  [[nodiscard]] std::u32string missing_glyphs(const std::string& text);

  // The glyphs' coverage, one byte a texel, rows top to bottom: the alpha of
  // white texels (a quarter of the memory of RGBA, kept here and on the GPU).
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  // Rows changed since the last take: [first, last), empty when none.
  std::pair<int, int> take_dirty_rows();

 private:
  struct Glyph {
    glm::ivec2 at{0};    // texel of the top left
    glm::ivec2 size{0};  // texels
    int advance = 0;     // pixels
  };
  struct Face {
    TTF_Font* font = nullptr;
    int line_height = 0;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
  };
  Face* face(int pixel_size);
  const Glyph* glyph(Face& face, std::uint32_t codepoint);
  void reset_texels();

  std::string font_path_;
  bool failed_ = false;
  float scale_ = 1.0f;
  std::unordered_map<int, Face> faces_;
  std::vector<std::uint8_t> pixels_;
  glm::ivec2 pen_{0};  // where the next glyph goes
  int shelf_height_ = 0;
  int dirty_first_ = 0;
  int dirty_last_ = side;
  bool full_ = false;
};

// The codepoints of UTF-8 text; malformed bytes read as U+FFFD.
std::vector<std::uint32_t> decode_utf8(const std::string& text);

}  // namespace render
