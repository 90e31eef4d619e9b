#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui.h"
#include "render/frame/figures.h"
#include "render/frame/frame.h"
#include "render/frame/text_atlas.h"
#include "render/frame/ui_painter.h"

namespace engine {
class Animator;
class Camera;
class SceneObject;
class MeshRenderer;
class ParticleEffect;
class World;
}  // namespace engine

namespace render {

// Builds a Frame from the scene: the world through the game's camera (the
// ground's layers, every solid as an instance of its mesh, units posed by
// their animation, effects), the health bars, the units' level badges and
// floating texts, then the screen canvases. It reads the scene and changes
// nothing in it; the GPU work is the renderer's.
class FrameBuilder {
 public:
  explicit FrameBuilder(const std::string& font_path) : text_(font_path) {}

  // `pixels_per_point`: how many output pixels a point of the picture takes
  // (text is rasterised at that size).
  void build(const engine::World& world, Frame& frame, float pixels_per_point = 1.0f);

  [[nodiscard]] GlyphAtlas& text() { return text_; }

  // Where the last build put each shown unit's level number: the middle of
  // its posed body on screen, farthest first. The texts point into the
  // meshes: read them before the world steps again.
  struct LabelSpot {
    glm::vec3 screen;  // points, and depth
    float radius;      // about a quarter of the body's width on screen
    glm::vec4 color;   // the body's colour
    const std::string* text;
  };
  [[nodiscard]] const std::vector<LabelSpot>& label_spots() const { return labels_; }

  // Where the last build drew each floating text, in points.
  [[nodiscard]] const std::vector<engine::Rect>& world_text_rects() const { return text_rects_; }

  // How many units and coin texts the builder remembers between frames: only
  // those shown in the last frame or this one.
  [[nodiscard]] std::size_t remembered_units() const { return memory_.size(); }
  [[nodiscard]] std::size_t remembered_coin_texts() const { return coins_.size(); }

 private:
  // What the builder remembers of a unit between frames, for blends and
  // moments: the scene itself is only read.
  struct Memory {
    std::string state;
    double since = 0.0;  // world time the state began
    Pose last;           // the pose drawn last frame
    Pose from;           // the pose the current state blends from
    float health = -1.0f;
    double hit_at = -1e9;
    double shown_at = -1e9;   // came into view by a merge or a purchase
    std::uint64_t build = 0;  // the world frame that last showed it
    bool known = false;
  };
  // A coin text's moment, for the coins that fly from it to the purse.
  struct CoinFlight {
    double since = 0.0;
    glm::vec2 from{0.0f};
    std::uint64_t build = 0;
  };

  struct FlatMesh;
  struct Fighter;

  void add_world(const engine::World& world, const engine::Camera& camera, Frame& frame);
  // `hole`, where given: a rectangle of the flat's own top (lo x, lo z, hi
  // x, hi z, in its unit space) that an opaque slab above hides, left out.
  void add_flat(const engine::MeshRenderer& mesh, const glm::mat4& model, Frame& frame,
                const glm::vec4* hole = nullptr);
  static std::optional<glm::vec4> hole_under(const std::vector<FlatMesh>& flats, std::size_t index);
  void add_animated(const engine::MeshRenderer& mesh, const engine::Animator& animator,
                    const glm::mat4& placement, const Projector& view,
                    std::vector<Fighter>& fighters, Frame& frame);
  void add_fighters(const std::vector<Fighter>& fighters, double now, Frame& frame);
  void add_unit(const engine::MeshRenderer& mesh, const glm::mat4& placement, Frame& frame);
  void add_fighter(const engine::MeshRenderer& mesh, const engine::Figure& figure,
                   const engine::Animator& animator, const glm::mat4& placement, double now,
                   bool pops, Frame& frame);
  void add_coin_flights(const engine::World& world, Frame& frame);
  void add_effect(const engine::ParticleEffect& effect, const glm::vec3& right, const glm::vec3& up,
                  Frame& frame);
  void add_label(const engine::MeshRenderer& mesh, const glm::mat4& model, const Projector& view);
  void add_badges(Frame& frame);
  void add_world_texts(const engine::World& world, const engine::Camera& camera, Frame& frame);

  GlyphAtlas text_;
  UiPainter ui_;
  std::vector<LabelSpot> labels_;
  std::vector<engine::Rect> text_rects_;
  // By object id: an id is never given twice in a world, where an address
  // can come back for another object.
  std::unordered_map<std::uint64_t, Memory> memory_;
  std::unordered_map<std::uint64_t, CoinFlight> coins_;
  std::uint64_t builds_ = 0;
  bool saw_units_ = false;
  glm::vec3 right_{1.0f, 0.0f, 0.0f};  // the camera's axes this frame
  glm::vec3 up_{0.0f, 1.0f, 0.0f};
};

// Where a floating text of `half` its size centred at `centre` is drawn:
// whole on a picture of `screen` points and off every rectangle of `clear`,
// moved as little as it can be (below a rectangle where nothing nearer is
// free).
[[nodiscard]] glm::vec2 kept_clear(glm::vec2 centre, glm::vec2 half, glm::vec2 screen,
                                   const std::vector<engine::Rect>& clear);

}  // namespace render
