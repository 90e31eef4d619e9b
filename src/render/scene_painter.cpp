/*
 * Builds a frame on the SDL renderer purely by call order: a 2D renderer has no depth test, so
 * whatever is drawn later covers what came before. The mesh pass also fills the list of label
 * spots that the badge pass then reads, which ties those two together within one frame. Badges and
 * floating texts go through the shared text painter, while the badge vertex and index buffers are
 * members so their memory is reused. The picture can afterwards be read back from the renderer and
 * written out as a PNG.
 */
#include "render/scene_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/text.h"
#include "platform/world.h"

namespace render {

namespace {
SDL_Color to_color(glm::vec4 c) {
  // Adding 0.5 before the cast rounds to nearest instead of down: 0.5 gives 128, and 1.0 gives
  // 255.5, which is cut to 255. The clamp keeps out-of-range colours from overflowing the byte.
  auto ch = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return SDL_Color{ch(c.x), ch(c.y), ch(c.z), ch(c.w)};
}
}  // namespace

ScenePainter::ScenePainter(SDL_Renderer* renderer, const std::string& font_path)
    : renderer_(renderer), ui_(renderer), text_(std::make_unique<TextPainter>(renderer, font_path)) {}

// A soft vertical gradient behind the battlefield, in thin opaque bands: a
// filled rectangle costs a software renderer a fraction of a shaded
// triangle's pixels, and the bands are too fine to see.
void ScenePainter::paint_sky(engine::World& world) {
  constexpr int bands = 64;
  const glm::vec2 size = world.screen_size();
  const glm::vec3 top(122.0f, 178.0f, 230.0f);
  const glm::vec3 bottom(196.0f, 226.0f, 244.0f);
  // The bands are opaque, so blending is switched off for them and back on at the end for the
  // layers that follow.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  for (int i = 0; i < bands; ++i) {
    // Both edges are floored by the same formula, so one band ends exactly where the next begins,
    // without gaps or overlaps. At a height of 720, band 0 covers rows 0 to 11 and band 1 starts
    // at 11.
    const float y0 = std::floor(size.y * static_cast<float>(i) / bands);
    const float y1 = std::floor(size.y * static_cast<float>(i + 1) / bands);
    const glm::vec3 c = glm::mix(top, bottom, (static_cast<float>(i) + 0.5f) / bands);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c.x), static_cast<Uint8>(c.y),
                           static_cast<Uint8>(c.z), 255);
    const SDL_FRect band{0.0f, y0, size.x, y1 - y0};
    SDL_RenderFillRectF(renderer_, &band);
  }
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// A unit's level: a round badge in a darker shade of its colour with a
// white rim and the number in white, over the middle of its body.
void ScenePainter::paint_badges() {
  constexpr int sides = 20;
  for (const MeshPainter::LabelSpot& spot : meshes_.label_spots()) {
    // Each badge is drawn together with its number before the next one starts, so a nearer badge
    // also covers the number of a farther one.
    badge_vertices_.clear();
    badge_indices_.clear();
    const SDL_Color rim{255, 255, 255, 235};
    const SDL_Color face = to_color({spot.color.x * 0.45f, spot.color.y * 0.45f, spot.color.z * 0.45f, 1.0f});
    // The wider white disc goes in first and the face second, which leaves a rim two pixels wide.
    for (const auto& [radius, color] : {std::pair{spot.radius + 2.0f, rim}, std::pair{spot.radius, face}}) {
      const int base = static_cast<int>(badge_vertices_.size());
      badge_vertices_.push_back({{spot.screen.x, spot.screen.y}, color, {0, 0}});
      for (int i = 0; i < sides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / sides;
        badge_vertices_.push_back(
            {{spot.screen.x + radius * std::cos(a), spot.screen.y + radius * std::sin(a)}, color, {0, 0}});
        // The modulo closes the fan: at i = 19 the last corner wraps to base + 1, the first point
        // of the rim. For the second disc base is 21, after the first disc's centre and 20 points.
        badge_indices_.insert(badge_indices_.end(), {base, base + 1 + i, base + 1 + (i + 1) % sides});
      }
    }
    SDL_RenderGeometry(renderer_, nullptr, badge_vertices_.data(), static_cast<int>(badge_vertices_.size()),
                       badge_indices_.data(), static_cast<int>(badge_indices_.size()));
    const int size = std::max(9, static_cast<int>(spot.radius * 1.35f));
    text_->draw(*spot.text, spot.screen.x, spot.screen.y, size, {255, 255, 255, 255}, Align::Centre, false);
  }
}

// The floating texts ("5$" over a hit unit), farthest first.
void ScenePainter::paint_world_texts(engine::World& world) {
  const engine::Camera* camera = world.main_camera();
  if (camera == nullptr) return;
  struct Label {
    glm::vec3 screen;
    const std::string* text;
    int size;
    SDL_Color color;
  };
  std::vector<Label> labels;
  for (const engine::TextMesh* text : world.find_objects_of_type<engine::TextMesh>()) {
    if (text->text.empty() || text->color.w <= 0.003f) continue;
    const glm::vec3 at = text->object().position() + glm::vec3(text->anchored_position.x,
                                                                 1.6f + text->anchored_position.y, 0);
    const glm::vec3 s = camera->world_to_screen_point(at);
    // Texts at or before the near plane are dropped, since a point behind the camera has no
    // meaningful place on screen.
    if (s.z > camera->near_plane) {
      // The label keeps a pointer to the mesh's string, not a copy, so the world must not change
      // before the drawing loop below is done.
      labels.push_back({s, &text->text, std::max(8, static_cast<int>(26 * text->size)), to_color(text->color)});
    }
  }
  std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.screen.z > b.screen.z; });
  for (const auto& l : labels) text_->draw(*l.text, l.screen.x, l.screen.y, l.size, l.color, Align::Centre, true);
}

void ScenePainter::paint(engine::World& world) {
  // The sky covers the whole picture, so nothing needs clearing first.
  paint_sky(world);
  // Without a main camera the sky and the interface are still painted. The meshes must come before
  // the badges, which would otherwise use the spots of an earlier frame.
  if (const engine::Camera* camera = world.main_camera()) {
    meshes_.paint(renderer_, world, *camera);
    ui_.paint_world(world, *camera);
    paint_badges();
    paint_world_texts(world);
  }
  // The callback is optional, and calling an empty std::function would throw.
  if (paint_interface) paint_interface(renderer_, *text_, world);
}

bool save_screenshot(SDL_Renderer* renderer, const std::string& path) {
  int w = 0;
  int h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  // On a little-endian machine this format lies in memory as R, G, B, A, the byte order the PNG
  // writer expects for four channels. Call it before the frame is presented, because SDL does not
  // keep the back buffer's contents after that.
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), w * 4) != 0) {
    engine::log(std::string("screenshot: cannot read the picture: ") + SDL_GetError());
    return false;
  }
  return stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4) != 0;
}

}  // namespace render
