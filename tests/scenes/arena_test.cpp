/*
 * Builds the level scene for one stored level out of each run of five and compares what was built
 * with the theme worked out for that level. The stored level goes into the preferences first and
 * the reload then builds from it, so the two calls must keep that order. The arena's object tree
 * is flattened into a list, and its parts are checked against the board data for layer, missing
 * components and place.
 */
#include "scenes/level/arena.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mesh.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scenery.h"
#include "platform/world.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

// Lists the object before its children, depth first. The pointers are borrowed from the world, so
// they must not be used after the next reload.
void collect(const engine::SceneObject& object, std::vector<const engine::SceneObject*>& out) {
  out.push_back(&object);
  for (const engine::SceneObject* child : object.children()) collect(*child, out);
}

// The first level of each theme: its props stand off the field, on the
// scenery layer, with nothing a ray or the navigation mesh could meet.
TEST(Arena, EachThemeDressesTheFieldWithPropsNoRayOrWalkerMeets) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  const game::LevelSceneData data = testing_support::shipped_level_data();
  const game::BoardSpec& board = data.board;
  // The y of the ground size runs along the world's z axis. A 12 by 26 field gives half sizes of 6
  // and 13, so a prop at x 7, z 0 is off the field and one at x 5, z 12 is on it.
  const glm::vec2 half = board.ground_size * 0.5f;
  std::set<std::string> themes;
  std::set<engine::GroundPattern> patterns;
  for (const int level : {0, 5, 10, 15}) {
    world->prefs().set_int("level_general", level);
    testing_support::reload_level(*world);
    const game::ArenaTheme theme = game::arena_theme_for_level(level, board.ground_color);
    themes.insert(theme.name);
    patterns.insert(theme.pattern);
    EXPECT_EQ(game::arena_theme_for_level(level + 4, board.ground_color).name, theme.name)
        << "five levels in a row share an arena";

    const engine::SceneObject* root = world->find_object("arena");
    ASSERT_NE(root, nullptr) << theme.name;
    EXPECT_EQ(root->layer, board.scenery_layer);
    std::vector<const engine::SceneObject*> parts;
    // Starts at the children, so the root is not counted as a prop.
    for (const engine::SceneObject* child : root->children()) collect(*child, parts);
    EXPECT_GT(parts.size(), 30u) << theme.name;
    for (const engine::SceneObject* part : parts) {
      EXPECT_EQ(part->layer, board.scenery_layer) << theme.name;
      EXPECT_EQ(part->get_component<engine::Collider>(), nullptr) << theme.name;
      EXPECT_EQ(part->get_component<engine::NavMeshSurface>(), nullptr) << theme.name;
      const glm::vec3 at = part->position() - board.ground_position;
      EXPECT_TRUE(std::abs(at.x) > half.x || std::abs(at.z) > half.y)
          << theme.name << ": a prop on the field at " << at.x << ", " << at.z;
    }
    const engine::SceneObject* land = world->find_object("arena_land");
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->get_component<engine::Collider>(), nullptr);
    EXPECT_EQ(land->get_component<engine::NavMeshSurface>(), nullptr);
    const auto* field = world->find_object("ground")->get_component<engine::GroundDetail>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->pattern, theme.pattern);
    // Only the field is walkable, as before.
    EXPECT_EQ(world->find_objects_of_type<engine::NavMeshSurface>().size(), 1u);
  }
  // The sets drop duplicates, so four entries after four passes mean that no two arenas share a
  // name or a ground pattern.
  EXPECT_EQ(themes.size(), 4u);
  EXPECT_EQ(patterns.size(), 4u);
  EXPECT_EQ(game::arena_theme_for_level(0, board.ground_color).field, board.ground_color)
      << "the meadow keeps the board data's field colour";
}

}  // namespace
