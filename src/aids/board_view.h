#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/world.h"

namespace game {

class Cadre;
class GameController;

// The unit a cell holds, as the player's aids read it: its kind and level.
struct CellUnit {
  enum class Kind { none, melee, archer };
  Kind kind = Kind::none;
  int level = 0;
  bool operator==(const CellUnit&) const = default;
};
[[nodiscard]] CellUnit unit_on(const Cadre& cell);

// The board cell under a screen point, through the board's camera.
[[nodiscard]] Cadre* cadre_at(engine::World& world, const GameController& board,
                              glm::vec2 screen_point);

// Where a world point shows on screen (pixels), if in front of the camera.
[[nodiscard]] std::optional<glm::vec2> on_screen(const engine::World& world, glm::vec3 point);

// A screen pixel as the layout position of an element anchored at the bottom
// left corner of a screen canvas (points, y up).
[[nodiscard]] glm::vec2 canvas_point(const engine::World& world, glm::vec2 pixel);

}  // namespace game
