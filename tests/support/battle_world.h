#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"
#include "support/level_world.h"

namespace testing_support {

// An enemy unit of the one level of a battle test.
game::EnemySpec enemy_monster(int level, glm::vec3 position, std::string name = "");
game::EnemySpec enemy_warrior(int level, glm::vec3 position, std::string name = "");

// The shipped data with a single level holding `enemies`.
game::LevelSceneData one_level_data(std::vector<game::EnemySpec> enemies);

// A level scene of `data` with the player's board set to `cells`, loaded and
// started so that the enemy line-up stands in the rosters.
std::unique_ptr<engine::World> make_battle_world(const std::string& data_dir,
                                                 const game::LevelSceneData& data,
                                                 const std::vector<SavedCell>& cells,
                                                 std::uint64_t seed = 1);

game::Players& players_of(engine::World& world);
game::Enemies& enemies_of(engine::World& world);

// Steps frames until `done` holds or `max_seconds` of game time pass; true
// when it held.
bool step_until(engine::World& world, const std::function<bool()>& done, double max_seconds);

// Objects of the scene with that name, shown or not.
int count_objects_named(engine::World& world, const std::string& name);

}  // namespace testing_support
