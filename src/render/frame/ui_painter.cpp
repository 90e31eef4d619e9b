/*
 * Turns the scene's interface into shapes, pictures and text on a 2D canvas. paint_screen() walks
 * the screen nodes, works out how the nearest button alters each one, and passes the result to the
 * image, raw image and text painters; images then branch into portraits, named pictures or panels.
 * paint_world() instead gathers the images of world-space canvases as bars turned to the camera
 * and draws them from far to near. Both set canvas_ on entry and clear it on exit, and the
 * painters they call draw through it, so those work only in between. Named pictures are built from
 * simple shapes by a short-lived helper that a table maps names to.
 */
#include "render/frame/ui_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/camera.h"
#include "platform/figure.h"
#include "platform/log.h"
#include "platform/world.h"
#include "render/frame/angles.h"
#include "render/frame/portrait.h"
#include "render/frame/text_atlas.h"

namespace render {

namespace {

// Applied to a held button and all that sits in it: the size about the button's centre, and the
// brightness.
constexpr float pressed_shrink = 0.94f;
constexpr float pressed_shade = 0.8f;

// Alpha is left alone. Factors above 1 are used for the lighter end of a sheen, so a result can
// pass 1 before it becomes a Color8.
glm::vec4 shaded(glm::vec4 c, float k) { return {c.x * k, c.y * k, c.z * k, c.w}; }
// The weights add up to 1, so white gives 1 and black 0.
float luminance(glm::vec4 c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; }

// A line break at the very end adds no line: "a\n" gives one line and "a\n\n" two. Empty text
// gives one empty line, so callers can count on at least one.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The floor for fit_text(). At this size wrapped text is cut to its box, while text that does not
// wrap may still be wider than it.
constexpr int min_text_size = 6;  // points

// Lines no wider than `width` at a size: broken after the last space that
// fits, or inside a word too long for a line of its own.
std::vector<std::string> wrap_lines(GlyphAtlas& text, const std::vector<std::string>& paragraphs,
                                    int size, float width, float spacing) {
  std::vector<std::string> lines;
  // Every paragraph ends with a push, so an empty one still makes a blank line.
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    float line_width = 0.0f;
    std::size_t space = std::string::npos;  // the last space in `line`
    std::size_t at = 0;
    while (at < paragraph.size()) {
      std::size_t length = 1;  // one UTF-8 character
      // Bytes of the form 10xxxxxx continue a character, so a line is never broken inside one.
      while (at + length < paragraph.size() &&
             (static_cast<unsigned char>(paragraph[at + length]) & 0xC0u) == 0x80u) {
        ++length;
      }
      const std::string character = paragraph.substr(at, length);
      // Adds up single characters without kerning, so the sum can differ a little from the width
      // of the whole line; fit_text() measures the finished lines again for that reason.
      const float advance = text.measure(character, size).x + (line.empty() ? 0.0f : spacing);
      // An empty line takes its first character whatever the width. Without that test a character
      // wider than the box would never be placed and the loop would not end.
      if (!line.empty() && line_width + advance > width) {
        if (character == " ") {
          // The space that would overflow becomes the break itself, so the next line does not
          // start with it.
          lines.push_back(std::exchange(line, {}));
          line_width = 0.0f;
          space = std::string::npos;
          at += length;
          continue;
        }
        if (space != std::string::npos) {
          // With "the cat s" in the line and no room for "a", the last space is at 7: "the cat" is
          // pushed, "s" is carried over and "a" is tried again. What is carried over holds no
          // space, so the mark is cleared.
          std::string rest = line.substr(space + 1);
          line.resize(space);
          lines.push_back(std::exchange(line, std::move(rest)));
          line_width = text.measure(line, size, spacing).x;
          space = std::string::npos;
          continue;  // this character again, after the words carried over
        }
        // No space to break at: the word itself is split here and the character opens the next
        // line.
        lines.push_back(std::exchange(line, {}));
        line_width = 0.0f;
      }
      if (character == " ") space = line.size();
      line += character;
      line_width += advance;
      at += length;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// A casual panel: a darker lip along the bottom and a soft top-to-bottom
// sheen. See-through panels (screen dimmers) stay flat so they do not
// darken twice where the lip overlaps. A rim, like the board's frame round
// its tiles, is drawn under the face on opaque panels only: a see-through
// face would show the rim through itself.
void UiPainter::add_panel(engine::Rect r, float radius, glm::vec4 color, float scale,
                          glm::vec4 rim_color, float rim) {
  if (color.w < 0.99f || r.height < 10.0f || r.width < 10.0f) {
    const Color8 flat = to_color8(color);
    add_round_rect(r, radius, flat, flat);
    return;
  }
  // A panel 50 high gets a lip of 4. Holding the scale at 0.5 or more keeps the upper limit at 2.5
  // or above, over the lower limit of 2 as std::clamp requires.
  const float lip = std::clamp(r.height * 0.08f, 2.0f, 5.0f * std::max(scale, 0.5f));
  // At a quarter of the shorter side at most, the rims of two opposite sides never take more than
  // half of the panel.
  rim = std::min(rim, 0.25f * std::min(r.width, r.height));
  if (rim >= 0.5f && rim_color.w > 0.003f) {
    const Color8 rim_dark = to_color8(shaded(rim_color, 0.68f));
    add_round_rect(r, radius, rim_dark, rim_dark);
    add_round_rect({r.x, r.y, r.width, r.height - lip}, radius, to_color8(shaded(rim_color, 1.08f)),
                   to_color8(shaded(rim_color, 0.92f)));
    // The face moves inside the rim and also gives up the rim's lip, so that strip stays visible
    // below. Taking the rim off the radius keeps the inner and outer corners parallel.
    r = {r.x + rim, r.y + rim, r.width - 2.0f * rim, r.height - 2.0f * rim - lip};
    radius = std::max(0.0f, radius - rim);
  }
  // The dark shape has the full height and the face stops short of it; the strip left uncovered at
  // the bottom is the lip.
  const Color8 dark = to_color8(shaded(color, 0.68f));
  add_round_rect(r, radius, dark, dark);
  const engine::Rect face{r.x, r.y, r.width, r.height - lip};
  add_round_rect(face, radius, to_color8(shaded(color, 1.06f)), to_color8(shaded(color, 0.96f)));
}

// Centred in the rectangle at the portrait's own shape.
void UiPainter::paint_portrait(const engine::Figure& figure, engine::Rect r, Color8 color) {
  // One Portrait is kept for each look and shared from then on, so figures with the same build,
  // side and set of gear name the same one and it is built once.
  const std::string key = portrait_key(figure);
  auto found = portraits_.find(key);
  if (found == portraits_.end()) {
    found = portraits_.emplace(key, std::make_shared<const Portrait>(portrait_of(figure))).first;
  }
  const float aspect =
      static_cast<float>(portrait_pixels.x) / static_cast<float>(portrait_pixels.y);
  // The shape is 192 / 240 = 0.8, so a box of 100 by 100 gives a portrait 80 wide and 100 high,
  // and a narrow box limits the height through its width.
  const float height = std::min(r.height, r.width / aspect);
  const float width = height * aspect;
  const glm::vec2 c = r.center();
  canvas_->add_portrait({c.x - 0.5f * width, c.y - 0.5f * height, width, height}, found->second,
                        color);
}

namespace {

// A picture drawn as shapes into a rectangle, in its colour with a darker
// and a lighter shade for relief; each named picture is one of its members.
struct SpriteArea {
  // The members are initialised in the order they are declared, and `m` reads `w` and `h`, so it
  // has to stay below them. Both shades are mixed towards a colour with the tint's own alpha, so a
  // faded picture fades as a whole.
  SpriteArea(Canvas2D& into, engine::Rect rect, Color8 tint, float ui_scale)
      : canvas(into),
        r(rect),
        c(rect.center()),
        w(rect.width),
        h(rect.height),
        m(std::min(w, h)),
        color(tint),
        dark(mix(tint, Color8{0, 0, 0, tint.a}, 0.32f)),
        light(mix(tint, Color8{255, 255, 255, tint.a}, 0.35f)),
        scale(ui_scale) {}

  void circle() const;
  void ring() const;
  void coin() const;
  void cog() const;
  void cards() const;
  void star() const;
  void diamond() const;
  void triangle_up() const;
  void triangle_down() const;
  void triangle_left() const;
  void triangle_right() const;
  void hand() const;
  void check() const;
  void cross() const;
  void sound() const;
  void sound_off() const;
  void music() const;
  void music_off() const;
  void vibration() const;
  void vibration_off() const;
  void close() const;
  void retry() const;
  void games() const;
  void trophy() const;
  void broken_shield() const;

  // Parts the icons share.
  void speaker() const;
  void phone() const;
  // A stroke along a circle's arc from angle `from` to `to` (radians, y down).
  void arc(glm::vec2 centre, float radius, float from, float to, float width) const;
  // A stroke with round ends.
  void stroke(glm::vec2 a, glm::vec2 b, float width, Color8 tint) const {
    add_line(a, b, width, tint);
    for (const glm::vec2 end : {a, b}) {
      add_ellipse({end.x - 0.5f * width, end.y - 0.5f * width, width, width}, tint);
    }
  }

  // These forwards keep the pictures short. Order matters in all of them: a later shape covers an
  // earlier one.
  void add_round_rect(engine::Rect rect, float radius, Color8 top, Color8 bottom) const {
    canvas.add_round_rect(rect, radius, top, bottom);
  }
  void add_polygon(const std::vector<glm::vec2>& points, glm::vec2 centre, Color8 tint) const {
    canvas.add_polygon(points, centre, tint);
  }
  void add_ellipse(engine::Rect rect, Color8 tint) const { canvas.add_ellipse(rect, tint); }
  void add_line(glm::vec2 a, glm::vec2 b, float width, Color8 tint) const {
    canvas.add_line(a, b, width, tint);
  }
  void add_ring(engine::Rect rect, float thickness, Color8 tint) const {
    canvas.add_ring(rect, thickness, tint);
  }

  // Held by reference: the helper is made for one picture and must not outlive the canvas.
  Canvas2D& canvas;
  engine::Rect r;
  glm::vec2 c;
  float w;
  float h;
  float m;  // the shorter side
  Color8 color;
  Color8 dark;
  Color8 light;
  float scale;  // the interface's points to pixels
};

void SpriteArea::circle() const {
  // Only an opaque circle gets the lip, as a see-through one would show the dark disc through its
  // face. A height of 40 gives a lip of 2.8.
  const float lip = color.a == 255 ? std::clamp(h * 0.07f, 1.5f, 4.0f * scale) : 0.0f;
  if (lip > 0.0f) add_ellipse(r, dark);
  add_ellipse({r.x, r.y, w, h - lip}, color);
}

// The floor of 2 keeps the band visible when the picture is tiny.
void SpriteArea::ring() const { add_ring(r, std::max(2.0f, 0.14f * m), color); }

void SpriteArea::coin() const {
  add_ellipse(r, dark);
  add_ellipse({r.x + 0.1f * m, r.y + 0.06f * m, w - 0.2f * m, h - 0.2f * m}, color);
  add_ellipse({r.x + 0.24f * w, r.y + 0.2f * h, 0.5f * w, 0.44f * h}, mix(color, dark, 0.35f));
  add_ellipse({r.x + 0.3f * w, r.y + 0.24f * h, 0.4f * w, 0.34f * h}, color);
  add_ellipse({r.x + 0.3f * w, r.y + 0.18f * h, 0.18f * w, 0.12f * h}, light);
}

// A cog: teeth round a wheel with a hole in a darker shade.
void SpriteArea::cog() const {
  constexpr int teeth = 8;
  for (int i = 0; i < teeth; ++i) {
    const float a = two_pi * static_cast<float>(i) / teeth;
    const glm::vec2 dir(std::cos(a), std::sin(a));
    // A tooth starts at 0.2 and the wheel reaches 0.36, so its inner end is hidden and 0.12 of it
    // sticks out.
    add_line(c + dir * (0.2f * m), c + dir * (0.48f * m), 0.18f * m, color);
  }
  add_ellipse({c.x - 0.36f * m, c.y - 0.36f * m, 0.72f * m, 0.72f * m}, color);
  // The hole is painted on, not cut out: what lies behind the cog does not show through it.
  add_ellipse({c.x - 0.15f * m, c.y - 0.15f * m, 0.3f * m, 0.3f * m},
              mix(color, Color8{40, 44, 60, color.a}, 0.8f));
}

// Two cards, the back one tilted behind.
void SpriteArea::cards() const {
  // Serves both the card behind and the mark on the front card, so the two stay in one shade.
  const Color8 back = mix(color, Color8{60, 70, 90, color.a}, 0.45f);
  add_polygon({{c.x - 0.05f * w, r.y + 0.08f * h},
               {c.x + 0.42f * w, r.y + 0.2f * h},
               {c.x + 0.26f * w, r.y + 0.86f * h},
               {c.x - 0.2f * w, r.y + 0.74f * h}},
              {c.x + 0.1f * w, c.y}, back);
  add_round_rect({c.x - 0.4f * w, r.y + 0.16f * h, 0.5f * w, 0.74f * h}, 0.08f * m, color, color);
  add_ellipse({c.x - 0.24f * w, r.y + 0.4f * h, 0.18f * w, 0.2f * h}, back);
}

void SpriteArea::star() const {
  std::vector<glm::vec2> points;
  for (int i = 0; i < 10; ++i) {
    const float a = two_pi * static_cast<float>(i) / 10.0f - two_pi * 0.25f;
    const float k = i % 2 == 0 ? 0.5f : 0.22f;
    points.emplace_back(c.x + k * w * std::cos(a), c.y + 0.04f * h + k * h * std::sin(a));
  }
  add_polygon(points, {c.x, c.y + 0.04f * h}, color);
}

void SpriteArea::diamond() const {
  add_polygon({{c.x, r.y}, {r.x + w, c.y}, {c.x, r.y + h}, {r.x, c.y}}, c, color);
}

// The centre handed over is close to the triangle's centroid, a third of the height above the
// base, and not the middle of the rectangle. The other three triangles do the same from their own
// base.
void SpriteArea::triangle_up() const {
  add_polygon({{c.x, r.y}, {r.x + w, r.y + h}, {r.x, r.y + h}}, {c.x, r.y + 0.66f * h}, color);
}

void SpriteArea::triangle_down() const {
  add_polygon({{r.x, r.y}, {r.x + w, r.y}, {c.x, r.y + h}}, {c.x, r.y + 0.33f * h}, color);
}

void SpriteArea::triangle_left() const {
  add_polygon({{r.x + w, r.y}, {r.x + w, r.y + h}, {r.x, c.y}}, {r.x + 0.66f * w, c.y}, color);
}

void SpriteArea::triangle_right() const {
  add_polygon({{r.x, r.y}, {r.x + w, c.y}, {r.x, r.y + h}}, {r.x + 0.33f * w, c.y}, color);
}

// A hand pointing up with its index finger: the first-run guide's finger.
void SpriteArea::hand() const {
  // The finger ends at 0.55 and the palm begins at 0.45, so they overlap and no seam shows. The
  // crease drawn last adds 1 to its width so it does not vanish on a small hand.
  add_line({r.x + 0.42f * w, r.y + 0.1f * h}, {r.x + 0.42f * w, r.y + 0.55f * h}, 0.2f * w, color);
  add_line({r.x + 0.18f * w, r.y + 0.62f * h}, {r.x + 0.3f * w, r.y + 0.72f * h}, 0.16f * w, color);
  add_round_rect({r.x + 0.28f * w, r.y + 0.45f * h, 0.56f * w, 0.5f * h}, 0.16f * m, color, color);
  add_line({r.x + 0.66f * w, r.y + 0.5f * h}, {r.x + 0.66f * w, r.y + 0.62f * h}, 0.03f * w + 1.0f,
           dark);
}

void SpriteArea::check() const {
  const float t = 0.16f * m;
  add_line({r.x + 0.12f * w, r.y + 0.55f * h}, {r.x + 0.4f * w, r.y + 0.82f * h}, t, color);
  // Begins a little left of and below the end of the short stroke, so that the two flat ends close
  // the corner between them.
  add_line({r.x + 0.36f * w, r.y + 0.84f * h}, {r.x + 0.9f * w, r.y + 0.2f * h}, t, color);
}

// Follows the width and height separately, so it stretches with its rectangle, where close() stays
// square.
void SpriteArea::cross() const {
  const float t = 0.16f * m;
  add_line({r.x + 0.18f * w, r.y + 0.18f * h}, {r.x + 0.82f * w, r.y + 0.82f * h}, t, color);
  add_line({r.x + 0.82f * w, r.y + 0.18f * h}, {r.x + 0.18f * w, r.y + 0.82f * h}, t, color);
}

void SpriteArea::arc(glm::vec2 centre, float radius, float from, float to, float width) const {
  // About six pieces to a radian and never fewer than three: a sweep of 1.7 gives 10. The joints
  // come after each piece, so the far end is rounded and the starting end stays flat.
  const int steps = std::max(3, static_cast<int>(std::abs(to - from) * 6.0f));
  glm::vec2 previous = centre + radius * glm::vec2(std::cos(from), std::sin(from));
  for (int i = 1; i <= steps; ++i) {
    const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    const glm::vec2 p = centre + radius * glm::vec2(std::cos(a), std::sin(a));
    add_line(previous, p, width, color);
    // Round joints, so the bend shows no notches.
    add_ellipse({p.x - 0.5f * width, p.y - 0.5f * width, width, width}, color);
    previous = p;
  }
}

// A loudspeaker facing right, in the left half of the area.
void SpriteArea::speaker() const {
  // The box ends at -0.2 and the cone begins at -0.24, so they overlap and read as one shape.
  add_round_rect({c.x - 0.4f * m, c.y - 0.15f * m, 0.2f * m, 0.3f * m}, 0.04f * m, color, color);
  add_polygon({{c.x - 0.24f * m, c.y - 0.15f * m},
               {c.x + 0.04f * m, c.y - 0.4f * m},
               {c.x + 0.04f * m, c.y + 0.4f * m},
               {c.x - 0.24f * m, c.y + 0.15f * m}},
              {c.x - 0.08f * m, c.y}, color);
}

void SpriteArea::sound() const {
  speaker();
  // Both waves share the cone's mouth as their centre, with angle 0 pointing right, so they spread
  // evenly from it.
  const glm::vec2 mouth(c.x + 0.04f * m, c.y);
  arc(mouth, 0.18f * m, -0.85f, 0.85f, 0.08f * m);
  arc(mouth, 0.34f * m, -0.9f, 0.9f, 0.08f * m);
}

void SpriteArea::sound_off() const {
  speaker();
  // The small cross stands where sound() puts its waves, so the speaker does not move when the two
  // icons are swapped.
  const float t = 0.09f * m;
  stroke({c.x + 0.16f * m, c.y - 0.14f * m}, {c.x + 0.42f * m, c.y + 0.14f * m}, t, color);
  stroke({c.x + 0.42f * m, c.y - 0.14f * m}, {c.x + 0.16f * m, c.y + 0.14f * m}, t, color);
}

// Two notes joined by a beam, slanting up to the right.
void SpriteArea::music() const {
  const float head_w = 0.26f * m;
  const float head_h = 0.2f * m;
  const float stem = 0.07f * m;
  // The right head sits 0.08 higher than the left, and with stems of equal length this is what
  // slants the beam.
  const glm::vec2 left(c.x - 0.2f * m, c.y + 0.26f * m);
  const glm::vec2 right(c.x + 0.22f * m, c.y + 0.18f * m);
  for (const glm::vec2 head : {left, right}) {
    add_ellipse({head.x - 0.5f * head_w, head.y - 0.5f * head_h, head_w, head_h}, color);
    const float x = head.x + 0.5f * head_w - 0.5f * stem;
    add_line({x, head.y}, {x, head.y - 0.5f * m}, stem, color);
  }
  const float beam = 0.12f * m;
  // The same sums as for the stems above, from each head's right edge. Change one and the beam no
  // longer meets its stems.
  const float lx = left.x + 0.5f * head_w - 0.5f * stem;
  const float rx = right.x + 0.5f * head_w - 0.5f * stem;
  add_polygon({{lx - 0.5f * stem, left.y - 0.5f * m},
               {rx + 0.5f * stem, right.y - 0.5f * m},
               {rx + 0.5f * stem, right.y - 0.5f * m + beam},
               {lx - 0.5f * stem, left.y - 0.5f * m + beam}},
              {0.5f * (lx + rx), 0.5f * (left.y + right.y) - 0.5f * m + 0.5f * beam}, color);
}

// The notes struck through.
void SpriteArea::music_off() const {
  music();
  // In the darker shade because a stroke in the notes' own colour would be lost where it crosses
  // them.
  stroke({c.x - 0.4f * m, c.y - 0.4f * m}, {c.x + 0.4f * m, c.y + 0.4f * m}, 0.09f * m, dark);
}

// A phone standing upright, its screen in the darker shade.
void SpriteArea::phone() const {
  const engine::Rect body{c.x - 0.19f * m, c.y - 0.36f * m, 0.38f * m, 0.72f * m};
  add_round_rect(body, 0.08f * m, color, color);
  // The screen is inset by 0.05 at the sides and 0.08 at the top but 0.12 at the bottom, which
  // leaves the wider chin of a phone.
  add_round_rect(
      {body.x + 0.05f * m, body.y + 0.08f * m, body.width - 0.1f * m, body.height - 0.2f * m},
      0.03f * m, dark, dark);
}

// A phone shaking: zigzags either side.
void SpriteArea::vibration() const {
  phone();
  const float t = 0.06f * m;
  for (const float side : {-1.0f, 1.0f}) {
    for (const float x : {0.3f, 0.44f}) {
      // The outer zigzag is shorter than the inner one, so the shaking seems to die away from the
      // phone.
      const float reach = x < 0.4f ? 0.22f : 0.14f;
      const float px = c.x + side * x * m;
      glm::vec2 previous(px, c.y - reach * m);
      for (int i = 1; i <= 4; ++i) {
        const float k = static_cast<float>(i) / 4.0f;
        // Odd points step outwards by 0.05. The inner zigzag on the right visits x 0.3, 0.35, 0.3,
        // 0.35, 0.3 while y runs from -0.22 to 0.22 in steps of 0.11.
        const glm::vec2 p(px + (i % 2 == 1 ? side * 0.05f * m : 0.0f),
                          c.y - reach * m + 2.0f * reach * m * k);
        stroke(previous, p, t, color);
        previous = p;
      }
    }
  }
}

// The phone still, struck through.
void SpriteArea::vibration_off() const {
  phone();
  const float t = 0.09f * m;
  // The wider dark stroke goes first and leaves 0.4 of the width showing on both sides; without
  // that edge the bar would merge with the phone's body, which has the same colour.
  stroke({c.x - 0.36f * m, c.y - 0.36f * m}, {c.x + 0.36f * m, c.y + 0.36f * m}, t * 1.8f, dark);
  stroke({c.x - 0.36f * m, c.y - 0.36f * m}, {c.x + 0.36f * m, c.y + 0.36f * m}, t, color);
}

// A bold cross with round ends.
void SpriteArea::close() const {
  const float t = 0.2f * m;
  // With the round ends the arms reach 0.4 of the shorter side from the centre, so the cross stays
  // inside its rectangle.
  stroke({c.x - 0.3f * m, c.y - 0.3f * m}, {c.x + 0.3f * m, c.y + 0.3f * m}, t, color);
  stroke({c.x + 0.3f * m, c.y - 0.3f * m}, {c.x - 0.3f * m, c.y + 0.3f * m}, t, color);
}

// An arrow running round most of a circle, its head at the top.
void SpriteArea::retry() const {
  const float radius = 0.3f * m;
  const float t = 0.13f * m;
  // Angles grow clockwise as y points down. The arc starts 0.55 past the top and stops 0.2 short
  // of it, which leaves a gap of 0.75 radians for the head.
  const float start = -0.5f * pi + 0.55f;
  const float end = 1.5f * pi - 0.2f;
  arc(c, radius, start, end, t);
  const glm::vec2 tip = c + radius * glm::vec2(std::cos(end), std::sin(end));
  // The circle's tangent at the end of the arc, so the head keeps pointing along the arrow if the
  // angles change.
  const glm::vec2 along(-std::sin(end), std::cos(end));  // where the arrow runs
  const glm::vec2 out(std::cos(end), std::sin(end));
  add_polygon({tip + along * (0.2f * m), tip + out * (0.17f * m), tip - out * (0.17f * m)},
              tip + along * (0.05f * m), color);
}

// A game pad: a body with two grips, a cross of keys and two buttons.
void SpriteArea::games() const {
  // The grips reach up into the body and share its colour, so the three shapes read as one
  // outline.
  add_ellipse({c.x - 0.48f * m, c.y - 0.12f * m, 0.36f * m, 0.42f * m}, color);
  add_ellipse({c.x + 0.12f * m, c.y - 0.12f * m, 0.36f * m, 0.42f * m}, color);
  add_round_rect({c.x - 0.4f * m, c.y - 0.24f * m, 0.8f * m, 0.38f * m}, 0.16f * m, color, color);
  const glm::vec2 pad(c.x - 0.22f * m, c.y - 0.04f * m);
  const float arm = 0.11f * m;
  add_line({pad.x - arm, pad.y}, {pad.x + arm, pad.y}, 0.07f * m, dark);
  add_line({pad.x, pad.y - arm}, {pad.x, pad.y + arm}, 0.07f * m, dark);
  for (const glm::vec2 at :
       {glm::vec2(c.x + 0.2f * m, c.y - 0.1f * m), glm::vec2(c.x + 0.28f * m, c.y + 0.02f * m)}) {
    add_ellipse({at.x - 0.05f * m, at.y - 0.05f * m, 0.1f * m, 0.1f * m}, dark);
  }
}

// A cup with two handles on a stem and a base, with a shine.
void SpriteArea::trophy() const {
  const float t = 0.07f * m;
  for (const float side : {-1.0f, 1.0f}) {
    // The left handle mirrors the right: 1.74 and 4.54 are pi less and plus 1.4. The handles come
    // before the cup, which covers their open ends.
    arc({c.x + side * 0.28f * m, c.y - 0.2f * m}, 0.12f * m, side > 0 ? -1.4f : 1.74f,
        side > 0 ? 1.4f : 4.54f, t);
  }
  add_polygon({{c.x - 0.3f * m, c.y - 0.38f * m},
               {c.x + 0.3f * m, c.y - 0.38f * m},
               {c.x + 0.22f * m, c.y - 0.02f * m},
               {c.x, c.y + 0.08f * m},
               {c.x - 0.22f * m, c.y - 0.02f * m}},
              {c.x, c.y - 0.18f * m}, color);
  add_round_rect({c.x - 0.05f * m, c.y, 0.1f * m, 0.22f * m}, 0.0f, color, color);
  // The dark foot lies lower and wider than the plate drawn after it, so it shows as the shaded
  // part of the base.
  add_round_rect({c.x - 0.22f * m, c.y + 0.22f * m, 0.44f * m, 0.14f * m}, 0.04f * m, dark, dark);
  add_round_rect({c.x - 0.16f * m, c.y + 0.18f * m, 0.32f * m, 0.08f * m}, 0.02f * m, color, color);
  add_line({c.x - 0.16f * m, c.y - 0.32f * m}, {c.x - 0.1f * m, c.y - 0.1f * m}, 0.05f * m, light);
}

// A shield split by a crack from rim to point.
void SpriteArea::broken_shield() const {
  const std::vector<glm::vec2> outline{{c.x - 0.36f * m, c.y - 0.4f * m},
                                       {c.x + 0.36f * m, c.y - 0.4f * m},
                                       {c.x + 0.34f * m, c.y + 0.02f * m},
                                       {c.x, c.y + 0.44f * m},
                                       {c.x - 0.34f * m, c.y + 0.02f * m}};
  add_polygon(outline, {c.x, c.y}, color);
  // A lighter patch on the left half only, set in from the outline, so the two sides of the crack
  // differ.
  add_polygon({{c.x - 0.26f * m, c.y - 0.31f * m},
               {c.x - 0.02f * m, c.y - 0.31f * m},
               {c.x - 0.02f * m, c.y + 0.28f * m},
               {c.x - 0.25f * m, c.y + 0.0f * m}},
              {c.x - 0.14f * m, c.y - 0.05f * m}, light);
  const float t = 0.07f * m;
  // Runs from -0.42 to 0.46 while the shield spans -0.40 to 0.44, so the crack cuts through both
  // edges. It is drawn last and in a fixed near-black, whatever the tint.
  const std::vector<glm::vec2> crack{{c.x + 0.02f * m, c.y - 0.42f * m},
                                     {c.x - 0.08f * m, c.y - 0.2f * m},
                                     {c.x + 0.08f * m, c.y - 0.02f * m},
                                     {c.x - 0.04f * m, c.y + 0.18f * m},
                                     {c.x + 0.02f * m, c.y + 0.46f * m}};
  for (std::size_t i = 1; i < crack.size(); ++i) {
    add_line(crack[i - 1], crack[i], t, Color8{20, 20, 30, color.a});
  }
}

using SpritePainter = void (SpriteArea::*)() const;

// Built on the first call and kept. The keys are views of string literals, which live as long as
// the program; a key made from a temporary string would dangle. A new picture needs a member and a
// row here, and one member may serve two names, as the coin does.
const std::unordered_map<std::string_view, SpritePainter>& sprite_painters() {
  static const std::unordered_map<std::string_view, SpritePainter> painters{
      {"circle", &SpriteArea::circle},
      {"ring", &SpriteArea::ring},
      {"coin", &SpriteArea::coin},
      {"icon:coin", &SpriteArea::coin},
      {"icon:settings", &SpriteArea::cog},
      {"icon:cards", &SpriteArea::cards},
      {"star", &SpriteArea::star},
      {"diamond", &SpriteArea::diamond},
      {"triangle_up", &SpriteArea::triangle_up},
      {"triangle_down", &SpriteArea::triangle_down},
      {"triangle_left", &SpriteArea::triangle_left},
      {"triangle_right", &SpriteArea::triangle_right},
      {"icon:hand", &SpriteArea::hand},
      {"check", &SpriteArea::check},
      {"cross", &SpriteArea::cross},
      {"icon:sound", &SpriteArea::sound},
      {"icon:sound_off", &SpriteArea::sound_off},
      {"icon:music", &SpriteArea::music},
      {"icon:music_off", &SpriteArea::music_off},
      {"icon:vibration", &SpriteArea::vibration},
      {"icon:vibration_off", &SpriteArea::vibration_off},
      {"icon:close", &SpriteArea::close},
      {"icon:retry", &SpriteArea::retry},
      {"icon:games", &SpriteArea::games},
      {"icon:trophy", &SpriteArea::trophy},
      {"icon:broken_shield", &SpriteArea::broken_shield},
  };
  return painters;
}

}  // namespace

void UiPainter::paint_sprite(const std::string& sprite, engine::Rect r, Color8 color, float scale) {
  if (const auto found = sprite_painters().find(sprite); found != sprite_painters().end()) {
    (SpriteArea(*canvas_, r, color, scale).*found->second)();
  } else {
    // insert() reports true only the first time a name is seen, so a wrong name is logged once and
    // not on every frame.
    if (unknown_sprites_.insert(sprite).second) {
      engine::log("ui: no picture named \"" + sprite + "\", drawn as a plain panel");
    }
    add_round_rect(r, 0.0f, color, color);
  }
}

// --- elements -------------------------------------------------------------

namespace {

// Greying pulls the colour 80% of the way to a grey between 0.12 and 0.92 and takes 15% off its
// alpha, so the hue stays faintly visible. Pure red has a luminance of 0.299, which gives a grey
// of 0.36 and ends near (0.49, 0.29, 0.29).
glm::vec4 through(glm::vec4 c, float shade, bool grey) {
  if (grey) {
    const float l = luminance(c) * 0.8f + 0.12f;
    c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(l), 0.8f), c.w * 0.85f);
  }
  return shaded(c, shade);
}

}  // namespace

// The first match decides: a Figure on the same object gives a portrait even if a sprite is named,
// then a named picture, then a plain panel. Nearly clear colours and areas under half a unit are
// dropped before any work is done.
void UiPainter::paint_image(const engine::UiImage& image, engine::Rect rect, const Look& look,
                            float scale) {
  if (!image.enabled || image.color.w <= 0.003f) return;
  const engine::Rect r = image.filled(rect);
  if (r.width < 0.5f || r.height < 0.5f) return;
  const glm::vec4 color = through(image.color, look.shade, look.grey);
  // The rectangle arrives already shrunk for a held button, so the radius and the border have to
  // be shrunk here to keep their proportions.
  const float radius = image.corner_radius * scale * look.shrink;
  if (const auto* figure = image.object().get_component<engine::Figure>()) {
    paint_portrait(*figure, r, to_color8(color));
    return;
  }
  if (!image.sprite.empty()) {
    paint_sprite(image.sprite, r, to_color8(color), scale);
    return;
  }
  add_panel(r, radius, color, scale, through(image.border_color, look.shade, look.grey),
            image.border_width * scale * look.shrink);
}

// Without a valid texture the rectangle is filled with the flat tint, so the element still takes
// up its place.
void UiPainter::paint_raw_image(const engine::UiRawImage& raw, engine::Rect r, const Look& look) {
  if (!raw.enabled || raw.color.w <= 0.003f || r.width < 0.5f || r.height < 0.5f) return;
  const Color8 tint = to_color8(through(raw.color, look.shade, look.grey));
  if (raw.texture && raw.texture->valid()) {
    add_picture(r, raw.texture, tint);
  } else {
    add_round_rect(r, 0.0f, tint, tint);
  }
}

namespace {
// measure() gives the face's line height whatever the letters. The floor of 1.1 times the size
// also covers a font that could not be opened, where the height is 0 and fit_text() would divide
// by it.
float text_line_height(GlyphAtlas& text, int points) {
  return std::max(text.measure("Ag", points).y, static_cast<float>(points) * 1.1f);
}
}  // namespace

// Picks one size for the whole label and breaks its text into lines. It starts from the label's
// own size times `points_scale`, never under the minimum, and only goes down from there; a pressed
// button's shrink has to be in that factor already.
FittedText fit_text(const engine::UiText& label, engine::Rect r, float points_scale,
                    GlyphAtlas& text) {
  FittedText fitted;
  fitted.lines = split_lines(label.text);
  int size = std::max(min_text_size, static_cast<int>(std::lround(label.font_size * points_scale)));
  // The room between letters grows and shrinks with the letters.
  const auto spacing_at = [&label](int points) {
    // A spacing of 2 at size 20 becomes 1 at size 10. The test guards the division against a label
    // with size 0.
    return label.font_size > 0.0f
               ? label.letter_spacing * static_cast<float>(points) / label.font_size
               : 0.0f;
  };
  if (label.wrap && r.width > 4.0f) {
    // The largest size whose wrapped lines fit the box; at the smallest size
    // the lines below the box are left out rather than drawn past it.
    const std::vector<std::string> paragraphs = fitted.lines;
    // Whole-number steps such as 40, 36, 32, 28. Each is smaller than the last down to the
    // minimum, so the loop ends, and each wraps the untouched paragraphs again, as the breaks
    // depend on the size.
    for (;; size = std::max(min_text_size, size * 9 / 10)) {
      fitted.lines = wrap_lines(text, paragraphs, size, r.width, spacing_at(size));
      const auto fits = [&] {
        if (static_cast<float>(fitted.lines.size()) * text_line_height(text, size) > r.height) {
          return false;
        }
        // Needed besides the height: a single character can be wider than the box, and wrapping
        // counts without kerning.
        return std::all_of(fitted.lines.begin(), fitted.lines.end(), [&](const std::string& line) {
          return text.measure(line, size, spacing_at(size)).x <= r.width;
        });
      };
      if (size == min_text_size || fits()) break;
    }
    // A box 50 high with lines of 22 has room for 2. At least one line is kept, even when the box
    // is lower than a line.
    const auto room =
        static_cast<std::size_t>(std::max(1.0f, r.height / text_line_height(text, size)));
    if (fitted.lines.size() > room) {
      fitted.lines.resize(room);
      // Tells the caller that part of the text was left out.
      fitted.cut = true;
    }
  } else {
    const auto widest_at = [&](int points) {
      float most = 0.0f;
      for (const auto& line : fitted.lines) {
        most = std::max(most, text.measure(line, points, spacing_at(points)).x);
      }
      return most;
    };
    // Too long for its box: the label shrinks to fit rather than spill out.
    if (const float widest = widest_at(size); r.width > 4.0f && widest > r.width) {
      size = std::max(min_text_size, static_cast<int>(static_cast<float>(size) * r.width / widest));
      // Letters do not scale exactly with the size (hinting, kerning, whole
      // pixels between them): smaller still until the widest line is inside.
      while (size > min_text_size && widest_at(size) > r.width) --size;
    }
  }
  fitted.size = size;
  fitted.spacing = spacing_at(size);
  fitted.line_height = text_line_height(text, size);
  // Measured again because the size may have changed since the widths above were taken.
  for (const auto& line : fitted.lines) {
    fitted.width = std::max(fitted.width, text.measure(line, size, fitted.spacing).x);
  }
  return fitted;
}

// Fits the label to its box, then places the block of lines by the vertical alignment and each
// line by the horizontal one. Held buttons shrink the text through the size given to fit_text(),
// so it is laid out again and not scaled.
void UiPainter::paint_text(const engine::UiText& label, engine::Rect r, const Look& look,
                           float scale, GlyphAtlas& text) {
  if (!label.enabled || label.text.empty() || label.color.w <= 0.003f) return;
  const FittedText fitted = fit_text(label, r, scale * look.shrink, text);
  const std::vector<std::string>& lines = fitted.lines;
  const int size = fitted.size;
  const float line_height = fitted.line_height;
  const float total = line_height * static_cast<float>(lines.size());
  // For text taller than its box this starts above the top edge, and the excess is shared equally
  // between top and bottom.
  float top = r.y + (r.height - total) * 0.5f;
  if (label.vertical_align == engine::VerticalAlign::Top) top = r.y;
  if (label.vertical_align == engine::VerticalAlign::Bottom) top = r.y + r.height - total;
  float x = r.x + r.width * 0.5f;
  Align align = Align::Centre;
  if (label.horizontal_align == engine::HorizontalAlign::Left) {
    x = r.x;
    align = Align::Left;
  } else if (label.horizontal_align == engine::HorizontalAlign::Right) {
    x = r.x + r.width;
    align = Align::Right;
  }
  const glm::vec4 color = through(label.color, look.shade, look.grey);
  // Light letters get a dark outline so they read over the field and the
  // units; big ones also cast a soft shadow.
  const bool outline = luminance(color) > 0.5f;
  const Color8 fill = to_color8(color);
  // Tied to the text's alpha so both fade together: 255 gives 89.
  const Color8 shadow{0, 0, 0, static_cast<std::uint8_t>(fill.a * 0.35f)};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    // The middle of the line, as draw() centres on y. An empty line is skipped but still counts in
    // `i`, so blank lines keep their height.
    const float y = top + line_height * (static_cast<float>(i) + 0.5f);
    if (outline && size >= 26) {
      text.draw(*canvas_, lines[i], x, y + static_cast<float>(size) * 0.08f, size, shadow, align,
                false, fitted.spacing);
    }
    text.draw(*canvas_, lines[i], x, y, size, fill, align, outline, fitted.spacing);
  }
}

// Paints the nodes in the order screen_ui() lists them, so later ones cover earlier ones. The
// atlas has to be ready for the frame, as text is measured and drawn on the way.
void UiPainter::paint_screen(const engine::World& world, GlyphAtlas& text, Canvas2D& canvas) {
  canvas_ = &canvas;
  const float scale = engine::ui_scale(world);
  const std::vector<engine::UiNode> nodes = engine::screen_ui(world);
  // Parents come before their children, so a button's rectangle is known
  // when its pieces are drawn.
  std::unordered_map<const engine::SceneObject*, engine::Rect> rects;
  rects.reserve(nodes.size());
  for (const engine::UiNode& node : nodes) {
    // The rectangle is stored before any shrinking, so that a button's centre is the same point
    // for all its pieces.
    rects[node.object] = node.rect;
    Look look;
    // Climbs from the node itself up to its canvas and stops at the first button, so the innermost
    // button alone decides. One that cannot be used is greyed and does not react to a press.
    for (const engine::SceneObject* o = node.object; o != nullptr; o = o->parent()) {
      if (const auto* button = o->get_component<engine::UiButton>()) {
        if (!button->interactable) {
          look.grey = true;
        } else if (button->pressed()) {
          const auto found = rects.find(o);
          look.shrink = pressed_shrink;
          look.shade = pressed_shade;
          // A button with no rectangle of its own in the list leaves the node to shrink about its
          // own middle.
          look.centre = found != rects.end() ? found->second.center() : node.rect.center();
        }
        break;
      }
      if (o == &node.canvas->object()) break;
    }
    engine::Rect r = node.rect;
    if (look.shrink != 1.0f) {
      // With the button's centre at 100, a left edge at 60 moves to 100 - 40 * 0.94 = 62.4.
      // Shrinking every piece about that one point keeps the gaps between them in proportion.
      const glm::vec2 lo = look.centre + (r.min() - look.centre) * look.shrink;
      r = {lo.x, lo.y, r.width * look.shrink, r.height * look.shrink};
    }
    // On an object with several of these the text goes last, so it lies on top of its own
    // background.
    if (const auto* image = node.object->get_component<engine::UiImage>()) {
      paint_image(*image, r, look, scale);
    }
    if (const auto* raw = node.object->get_component<engine::UiRawImage>()) {
      paint_raw_image(*raw, r, look);
    }
    if (const auto* label = node.object->get_component<engine::UiText>()) {
      paint_text(*label, r, look, scale, text);
    }
  }
  // The canvas belongs to the caller, so the pointer is not kept past this call.
  canvas_ = nullptr;
}

// --- world-space canvases ---------------------------------------------------

void UiPainter::paint_world(const engine::World& world, const engine::Camera& camera,
                            Canvas2D& canvas) {
  canvas_ = &canvas;
  const Projector view(camera);
  // Bars are gathered first and drawn after sorting, as canvases are not found in order of
  // distance. The image pointer is used only within this call.
  struct Bar {
    float depth;
    engine::Rect full;
    float radius;
    const engine::UiImage* image;
  };
  std::vector<Bar> bars;

  // Walks a canvas's tree, taking itself as `self` because a lambda has no name to call. The
  // matrix, origin and scale of the root are handed down unchanged, so every image turns about the
  // same centre.
  auto visit = [&](auto&& self, const engine::SceneObject& object, const engine::Canvas& canvas,
                   const glm::mat4& to_canvas, glm::vec3 origin, glm::vec2 axis_scale) -> void {
    if (const auto* image = object.get_component<engine::UiImage>();
        image != nullptr && image->enabled && image->color.w > 0.003f) {
      if (const auto corners = engine::world_corners(object)) {
        // Turned to face the camera about the canvas's centre, so a bar
        // reads the same whichever way its unit looks.
        glm::vec2 lo(1e9f);
        glm::vec2 hi(-1e9f);
        float local_lo = 1e9f;
        float local_hi = -1e9f;
        bool visible = true;
        for (const glm::vec3& corner : *corners) {
          // The inverse takes out the canvas's rotation and scale, and `axis_scale` puts back the
          // scale alone along the camera's axes. At a scale of 0.01, a corner at local x 50 lands
          // 0.5 to the camera's right of the centre.
          const glm::vec3 local = glm::vec3(to_canvas * glm::vec4(corner, 1.0f));
          const glm::vec3 facing =
              origin + view.right * (local.x * axis_scale.x) + view.up * (local.y * axis_scale.y);
          const glm::vec3 s = view.project(facing);
          // One corner in front of the near plane drops the whole image, since points behind the
          // camera project mirrored and would blow up the rectangle.
          if (s.z < view.near_plane) visible = false;
          lo = glm::min(lo, glm::vec2(s));
          hi = glm::max(hi, glm::vec2(s));
          local_lo = std::min(local_lo, local.x);
          local_hi = std::max(local_hi, local.x);
        }
        const engine::Rect full{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        if (visible && full.width >= 1.0f && full.height >= 0.5f) {
          // Converts the corner radius from canvas pixels to the screen: 4 on a bar 100 canvas
          // pixels wide that covers 50 on screen becomes 2. Without a radius of its own the bar
          // gets 35% of its height.
          const float units_wide = (local_hi - local_lo) * std::max(canvas.pixels_per_unit, 1e-3f);
          const float radius = image->corner_radius > 0.0f && units_wide > 0.0f
                                   ? image->corner_radius * full.width / units_wide
                                   : full.height * 0.35f;
          // The depth is the canvas centre's, not the image's, so all images of one canvas tie
          // when sorted.
          bars.push_back({view.project(origin).z, full, radius, image});
        }
      }
    }
    for (const engine::SceneObject* child : object.children()) {
      if (!child->active_self() || child->destroy_pending()) continue;
      // A nested canvas gets its own turn in the loop below; going into it here would paint it
      // twice, once about the wrong centre.
      if (child->get_component<engine::Canvas>() != nullptr) continue;
      self(self, *child, canvas, to_canvas, origin, axis_scale);
    }
  };
  for (const engine::Canvas* canvas : world.find_objects_of_type<engine::Canvas>()) {
    if (!canvas->enabled || canvas->render_mode != engine::RenderMode::WorldSpace) continue;
    const engine::SceneObject& object = canvas->object();
    const glm::mat4 to_world = object.local_to_world();
    // The lengths of the matrix's first two columns are the scale along x and y, free of rotation.
    const glm::vec2 axis_scale(glm::length(glm::vec3(to_world[0])),
                               glm::length(glm::vec3(to_world[1])));
    visit(visit, object, *canvas, glm::inverse(to_world), object.position(), axis_scale);
  }
  // Far bars first, so near ones cover them. It must be stable: images of one canvas have equal
  // depth and keep parent before child.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const Bar& a, const Bar& b) { return a.depth > b.depth; });
  for (const Bar& bar : bars) {
    // A bar 10 high gets a border of 1.8. The radius below grows by the same amount, so the
    // track's corners run parallel to the fill's.
    const float pad = std::clamp(bar.full.height * 0.18f, 1.0f, 3.0f);
    const engine::Rect track{bar.full.x - pad, bar.full.y - pad, bar.full.width + 2.0f * pad,
                             bar.full.height + 2.0f * pad};
    const Color8 back{20, 16, 24, 170};
    add_round_rect(track, bar.radius + pad, back, back);
    // The track always has the full size and only the fill shortens, so an empty bar still shows
    // as a dark track.
    const engine::Rect fill = bar.image->filled(bar.full);
    if (fill.width >= 0.5f) {
      add_round_rect(fill, bar.radius, to_color8(shaded(bar.image->color, 1.15f)),
                     to_color8(shaded(bar.image->color, 0.85f)));
    }
  }
  canvas_ = nullptr;
}

}  // namespace render
