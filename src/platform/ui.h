#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

// The layout of screen-space canvases is written for a portrait screen of
// 540 x 960 points and scaled to the screen height: one point is
// screen_height / 960 pixels, and a wider screen gets a wider canvas.
inline constexpr float ui_reference_width = 540.0f;
inline constexpr float ui_reference_height = 960.0f;

// A rectangle in screen pixels, origin at the top left, y down.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  [[nodiscard]] glm::vec2 min() const { return {x, y}; }
  [[nodiscard]] glm::vec2 max() const { return {x + width, y + height}; }
  [[nodiscard]] glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  [[nodiscard]] bool contains(glm::vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
};

enum class RenderMode { ScreenSpace, WorldSpace };

// The root of a UI tree. Screen-space canvases cover the whole screen and are
// drawn over the world, lower sort orders first. A world-space canvas (the
// units' health bars) is a flat rectangle at its object's placement: `size`
// canvas units wide and high, centred on the object, `pixels_per_unit`
// canvas units to one world unit.
class Canvas : public Component {
 public:
  RenderMode render_mode = RenderMode::ScreenSpace;
  int sort_order = 0;
  bool enabled = true;
  glm::vec2 size{100.0f, 100.0f};  // world space only
  float pixels_per_unit = 100.0f;  // world space only
};

// Unity-like layout rectangle, in points (canvas units for world space),
// y up inside the canvas. The anchors are fractions of the parent rectangle;
// the pivot is a fraction of this one. With both anchors equal the rectangle
// is `size_delta` big and its pivot sits `anchored_position` away from the
// anchor point; with stretched anchors `size_delta` is added to the anchored
// span. The object's local scale (x, y) scales the rectangle about its pivot,
// children included; rotation is not used by the layout.
// An object without a RectTransform inside a canvas takes its parent's
// rectangle unchanged.
class RectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f, 0.5f};
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchored_position{0.0f};
  glm::vec2 size_delta{100.0f, 100.0f};

  // Anchors and pivot at one point of the parent, a fixed size.
  void place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = {0.0f, 0.0f});
  // Fills the parent, inset by `inset` points on every side.
  void stretch(float inset = 0.0f);
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// A text label inside its rectangle.
class UiText : public Component {
 public:
  std::string text;
  float font_size = 28.0f;  // points
  glm::vec4 color{1.0f};
  HorizontalAlign horizontal_align = HorizontalAlign::Center;
  VerticalAlign vertical_align = VerticalAlign::Middle;
  bool bold = false;
  // Breaks a text too long for its box onto more lines, and shrinks it until
  // they fit the box; without it a long text only shrinks.
  bool wrap = false;
  // Extra room between letters, in points: a short bold title reads better
  // with its letters apart.
  float letter_spacing = 0.0f;
  bool enabled = true;          // drawn or not
  bool raycast_target = false;  // labels let presses through to what is behind
};

// Marks a screen-space element that the world's floating texts are never
// drawn over (the level title, the purse): a crowded battle's coin texts are
// moved off it instead.
class KeepClear final : public Component {};

enum class FillOrigin { Left, Right };

// What an image stands for beyond its look: the purse is where the coins
// of a paid hit fly to (the topmost one shown, when several are).
enum class ImageRole { Plain, Purse };

// A coloured (optionally pictured) rectangle. Only the part given by
// `fill_amount` is drawn, filled horizontally from `fill_origin`: the health
// bars and progress bars.
class UiImage : public Component {
 public:
  glm::vec4 color{1.0f};
  float fill_amount = 1.0f;  // 0..1
  FillOrigin fill_origin = FillOrigin::Left;
  bool enabled = true;         // drawn or not; a switched-off image also stops presses
  std::string sprite;          // a picture name for the renderer; empty: plain colour
  float corner_radius = 0.0f;  // points
  // A rim inside the edge, like the board's frame round its tiles; none
  // when the width is 0.
  glm::vec4 border_color{0.0f};
  float border_width = 0.0f;   // points
  bool raycast_target = true;  // stops presses from reaching what is behind it
  ImageRole role = ImageRole::Plain;

