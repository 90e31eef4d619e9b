/*
 * Turns the anchors, pivots and scales of a UI hierarchy into screen rectangles or world corners,
 * and finds which object or button lies under a point. The canvas gives the root frame, and
 * objects below it derive theirs from their parent's, in canvas units with y up; conversion to
 * pixels comes last and flips y. The node list runs back to front, so searches for the topmost
 * node walk it in reverse. Layout is not cached here, so a query works from the current values.
 */
#include <algorithm>

#include "engine/ui/ui_local.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

// With both anchors on one point the anchor span is zero, so child_frame takes size_delta as the
// whole size. The pivot sits on the anchor too: anchor (1, 1) with position (-10, -10) puts the
// top right corner 10 units inside the parent's.
void RectTransform::place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position) {
  anchor_min = anchor;
  anchor_max = anchor;
  pivot = anchor;
  size_delta = size;
  anchored_position = position;
}

// The anchors span the parent, so size_delta is added to the parent's size: inset 10 in a parent
// 200 wide gives 180, and the centred pivot leaves 10 on each side.
void RectTransform::stretch(float inset) {
  anchor_min = {0.0f, 0.0f};
  anchor_max = {1.0f, 1.0f};
  pivot = {0.5f, 0.5f};
  anchored_position = {0.0f, 0.0f};
  size_delta = {-2.0f * inset, -2.0f * inset};
}

Rect UiImage::filled(const Rect& full) const {
  const float amount = std::clamp(fill_amount, 0.0f, 1.0f);
  const float w = full.width * amount;
  // The right edge stays put and the left one moves: x 100, width 200 and amount 0.25 give x 250,
  // width 50.
  if (fill_origin == FillOrigin::Right) return {full.x + full.width - w, full.y, w, full.height};
  return {full.x, full.y, w, full.height};
}

float ui_scale(const World& world) { return world.screen_size().y / ui_reference_height; }

namespace ui_detail {

LayoutFrame canvas_frame(const Canvas& canvas) {
  LayoutFrame frame;
  if (canvas.render_mode == RenderMode::WorldSpace) {
    // Centred on zero, so the canvas object's own transform places the middle of the canvas.
    frame.local_min = -canvas.size * 0.5f;
    frame.local_max = canvas.size * 0.5f;
  } else {
    const glm::vec2 screen = canvas.world().screen_size();
    const float scale = screen.y / ui_reference_height;
    frame.local_min = {0.0f, 0.0f};
    // The height is the same number of units on every screen; only the width follows the aspect
    // ratio, so a 2:1 screen is twice ui_reference_height wide.
    frame.local_max = {screen.x / scale, ui_reference_height};
  }
  return frame;
}

LayoutFrame child_frame(const LayoutFrame& parent, const SceneObject& child) {
  const auto* rt = child.get_component<RectTransform>();
  // An object without a RectTransform passes its parent's frame on unchanged; its own scale is
  // ignored.
  if (rt == nullptr) return parent;
  const glm::vec2 parent_size = parent.local_max - parent.local_min;
  const glm::vec2 anchor_lo = parent.local_min + rt->anchor_min * parent_size;
  const glm::vec2 anchor_hi = parent.local_min + rt->anchor_max * parent_size;
  const glm::vec2 span = anchor_hi - anchor_lo;
  const glm::vec2 size = span + rt->size_delta;
  // The pivot is placed within the anchor span, then offset. In a parent from 0 to 200, anchors at
  // 0.5, position 10, pivot 0 and size 50 put it at 110, and the box covers 110 to 160 at scale 1.
  const glm::vec2 pivot_at = anchor_lo + span * rt->pivot + rt->anchored_position;
  LayoutFrame frame;
  // Only the parent's scale applies to the pivot's place; the child's own scale acts on its
  // extents, so it grows or shrinks around its pivot.
  frame.origin = parent.origin + parent.scale * pivot_at;
  const glm::vec3 s = child.local_scale();
  frame.scale = parent.scale * glm::vec2(s.x, s.y);
  frame.local_min = -size * rt->pivot;
  frame.local_max = size * (glm::vec2(1.0f) - rt->pivot);
  return frame;
}

CanvasBox frame_box(const LayoutFrame& frame) {
  const glm::vec2 a = frame.origin + frame.scale * frame.local_min;
  const glm::vec2 b = frame.origin + frame.scale * frame.local_max;
  // A negative scale swaps the corners, so they are sorted again here.
  return {glm::min(a, b), glm::max(a, b)};
}

Rect to_screen(const World& world, const CanvasBox& box) {
  const float scale = ui_scale(world);
  const float height = world.screen_size().y;
  // The box's top edge becomes the rectangle's y, measured downwards: at height 1000 and scale 2,
  // a box from y 100 to 200 gives y 600, height 200.
  return {box.min.x * scale, height - box.max.y * scale, (box.max.x - box.min.x) * scale,
          (box.max.y - box.min.y) * scale};
}

std::optional<std::pair<Canvas*, LayoutFrame>> layout_of(const SceneObject& object) {
  // The chain from the object up to (and including) its canvas object.
  std::vector<const SceneObject*> chain;
  Canvas* canvas = nullptr;
  for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
    chain.push_back(o);
    if ((canvas = o->get_component<Canvas>()) != nullptr) break;
  }
  if (canvas == nullptr) return std::nullopt;
  LayoutFrame frame = canvas_frame(*canvas);
  // Runs from the canvas down, as each frame needs its parent's. The canvas object itself is
  // skipped because canvas_frame already covers it.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) frame = child_frame(frame, **it);
  return std::make_pair(canvas, frame);
}

