// Bodies on the battlefield: walkers go round fighters and archers, and no
// unit stands inside another.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "battle_run.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::enemy_monster;
using testing_support::SavedCell;
using testing_support::TempDir;

struct Body {
  glm::vec2 at;
  float radius;
};

Body body_of(const engine::SceneObject& unit) {
  const auto* mesh = unit.get_component<engine::MeshRenderer>();
  const float width = mesh != nullptr ? std::max(mesh->size.x, mesh->size.z) : 0.0f;
  const glm::vec3 p = unit.position();
  return {{p.x, p.z}, width * 0.5f};
}

template <class Unit>
void add_living(std::vector<Body>& bodies, const std::vector<engine::Ref<Unit>>& list) {
  for (const auto& unit : list) {
    if (unit && unit->active) bodies.push_back(body_of(unit->object()));
  }
}

// How deep the worst pair of living bodies stands inside each other: 0 when
// none touch, 1 when the smaller one is wholly inside the other.
float worst_overlap(engine::World& world) {
  std::vector<Body> bodies;
  const game::Players& players = testing_support::players_of(world);
  const game::Enemies& enemies = testing_support::enemies_of(world);
  add_living(bodies, players.list_active_monsters);
  add_living(bodies, players.list_active_warriors);
  add_living(bodies, enemies.list_active_monsters);
  add_living(bodies, enemies.list_active_warriors);
  float worst = 0.0f;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    for (std::size_t j = i + 1; j < bodies.size(); ++j) {
      const float depth =
          bodies[i].radius + bodies[j].radius - glm::distance(bodies[i].at, bodies[j].at);
      const float smaller = 2.0f * std::min(bodies[i].radius, bodies[j].radius);
      if (smaller > 0.0f) worst = std::max(worst, std::clamp(depth / smaller, 0.0f, 1.0f));
    }
  }
  return worst;
}

class Crowd : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }
};

// Every cell taken: nine melee units in front and six archers behind,
// against late shipped levels with mixed armies.
const std::vector<SavedCell> full_board = {
    {0, 6, 0}, {1, 5, 0}, {2, 5, 0},  {3, 4, 0},  {4, 4, 0},  {5, 3, 0},  {6, 3, 0},  {7, 2, 0},
    {8, 2, 0}, {9, 0, 5}, {10, 0, 4}, {11, 0, 4}, {12, 0, 3}, {13, 0, 3}, {14, 0, 2},
};

TEST_F(Crowd, NoUnitStandsInsideAnotherThroughWholeBattles) {
  struct Fight {
    int level;
    std::uint64_t seed;
  };
  const Fight fights[] = {{19, 1}, {19, 2}, {24, 3}, {29, 4}, {29, 5}};
  for (const Fight& f : fights) {
    TempDir dir;
    auto world = testing_support::make_level_world(dir.str(), f.seed);
    game::GameManager::instance->setLevel(f.level);
    testing_support::arrange_board(*world, full_board);
    world->step();
    ASSERT_TRUE(game::start_fight(*world));
    float worst = 0.0f;
    int deep_frames = 0;
    const game::BattleOutcome outcome = game::run_battle(*world, 180.0, [&] {
      const float overlap = worst_overlap(*world);
      worst = std::max(worst, overlap);
      if (overlap > 0.5f) ++deep_frames;
    });
    EXPECT_TRUE(outcome.ended) << "level " << f.level + 1 << ", seed " << f.seed;
    EXPECT_LT(worst, 0.1f) << "level " << f.level + 1 << ", seed " << f.seed << ": " << deep_frames
                           << " frames with a body half inside another";
  }
}

// Two melee units sent side by side at one foe both get within reach of it,
// the second one going round the first: a foe that walks up to them, and an
// archer that stands.
TEST_F(Crowd, TwoFightersSideBySideBothReachTheirFoe) {
  const game::EnemySpec foes[] = {enemy_monster(10, {0.0f, 0.0f, 4.0f}, "walker"),
                                  testing_support::enemy_warrior(9, {0.0f, 0.0f, 4.0f}, "stander")};
  for (const game::EnemySpec& foe : foes) {
    game::LevelSceneData data = testing_support::one_level_data({foe});
    data.units.monster.levels.at(9).health = 1 << 24;
    data.units.warrior.levels.at(8).health = 1 << 24;
    TempDir dir;
    auto world = testing_support::make_battle_world(dir.str(), data, {{1, 10, 0}, {2, 10, 0}});
    game::Players& players = testing_support::players_of(*world);
    ASSERT_EQ(players.list_active_monsters.size(), 2u);
    ASSERT_TRUE(game::start_fight(*world));
    EXPECT_TRUE(testing_support::step_until(
        *world,
        [&] {
          return std::all_of(players.list_active_monsters.begin(),
                             players.list_active_monsters.end(),
                             [](const auto& unit) { return unit->fight; });
        },
        20.0))
        << foe.name;
    EXPECT_LT(worst_overlap(*world), 0.1f) << foe.name;
  }
}

}  // namespace
