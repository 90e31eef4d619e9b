#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui.h"
#include "render/frame/canvas2d.h"
#include "render/frame/projector.h"

namespace engine {
class Camera;
class Figure;
class World;
}  // namespace engine

namespace render {

class GlyphAtlas;
struct Portrait;

// A label's text as it is drawn in its box: the size in pixels it is drawn
// at (points times `points_scale`), its lines after wrapping, and whether
// lines were left out because even the smallest size did not fit.
struct FittedText {
  int size = 0;
  std::vector<std::string> lines;
  float spacing = 0.0f;      // more points between letters, at `size`
  float width = 0.0f;        // of the widest line
  float line_height = 0.0f;  // a line's share of the height
  bool cut = false;
};
// Fits a label into its on-screen box `rect`: a long text shrinks, and with
// `wrap` breaks onto more lines first.
[[nodiscard]] FittedText fit_text(const engine::UiText& label, engine::Rect rect,
                                  float points_scale, GlyphAtlas& text);

// Draws the UI model. Screen canvases go over everything, lower sort orders
// first: images as rounded, softly bevelled panels (with their fill), raw
// images from their pictures, labels in the game's font, and buttons that
// sink and darken while held and grey out when they cannot be pressed.
// World-space canvases (the units' health bars) are drawn with the world,
// facing the camera, over a dark track. Everything goes into a Canvas2D,
// where shapes and text share one batch and only pictures start another.
//
// Image sprites drawn as shapes, tinted by the image's colour: "circle",
// "ring", "coin" (or "icon:coin"), "icon:settings", "icon:cards",
// "icon:hand", "star", "diamond", "triangle_up", "triangle_down",
// "triangle_left", "triangle_right", "check", "cross"; the panels' icons
// "icon:sound", "icon:sound_off", "icon:music", "icon:music_off",
// "icon:vibration", "icon:vibration_off",
// "icon:close", "icon:retry", "icon:games", "icon:trophy",
// "icon:broken_shield". Any other name draws the plain panel (logged once
// per name).
//
// An image whose object carries an engine::Figure shows that fighter's
// portrait (see Portrait), as large as fits its rectangle, multiplied by
// the image's colour: white shows it as it is, a dark colour gives its
// silhouette.
class UiPainter {
 public:
  // Adds the screen canvases to `canvas`, over whatever it holds.
  void paint_screen(const engine::World& world, GlyphAtlas& text, Canvas2D& canvas);
  // Adds the world-space canvases (health bars), projected through the camera.
  void paint_world(const engine::World& world, const engine::Camera& camera, Canvas2D& canvas);

 private:
  // How an element looks through the button it belongs to.
  struct Look {
    float shrink = 1.0f;
    glm::vec2 centre{0.0f};
    float shade = 1.0f;
    bool grey = false;
  };

  void paint_image(const engine::UiImage& image, engine::Rect rect, const Look& look, float scale);
  void paint_raw_image(const engine::UiRawImage& raw, engine::Rect rect, const Look& look);
  void paint_text(const engine::UiText& label, engine::Rect rect, const Look& look, float scale,
                  GlyphAtlas& text);
  void paint_sprite(const std::string& sprite, engine::Rect rect, Color8 color, float scale);
  void paint_portrait(const engine::Figure& figure, engine::Rect rect, Color8 color);
  void add_panel(engine::Rect rect, float radius, glm::vec4 color, float scale,
                 glm::vec4 rim_color = glm::vec4(0.0f), float rim = 0.0f);

  // Shapes into the canvas being painted.
  void add_round_rect(engine::Rect r, float radius, Color8 top, Color8 bottom) {
    canvas_->add_round_rect(r, radius, top, bottom);
  }
  void add_polygon(const std::vector<glm::vec2>& points, glm::vec2 centre, Color8 color) {
    canvas_->add_polygon(points, centre, color);
  }
  void add_ellipse(engine::Rect r, Color8 color) { canvas_->add_ellipse(r, color); }
  void add_line(glm::vec2 a, glm::vec2 b, float width, Color8 color) {
    canvas_->add_line(a, b, width, color);
  }
  void add_ring(engine::Rect r, float thickness, Color8 color) {
    canvas_->add_ring(r, thickness, color);
  }
  void add_picture(engine::Rect r, const std::shared_ptr<const engine::Texture>& picture,
                   Color8 tint) {
    canvas_->add_picture(r, picture, tint);
  }

  Canvas2D* canvas_ = nullptr;  // during a paint
  std::set<std::string> unknown_sprites_;
  // One portrait a look, shared by every image that shows it: a handful per
  // kind of fighter and level.
  std::unordered_map<std::string, std::shared_ptr<const Portrait>> portraits_;
};

}  // namespace render
