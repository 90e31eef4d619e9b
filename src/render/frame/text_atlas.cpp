/*
 * Rasterises the font's glyphs on demand into one square coverage texture and adds text to a
 * canvas as quads that point into it. A draw turns the point size into a whole pixel size, opens
 * that face once, packs glyphs it has not met yet onto shelves and widens the range of changed
 * rows, which take_dirty_rows() hands over and clears. begin_frame() comes before a frame's text:
 * it sets the scale that measuring and drawing share, and empties a texture the last frame filled.
 * Positions and sizes go in and out in points, while layout inside runs in output pixels.
 */
#include "render/frame/text_atlas.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log.h"

namespace render {

namespace {
// The white corner kept for plain shapes, and the gap round every glyph so
// filtering never bleeds a neighbour in.
constexpr int white_block = 4;
// Also kept between shelves and from the texture's edges.
constexpr int padding = 1;
}  // namespace

// The lead byte gives the number of bytes that follow and the top bits, and each follower adds six
// more. C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
std::vector<std::uint32_t> decode_utf8(const std::string& text) {
  std::vector<std::uint32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int extra = 0;
    std::uint32_t cp = c;
    if (c >= 0xF0 && c < 0xF8) {
      extra = 3;
      cp = c & 0x07u;
    } else if (c >= 0xE0) {
      extra = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xC0) {
      extra = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0x80) {
      extra = -1;
    }
    // Catches a stray follower byte and a sequence cut off by the end of the text. Testing `extra
    // < 0` first keeps -1 from being cast to an unsigned size.
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0u) != 0x80u) ok = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (!ok) {
      // Only the lead byte is skipped, so a good character right after a broken sequence is still
      // read.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

// On failure face() gives null, so text measures zero and draws nothing. The texels are set up all
// the same, as plain shapes need the white corner.
GlyphAtlas::GlyphAtlas(std::string font_path) : font_path_(std::move(font_path)) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    engine::log(std::string("text: cannot start the font library: ") + TTF_GetError());
    failed_ = true;
  }
  reset_texels();
}

// Each face owns its font handle, which is why the atlas cannot be copied: two copies would close
// the same fonts.
GlyphAtlas::~GlyphAtlas() {
  for (auto& [size, f] : faces_) TTF_CloseFont(f.font);
}

// Forgets where glyphs were but keeps the fonts open, and marks every row changed so the whole
// texture is sent again.
void GlyphAtlas::reset_texels() {
  pixels_.assign(static_cast<std::size_t>(side) * side, 0);
  for (int y = 0; y < white_block; ++y) {
    for (int x = 0; x < white_block; ++x) pixels_[static_cast<std::size_t>(y) * side + x] = 255;
  }
  for (auto& [size, f] : faces_) f.glyphs.clear();
  // The first shelf starts right of the white block and counts as at least its height, so the next
  // one begins at row 1 + 4 + 1 = 6 or lower, clear of it.
  pen_ = {white_block + padding, padding};
  shelf_height_ = white_block;
  dirty_first_ = 0;
  dirty_last_ = side;
}

void GlyphAtlas::begin_frame(float pixels_per_point) {
  if (pixels_per_point > 0.01f) scale_ = pixels_per_point;
  // Emptying waits for a new frame because quads already added in the last one still point at the
  // old texels.
  if (full_) {
    reset_texels();
    full_ = false;
  }
}

std::pair<int, int> GlyphAtlas::take_dirty_rows() {
  const std::pair<int, int> rows{dirty_first_, dirty_last_};
  // First above last stands for "nothing changed", and lets glyph() widen the range with plain min
  // and max.
  dirty_first_ = side;
  dirty_last_ = 0;
  if (rows.first >= rows.second) return {0, 0};
  return rows;
}

// The pointer stays good while other sizes are added, since an unordered_map does not move its
// elements. One failed open turns the whole atlas off, so it is logged once.
GlyphAtlas::Face* GlyphAtlas::face(int pixel_size) {
  if (failed_) return nullptr;
  pixel_size = std::clamp(pixel_size, 4, 256);
  if (auto found = faces_.find(pixel_size); found != faces_.end()) return &found->second;
  TTF_Font* f = TTF_OpenFont(font_path_.c_str(), pixel_size);
  if (f == nullptr) {
    engine::log("text: cannot open the font " + font_path_ + ": " + TTF_GetError());
    failed_ = true;
    return nullptr;
  }
  Face& made = faces_[pixel_size];
  made.font = f;
  made.line_height = TTF_FontHeight(f);
  return &made;
}

