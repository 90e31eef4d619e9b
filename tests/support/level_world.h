#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"

namespace testing_support {

// The game's level scene data as shipped in assets/.
game::LevelSceneData shipped_level_data();

// A headless world whose "levels" scene is built from `data` and loaded, after
// two frames: the scene's start hooks, then those of the level copy that the
// board's start brought in.
std::unique_ptr<engine::World> make_level_world(const std::string& data_dir,
                                                const game::LevelSceneData& data,
                                                std::uint64_t seed = 1);
// The same with the shipped data.
std::unique_ptr<engine::World> make_level_world(const std::string& data_dir,
                                                std::uint64_t seed = 1);

// A unit saved on a cell: a melee level, an archer level, or both.
struct SavedCell {
  int index = 0;
  int monster = 0;
  int warrior = 0;
};

// Rewrites the board save (listed cells as given, every other cell empty)
// and loads the level scene again, which restores the board from it.
void arrange_board(engine::World& world, const std::vector<SavedCell>& cells);
// Loads the level scene again and runs its two start frames.
void reload_level(engine::World& world);

// What a cell shows: its flags, levels and the level of the shown model of
// each kind (0 when none is shown).
struct CellState {
  bool has_din = false;
  bool has_warrior = false;
  int monster_type = 0;
  int warrior_type = 0;
  int shown_monster = 0;
  int shown_warrior = 0;
  bool operator==(const CellState&) const = default;
};
std::vector<CellState> board_state(engine::World& world);
std::vector<int> free_cells(engine::World& world);

// Looks-ups in a running level scene.
game::GameController& board_of(engine::World& world);
game::Cadre& cell(engine::World& world, int index);
engine::SceneObject& cell_object(engine::World& world, int index);

// A point on the head of the unit a cell shows, where a player presses to
// pick the figure; and that point as it would be with the unit standing on
// another cell, where the finger goes to put it there.
glm::vec3 head_of(engine::World& world, int index);
glm::vec3 head_over(engine::World& world, int unit_index, int over_index);

}  // namespace testing_support
