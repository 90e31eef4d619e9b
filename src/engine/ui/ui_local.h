#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui.h"

namespace engine::ui_detail {

// Where an element's own frame sits in its canvas (canvas units, y up): a
// point p of the element maps to origin + scale * p; its rectangle is
// local_min..local_max in that frame.
struct LayoutFrame {
  glm::vec2 origin{0.0f};
  glm::vec2 scale{1.0f};
  glm::vec2 local_min{0.0f};
  glm::vec2 local_max{0.0f};
};

struct CanvasBox {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
};

[[nodiscard]] LayoutFrame canvas_frame(const Canvas& canvas);
[[nodiscard]] LayoutFrame child_frame(const LayoutFrame& parent, const SceneObject& child);
[[nodiscard]] CanvasBox frame_box(const LayoutFrame& frame);
[[nodiscard]] Rect to_screen(const World& world, const CanvasBox& box);
[[nodiscard]] std::optional<std::pair<Canvas*, LayoutFrame>> layout_of(const SceneObject& object);

// Whether an element takes a press at its rectangle instead of letting it
// through to what is drawn behind it.
[[nodiscard]] bool stops_presses(const SceneObject& object);
[[nodiscard]] const UiNode* topmost_at(const std::vector<UiNode>& nodes, glm::vec2 point);
// The button that a press at this point goes to (interactable or not), if any.
[[nodiscard]] UiButton* button_at(World& world, glm::vec2 point);

}  // namespace engine::ui_detail
