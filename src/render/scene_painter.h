#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "render/mesh_painter.h"
#include "render/text_painter.h"
#include "render/ui_painter.h"

namespace engine {
class World;
}

namespace render {

// Draws a whole frame of a world: the sky, the world through the game's
// camera (meshes, the health bars of world-space canvases, the units' level
// badges, floating texts), then the screen canvases. It reads the scene and
// changes nothing in it.
class ScenePainter {
 public:
  ScenePainter(SDL_Renderer* renderer, const std::string& font_path);

  void paint(engine::World& world);

  // Drawn after the world: the interface canvases (the desktop sets it to
  // ui().paint_screen).
  std::function<void(SDL_Renderer*, TextPainter&, engine::World&)> paint_interface;

  [[nodiscard]] TextPainter& text() { return *text_; }
  [[nodiscard]] UiPainter& ui() { return ui_; }
  [[nodiscard]] const MeshPainter& meshes() const { return meshes_; }

 private:
  void paint_sky(engine::World& world);
  void paint_badges();
  void paint_world_texts(engine::World& world);

  SDL_Renderer* renderer_;
  MeshPainter meshes_;
  UiPainter ui_;
  std::unique_ptr<TextPainter> text_;
  std::vector<SDL_Vertex> badge_vertices_;
  std::vector<int> badge_indices_;
};

// Writes the renderer's current picture to a PNG file.
bool save_screenshot(SDL_Renderer* renderer, const std::string& path);

}  // namespace render