bool stops_presses(const SceneObject& object) {
  // A button blocks even when it is not interactable, whereas the graphics below count only while
  // enabled and marked as raycast targets.
  if (object.get_component<UiButton>() != nullptr) return true;
  if (const auto* image = object.get_component<UiImage>();
      image != nullptr && image->enabled && image->raycast_target) {
    return true;
  }
  if (const auto* raw = object.get_component<UiRawImage>();
      raw != nullptr && raw->enabled && raw->raycast_target) {
    return true;
  }
  if (const auto* text = object.get_component<UiText>();
      text != nullptr && text->enabled && text->raycast_target) {
    return true;
  }
  return false;
}

// The result points into `nodes`, so it is valid only while that vector lives unchanged.
const UiNode* topmost_at(const std::vector<UiNode>& nodes, glm::vec2 point) {
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    if (it->rect.contains(point) && stops_presses(*it->object)) return &*it;
  }
  return nullptr;
}

UiButton* button_at(World& world, glm::vec2 point) {
  const auto nodes = screen_ui(world);
  const UiNode* hit = topmost_at(nodes, point);
  if (hit == nullptr) return nullptr;
  // Climbs from the object hit, so a press on a label inside a button reaches the button. A hit
  // with no button above it, up to its canvas, yields null and hides buttons behind it.
  for (SceneObject* o = hit->object; o != nullptr; o = o->parent()) {
    if (auto* button = o->get_component<UiButton>()) return button;
    if (o == &hit->canvas->object()) break;
  }
  return nullptr;
}

}  // namespace ui_detail

namespace {

void collect(const World& world, SceneObject& object, Canvas* canvas,
             const ui_detail::LayoutFrame& frame, std::vector<UiNode>& out) {
  // The parent goes in before its children, which puts descendants and later siblings on top.
  out.push_back({&object, canvas, ui_detail::to_screen(world, ui_detail::frame_box(frame))});
  for (SceneObject* child : object.children()) {
    // Skipping a child drops its whole subtree.
    if (!child->active_self() || child->destroy_pending()) continue;
    // A nested canvas is a root of its own, drawn by its own sort order.
    if (child->get_component<Canvas>() != nullptr) continue;
    collect(world, *child, canvas, ui_detail::child_frame(frame, *child), out);
  }
}

}  // namespace

std::vector<UiNode> screen_ui(const World& world) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world.find_objects_of_type<Canvas>()) {
    if (c->enabled && c->render_mode == RenderMode::ScreenSpace) canvases.push_back(c);
  }
  // Stable, so canvases with equal sort_order keep the order they were found in.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
  std::vector<UiNode> nodes;
  for (Canvas* c : canvases) collect(world, c->object(), c, ui_detail::canvas_frame(*c), nodes);
  return nodes;
}

Canvas* canvas_of(const SceneObject& object) {
  for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
    if (auto* c = o->get_component<Canvas>()) return c;
  }
  return nullptr;
}

std::optional<Rect> screen_rect(const SceneObject& object) {
  auto layout = ui_detail::layout_of(object);
  if (!layout || layout->first->render_mode != RenderMode::ScreenSpace) return std::nullopt;
  return ui_detail::to_screen(object.world(), ui_detail::frame_box(layout->second));
}

std::optional<std::array<glm::vec3, 4>> world_corners(const SceneObject& object) {
  auto layout = ui_detail::layout_of(object);
  if (!layout || layout->first->render_mode != RenderMode::WorldSpace) return std::nullopt;
  const Canvas& canvas = *layout->first;
  const ui_detail::CanvasBox box = ui_detail::frame_box(layout->second);
  // Zero or negative values fall back to one unit per pixel, which keeps the division below
  // defined.
  const float ppu = canvas.pixels_per_unit > 0.0f ? canvas.pixels_per_unit : 1.0f;
  const glm::mat4 to_world = canvas.object().local_to_world();
  auto at = [&](float x, float y) {
    return glm::vec3(to_world * glm::vec4(x / ppu, y / ppu, 0.0f, 1.0f));
  };
  // Corners run around the box from (min, min) through (max, min), so neighbours in the array
  // share an edge.
  return std::array<glm::vec3, 4>{at(box.min.x, box.min.y), at(box.max.x, box.min.y),
                                  at(box.max.x, box.max.y), at(box.min.x, box.max.y)};
}

std::optional<glm::vec2> locate_button(World& world, const std::string& name) {
  const glm::vec2 screen = world.screen_size();
  const auto nodes = screen_ui(world);
  // Topmost first; nodes sharing the name are passed over until one has an interactable button
  // whose centre is on the screen, edges included.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    const UiNode& node = *it;
    if (node.object->name != name) continue;
    const auto* button = node.object->get_component<UiButton>();
    if (button == nullptr || !button->interactable) continue;
    const glm::vec2 c = node.rect.center();
    if (c.x < 0.0f || c.y < 0.0f || c.x > screen.x || c.y > screen.y) continue;
    return c;
  }
  return std::nullopt;
}

}  // namespace engine