// Null means the font gave no metrics or the texture is full, and neither is remembered. A glyph
// that has metrics but no picture is kept with size zero and just moves the pen.
const GlyphAtlas::Glyph* GlyphAtlas::glyph(Face& f, std::uint32_t codepoint) {
  if (auto found = f.glyphs.find(codepoint); found != f.glyphs.end()) return &found->second;
  Glyph g;
  int minx = 0;
  int maxx = 0;
  int miny = 0;
  int maxy = 0;
  if (TTF_GlyphMetrics32(f.font, codepoint, &minx, &maxx, &miny, &maxy, &g.advance) != 0) {
    return nullptr;
  }
  SDL_Surface* drawn = TTF_RenderGlyph32_Blended(f.font, codepoint, SDL_Color{255, 255, 255, 255});
  if (drawn != nullptr) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (rgba != nullptr) {
      g.size = {rgba->w, rgba->h};
      // With the pen at 1000, a glyph 30 wide needs 1031 of 1024 texels, so it opens a new shelf
      // below the tallest glyph of this one.
      if (pen_.x + g.size.x + padding > side) {
        pen_ = {padding, pen_.y + shelf_height_ + padding};
        shelf_height_ = 0;
      }
      if (pen_.y + g.size.y + padding > side) {
        if (!full_) engine::log("text: the glyph atlas is full; it starts again on the next frame");
        full_ = true;
        SDL_FreeSurface(rgba);
        return nullptr;
      }
      g.at = pen_;
      const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
      // Only the alpha byte is kept. Source rows are stepped by pitch, which can be more than four
      // bytes times the width.
      for (int y = 0; y < g.size.y; ++y) {
        for (int x = 0; x < g.size.x; ++x) {
          pixels_[static_cast<std::size_t>(g.at.y + y) * side +
                  static_cast<std::size_t>(g.at.x + x)] =
              src[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch) +
                  static_cast<std::size_t>(x) * 4 + 3];
        }
      }
      SDL_FreeSurface(rgba);
      dirty_first_ = std::min(dirty_first_, g.at.y);
      dirty_last_ = std::max(dirty_last_, g.at.y + g.size.y);
      pen_.x += g.size.x + padding;
      shelf_height_ = std::max(shelf_height_, g.size.y);
    }
  }
  return &(f.glyphs[codepoint] = g);
}

// Reads metrics only, so measuring takes no room in the texture. At scale 1.5 a size of 20 uses
// the 30 pixel face, and a width of 90 pixels comes back as 60 points.
glm::vec2 GlyphAtlas::measure(const std::string& text, int point_size, float spacing) {
  const int pixels =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(point_size) * scale_)));
  Face* f = face(pixels);
  if (f == nullptr) return {0.0f, 0.0f};
  const int gap = static_cast<int>(std::lround(spacing * scale_));
  int width = 0;
  std::uint32_t previous = 0;
  for (const std::uint32_t cp : decode_utf8(text)) {
    if (previous != 0) width += gap;
    int advance = 0;
    int minx = 0;
    int maxx = 0;
    int miny = 0;
    int maxy = 0;
    if (TTF_GlyphMetrics32(f->font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0)
      width += advance;
    if (previous != 0) width += TTF_GetFontKerningSizeGlyphs32(f->font, previous, cp);
    previous = cp;
  }
  return glm::vec2(static_cast<float>(width), static_cast<float>(f->line_height)) / scale_;
}

std::u32string GlyphAtlas::missing_glyphs(const std::string& text) {
  std::u32string missing;
  // Any size would do, as coverage belongs to the font. Without a font every character but the
  // line break is reported.
  Face* f = face(16);
  for (const std::uint32_t cp : decode_utf8(text)) {
    if (cp == U'\n') continue;
    if (f == nullptr || TTF_GlyphIsProvided32(f->font, cp) == 0) {
      missing.push_back(static_cast<char32_t>(cp));
    }
  }
  return missing;
}

void GlyphAtlas::draw(Canvas2D& canvas, const std::string& text, float x, float y, int point_size,
                      Color8 color, Align align, bool outline, float spacing) {
  if (text.empty()) return;
  if (outline) {
    const Color8 rim{20, 20, 30, color.a};
    // The rim is the same text drawn four times, 1.5 points to each side, before the letters cover
    // its middle. Passing false for the outline ends the recursion.
    for (const auto& [dx, dy] :
         {std::pair{-1.5f, 0.0f}, {1.5f, 0.0f}, {0.0f, -1.5f}, {0.0f, 1.5f}}) {
      draw(canvas, text, x + dx, y + dy, point_size, rim, align, false, spacing);
    }
  }
  const int pixels =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(point_size) * scale_)));
  Face* f = face(pixels);
  if (f == nullptr) return;
  const glm::vec2 size = measure(text, point_size, spacing);
  const float gap = static_cast<float>(std::lround(spacing * scale_));
  float left = x;
  if (align == Align::Centre) left -= size.x * 0.5f;
  if (align == Align::Right) left -= size.x;
  // Glyphs start on whole output pixels, so they are never resampled.
  float pen = std::round(left * scale_);
  const float top = std::round((y - size.y * 0.5f) * scale_);
  std::uint32_t previous = 0;
  for (const std::uint32_t cp : decode_utf8(text)) {
    // Kerning and gap are added as in measure(); if the two differed, centred and right-aligned
    // text would sit off its anchor.
    if (previous != 0)
      pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f->font, previous, cp)) + gap;
    previous = cp;
    const Glyph* g = glyph(*f, cp);
    if (g == nullptr) continue;
    if (g->size.x > 0 && g->size.y > 0) {
      const glm::vec2 lo = glm::vec2(pen, top) / scale_;
      const glm::vec2 hi =
          glm::vec2(pen + static_cast<float>(g->size.x), top + static_cast<float>(g->size.y)) /
          scale_;
      const glm::vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
      const glm::vec2 uv_lo = glm::vec2(g->at) / static_cast<float>(side);
      const glm::vec2 uv_hi = glm::vec2(g->at + g->size) / static_cast<float>(side);
      canvas.add_quad(corners, uv_lo, uv_hi, color);
    }
    pen += static_cast<float>(g->advance);
  }
}

}  // namespace render
