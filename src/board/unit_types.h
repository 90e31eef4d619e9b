#pragma once

namespace game {

// The level of the unit on a cell, stored as this integer in the board save.
// Melee units use levels 1 to 10 and archers levels 1 to 9.
enum class monster_type_enum {
  none = 0,
  level_1,
  level_2,
  level_3,
  level_4,
  level_5,
  level_6,
  level_7,
  level_8,
  level_9,
  level_10,
};

enum class warrior_type_enum {
  none = 0,
  level_1,
  level_2,
  level_3,
  level_4,
  level_5,
  level_6,
  level_7,
  level_8,
  level_9,
  level_10,
};

// The top level of each line: a merge of two of these goes no further.
inline constexpr int monster_top_level = 10;
inline constexpr int warrior_top_level = 9;

[[nodiscard]] constexpr int level_of(monster_type_enum t) { return static_cast<int>(t); }
[[nodiscard]] constexpr int level_of(warrior_type_enum t) { return static_cast<int>(t); }

}  // namespace game
