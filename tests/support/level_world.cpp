/*
 * Creates level scene worlds for tests and reads back what the board shows. The board is never
 * edited in place: a test's cells are written to the game's save, and loading the scene again
 * restores the board from it. The lookups all go through the one board controller of the running
 * scene, and the head positions serve as press and drop points for dragging units.
 */
#include "support/level_world.h"

#include <gtest/gtest.h>

#include "battle/monster.h"
#include "battle/warrior.h"
#include "platform/mesh.h"
#include "progress/game_manager.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"
#include "support/test_world.h"

namespace testing_support {

game::LevelSceneData shipped_level_data() {
  return game::read_level_scene_data(CADRE_SOURCE_DIR "/assets");
}

std::unique_ptr<engine::World> make_level_world(const std::string& data_dir,
                                                const game::LevelSceneData& data,
                                                std::uint64_t seed) {
  auto world = std::make_unique<engine::World>(headless_settings(data_dir, seed));
  // The lambda keeps its own copy of the data, so later reloads build the same scene even when the
  // caller's data is gone.
  world->register_scene(game::level_scene_name, game::level_scene_index,
                        [data](engine::World& w) { game::build_level_scene(w, data); });
  world->load_scene(game::level_scene_name);
  world->run_frames(2);
  return world;
}

std::unique_ptr<engine::World> make_level_world(const std::string& data_dir, std::uint64_t seed) {
  return make_level_world(data_dir, shipped_level_data(), seed);
}

void reload_level(engine::World& world) {
  world.load_scene(game::level_scene_name);
  world.run_frames(2);
}

void arrange_board(engine::World& world, const std::vector<SavedCell>& cells) {
  game::GameManager& progress = *game::GameManager::instance;
  // The cell count comes from the board now loaded, so a level scene must be running before this
  // is called.
  const int count = static_cast<int>(board_of(world).list_cadres.size());
  // Every cell is cleared first because the save may hold units from before. If an index is listed
  // twice, the later entry wins.
  for (int i = 0; i < count; ++i) {
    progress.set_save_monster(i, 0);
    progress.set_save_warrior(i, 0);
  }
  for (const SavedCell& c : cells) {
    progress.set_save_monster(c.index, c.monster);
    progress.set_save_warrior(c.index, c.warrior);
  }
  reload_level(world);
}

namespace {
// The position in the list gives the level: when the third model is the first active one, the
// result is 3. Null entries are skipped.
template <class List>
int shown_level(const List& models) {
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (models[i] && models[i]->active_self()) return static_cast<int>(i) + 1;
  }
  return 0;
}
}  // namespace

std::vector<CellState> board_state(engine::World& world) {
  std::vector<CellState> out;
  for (const auto& c : board_of(world).list_cadres) {
    out.push_back(CellState{c->has_din, c->has_warrior, game::level_of(c->monster_type),
                            game::level_of(c->warrior_type), shown_level(c->list_dinosaurs),
                            shown_level(c->list_warriors)});
  }
  return out;
}

// Turns the board's free list into cell indices. The result keeps the order of that list, which
// need not be ascending.
std::vector<int> free_cells(engine::World& world) {
  game::GameController& board = board_of(world);
  std::vector<int> out;
  for (const auto& free : board.list_empty_cadres) {
    for (std::size_t i = 0; i < board.list_cadres.size(); ++i) {
      if (board.list_cadres[i] == free) out.push_back(static_cast<int>(i));
    }
  }
  return out;
}

game::GameController& board_of(engine::World& world) {
  auto* board = world.find_object_of_type<game::GameController>();
  EXPECT_NE(board, nullptr) << "the level scene has no GameController";
  return *board;
}

game::Cadre& cell(engine::World& world, int index) {
  // A bad index throws, a negative one too, since the cast makes it a huge value.
  return *board_of(world).list_cadres.at(static_cast<std::size_t>(index));
}

engine::SceneObject& cell_object(engine::World& world, int index) {
  return cell(world, index).object();
}

glm::vec3 head_of(engine::World& world, int index) {
  const game::Cadre& c = cell(world, index);
  const engine::SceneObject* model = nullptr;
  if (c.has_din && c.active_monster) model = &c.active_monster->object();
  // Checked second, so the warrior is used when a cell holds both units.
  if (c.has_warrior && c.active_warrior) model = &c.active_warrior->object();
  EXPECT_NE(model, nullptr) << "cell " << index << " holds no unit";
  if (model == nullptr) return c.object().position();
  const auto* body = model->get_component<engine::MeshRenderer>();
  // A unit 2 high has its head point 1.7 above its position; without a mesh the height counts as
  // 1.
  const float height = body != nullptr ? body->size.y : 1.0f;
  return model->position() + glm::vec3(0.0f, 0.85f * height, 0.0f);
}

// Moves the head point by the offset between the two cells. With a head at (1, 1.7, 0), its cell
// at (1, 0, 0) and the other at (4, 0, 0), the result is (4, 1.7, 0).
glm::vec3 head_over(engine::World& world, int unit_index, int over_index) {
  return head_of(world, unit_index) - cell(world, unit_index).pos->position() +
         cell(world, over_index).pos->position();
}

}  // namespace testing_support
