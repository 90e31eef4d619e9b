#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scenes/level/level_data.h"

namespace game {

// Every tenth level, from level 10 on, the enemy army is led by a champion.
inline constexpr int boss_level_every = 10;

// A champion is its unit's level a head taller, with more health and a
// harder blow than any unit of its level.
inline constexpr int champion_health_factor_percent = 125;
inline constexpr int champion_damage_factor_percent = 110;
inline constexpr float champion_scale = 1.3f;

// The enemy field's places for a line-up that the levels' data does not
// give: two rows of melee units in front, two rows of archers behind.
inline constexpr int field_rows_per_kind = 2;
inline constexpr int field_places_per_row = 6;
inline constexpr int field_places_per_kind = field_rows_per_kind * field_places_per_row;

// Level numbers as the player reads them: 1 plays the first template.
[[nodiscard]] bool is_boss_level(int number);

// The enemy line-up of a level number: its template while there is one,
// past the last one a line-up made from the number and the data alone (the
// same for every player and every run), with the champion marked on a boss
// level. Past the templates the line-up follows the strength a player who
// earns coins only from hits has reached, in melee units of up to the top
// level the data gives and archers likewise, on the field's places.
[[nodiscard]] LevelSpec level_line_up(int number, const std::vector<LevelSpec>& templates,
                                      const UnitsSpec& units);

// Marks the champion of a line-up: its strongest melee unit (an archer
// turned fighter when it has none), raised to the level of its strongest
// unit. Nothing changes when the line-up has no unit at all.
void lead_by_champion(LevelSpec& level, const UnitsSpec& units);

// The most fighters a line-up past the templates holds.
[[nodiscard]] constexpr std::size_t most_generated_fighters() {
  return 2 * static_cast<std::size_t>(field_places_per_kind);
}

// The champion's name on a boss level.
[[nodiscard]] std::string champion_name_for_level(int number);

}  // namespace game