  // The drawn part of a rectangle after the fill.
  [[nodiscard]] Rect filled(const Rect& full) const;
};

// A picture in memory: RGBA, 8 bits per channel, rows top to bottom.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  [[nodiscard]] bool valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
  }
};

// A rectangle showing a picture fed at run time (downloaded pictures).
class UiRawImage : public Component {
 public:
  std::shared_ptr<const Texture> texture;  // empty: drawn in `color` only
  glm::vec4 color{1.0f};                   // tint
  bool enabled = true;
  bool raycast_target = true;
};

// A clickable rectangle. A press that starts on it and is released on it
// calls, once, `on_click` and then `operation` of `target` (by name, through
// Component::call). Buttons are bound by the scene assembly.
class UiButton : public Component {
 public:
  bool interactable = true;
  Ref<Component> target;
  std::string operation;
  std::function<void()> on_click;

  // Binds the button to a named operation of a component.
  void bind(Component& component, std::string operation_name);

  // Held down by the pointer right now (for drawing).
  [[nodiscard]] bool pressed() const { return pressed_; }
  [[nodiscard]] int clicks() const { return clicks_; }

  void awake() override;

 private:
  friend class UiSystem;
  void click();
  bool pressed_ = false;
  int clicks_ = 0;
};

// One element of a screen-space canvas, as hit tests and the renderer see it.
struct UiNode {
  SceneObject* object = nullptr;
  Canvas* canvas = nullptr;
  Rect rect;  // screen pixels
};

// Every active object under the enabled screen-space canvases, back to front:
// canvases by sort order (then creation order), inside a canvas in hierarchy
// order (a parent before its children, children in order).
[[nodiscard]] std::vector<UiNode> screen_ui(const World& world);

// Points to pixels for screen-space canvases: screen_height / 960.
[[nodiscard]] float ui_scale(const World& world);

// The on-screen rectangle (pixels) of an object under a screen-space canvas;
// nothing for objects outside any canvas or under a world-space one.
[[nodiscard]] std::optional<Rect> screen_rect(const SceneObject& object);

// The four world corners (bottom left, bottom right, top right, top left) of
// an object under a world-space canvas; nothing otherwise.
[[nodiscard]] std::optional<std::array<glm::vec3, 4>> world_corners(const SceneObject& object);

// The canvas an object belongs to (itself or its nearest ancestor with one).
[[nodiscard]] Canvas* canvas_of(const SceneObject& object);

// The on-screen centre of an active, interactable button of that object name
// under an enabled screen-space canvas (the topmost when several share the
// name), or nothing. Whether something is drawn over it is not considered: a press
// there goes to whatever is on top.
[[nodiscard]] std::optional<glm::vec2> locate_button(World& world, const std::string& name);

// Whether the pointer is over a screen-space UI element that stops presses
// (a drawn image or raw image with raycast_target, or a button).
[[nodiscard]] bool is_pointer_over_ui(World& world);
// The same for any screen point.
[[nodiscard]] bool is_point_over_ui(World& world, glm::vec2 screen_point);

// Presses on buttons. Runs in frame step 1 after the Input service's
// snapshot: services run in advance order, Input has 100 and this one 1000.
// A press goes to the topmost element under the pointer that stops presses
// (highest canvas sort order, then latest in hierarchy order); if that
// element is a button or inside one, and the button is interactable, the
// button is held. Releasing while the same button is still the topmost one
// under the pointer clicks it. Created by the first button that wakes.
class UiSystem : public Service {
 public:
  explicit UiSystem(World& world) : Service(world) {}

  void on_input() override;
  [[nodiscard]] int advance_order() const override { return 1000; }

  // The button held by the pointer, if any.
  [[nodiscard]] UiButton* held_button() const { return held_.get(); }

 private:
  Ref<UiButton> held_;
};

// The scene's input dispatcher for the interface: an object that carries it
// makes sure presses reach buttons even before any button has woken.
class EventSystem : public Component {
 public:
  void awake() override;
};

}  // namespace engine
