/*
 * Builds worlds for battle tests and looks things up in them. A test describes enemies as specs,
 * puts them in a single level, and gets back a running level scene with the player's board
 * arranged and both sides ready to be queried. The stepping helper then drives the battle by the
 * world's own clock.
 */
#include "support/battle_world.h"

#include <gtest/gtest.h>

namespace testing_support {

namespace {
game::EnemySpec enemy(const char* kind, int level, glm::vec3 position, std::string name) {
  game::EnemySpec spec;
  spec.kind = kind;
  spec.level = level;
  spec.position = position;
  // The default name carries the x position with six decimals, so a monster at x = 1.5 becomes
  // "enemy_monster_1.500000". Two enemies of one kind at the same x share that name.
  spec.name = name.empty() ? std::string("enemy_") + kind + "_" + std::to_string(position.x)
                           : std::move(name);
  return spec;
}
}  // namespace

game::EnemySpec enemy_monster(int level, glm::vec3 position, std::string name) {
  return enemy("monster", level, position, std::move(name));
}

game::EnemySpec enemy_warrior(int level, glm::vec3 position, std::string name) {
  return enemy("warrior", level, position, std::move(name));
}

game::LevelSceneData one_level_data(std::vector<game::EnemySpec> enemies) {
  game::LevelSceneData data = shipped_level_data();
  data.levels = {game::LevelSpec{"level_1", glm::vec3(0.0f), std::move(enemies)}};
  return data;
}

std::unique_ptr<engine::World> make_battle_world(const std::string& data_dir,
                                                 const game::LevelSceneData& data,
                                                 const std::vector<SavedCell>& cells,
                                                 std::uint64_t seed) {
  auto world = make_level_world(data_dir, data, seed);
  // This loads the level scene again, so the frame stepped below must come after it.
  arrange_board(*world, cells);
  // The level copy hands its units to the enemy roster in its own start.
  world->step();
  return world;
}

game::Players& players_of(engine::World& world) {
  auto* players = world.find_object_of_type<game::Players>();
  EXPECT_NE(players, nullptr);
  return *players;
}

game::Enemies& enemies_of(engine::World& world) {
  auto* enemies = world.find_object_of_type<game::Enemies>();
  EXPECT_NE(enemies, nullptr);
  return *enemies;
}

bool step_until(engine::World& world, const std::function<bool()>& done, double max_seconds) {
  // The limit is measured from the current game time, and a condition that already holds returns
  // true without a frame.
  const double end = world.time() + max_seconds;
  while (!done()) {
    if (world.time() >= end) return false;
    world.step();
  }
  return true;
}

int count_objects_named(engine::World& world, const std::string& name) {
  int count = 0;
  for (engine::SceneObject* object : world.objects()) {
    // Objects waiting to be destroyed can still be listed, so they are left out.
    if (object->name == name && !object->destroy_pending()) ++count;
  }
  return count;
}

}  // namespace testing_support
