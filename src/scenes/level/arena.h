#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/scenery.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"

namespace game {

// The look of the land a level is fought in: the field's and the land's
// colours and pattern, the sky, and which props stand round the field.
struct ArenaTheme {
  std::string name;
  glm::vec4 field{1.0f};    // the walkable field (sRGB)
  glm::vec4 terrain{1.0f};  // the land round it, out to the horizon
  engine::GroundPattern pattern = engine::GroundPattern::Plain;
  glm::vec3 sky_top{0.48f, 0.70f, 0.90f};
  glm::vec3 sky_bottom{0.77f, 0.89f, 0.96f};
};

// How many levels in a row share an arena before the next theme comes.
inline constexpr int levels_per_arena = 5;

// The arena of a stored level (0 plays the first): five levels in a row on
// each theme, meadow, desert, snow, then the castle courtyard, and round
// again. The meadow's field keeps `board_ground` (the board data's colour).
[[nodiscard]] ArenaTheme arena_theme_for_level(int stored_level,
                                               glm::vec4 board_ground = {0.36f, 0.56f, 0.3f, 1.0f});

// Dresses the level scene's battlefield in its arena: the pattern and colour
// of the field, the land round it, the props beyond its edges and the sky.
// Nothing added is walkable or collides, and all of it stands on
// `scenery_layer`, which no ray of the game asks for.
void build_arena(engine::World& world, const BoardSpec& board, const ArenaTheme& theme);

}  // namespace game
