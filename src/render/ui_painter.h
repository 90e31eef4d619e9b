#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "platform/ui.h"
#include "render/projector.h"

namespace engine {
class Camera;
class World;
}  // namespace engine

namespace render {

class TextPainter;

// Draws the UI model. Screen canvases go over everything, lower sort orders
// first: images as rounded, softly bevelled panels (with their fill), raw
// images from their pictures, labels in the game's font, and buttons that
// sink and darken while held and grey out when they cannot be pressed.
// World-space canvases (the units' health bars) are drawn with the world,
// facing the camera, over a dark track. Untextured shapes are gathered and
// sent in one call per run; a text or a picture ends the run.
//
// Image sprites drawn as shapes, tinted by the image's colour: "circle",
// "ring", "coin" (or "icon:coin"), "icon:settings", "icon:cards", "star",
// "diamond", "triangle_up", "triangle_down", "triangle_left",
// "triangle_right", "check", "cross"; "unit:melee" (a sword), "unit:archer"
// (a bow) and "unit:<shape>" (a unit's body of that mesh shape, lower case:
// box, capsule, cylinder, cone, sphere, diamond, with eyes). Any other name
// draws the plain panel (logged once per name).
class UiPainter {
 public:
  explicit UiPainter(SDL_Renderer* renderer);
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;
  ~UiPainter();

  void paint_screen(engine::World& world, TextPainter& text);
  void paint_world(engine::World& world, const engine::Camera& camera);

  // Geometry calls of the last paint (both kinds), and pictures on the card.
  [[nodiscard]] int last_draw_calls() const { return draw_calls_; }
  [[nodiscard]] std::size_t cached_pictures() const { return pictures_.size(); }

 private:
  // How an element looks through the button it belongs to.
  struct Look {
    float shrink = 1.0f;
    glm::vec2 centre{0.0f};
    float shade = 1.0f;
    bool grey = false;
  };
  struct Picture {
    std::weak_ptr<const engine::Texture> source;
    SDL_Texture* texture = nullptr;
  };

  void paint_image(const engine::UiImage& image, engine::Rect rect, const Look& look, float scale);
  void paint_raw_image(const engine::UiRawImage& raw, engine::Rect rect, const Look& look);
  void paint_text(const engine::UiText& label, engine::Rect rect, const Look& look, float scale,
                  TextPainter& text);
  void paint_sprite(const std::string& sprite, engine::Rect rect, SDL_Color color, float scale);
  void paint_unit_picture(const std::string& shape, engine::Rect rect, SDL_Color color);
  SDL_Texture* picture(const std::shared_ptr<const engine::Texture>& texture);
  void forget_lost_pictures();

  // Untextured shapes, gathered until the next flush.
  void add_round_rect(engine::Rect rect, float radius, SDL_Color top, SDL_Color bottom);
  void add_polygon(const std::vector<glm::vec2>& points, glm::vec2 centre, SDL_Color color);
  void add_ellipse(engine::Rect rect, SDL_Color color);
  void add_line(glm::vec2 a, glm::vec2 b, float width, SDL_Color color);
  void add_panel(engine::Rect rect, float radius, glm::vec4 color, float scale);
  void flush();

  SDL_Renderer* renderer_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::unordered_map<const engine::Texture*, Picture> pictures_;
  std::set<std::string> unknown_sprites_;
  int draw_calls_ = 0;
};

}  // namespace render
