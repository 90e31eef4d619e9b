/*
 * Builds small level templates, instantiates them in a headless world and checks which units
 * ManageLevel hands to the Enemies roster. The roster is created first, then a level is copied and
 * the world stepped once, after which both the roster and the level's own lists are read. The
 * tests cover which children count, their order, and what becomes of a roster list when the level
 * has no unit of that kind.
 */
#include "battle/manage_level.h"

#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "platform/ads.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

// A level template: the root carries ManageLevel and children are made in
// the order given ("archer", "melee", "rock", or "rock+melee" for a rock
// with a melee unit below it).
engine::Template level_template(std::vector<std::string> children) {
  // The list of kinds is captured by value because the recipe runs later, when the argument is
  // gone.
  return engine::Template{
      "level", [children](engine::World& w, engine::SceneObject* parent) -> engine::SceneObject& {
        auto& root = w.create_object("level", parent);
        root.add_component<game::ManageLevel>();
        int n = 0;
        for (const std::string& kind : children) {
          // The running number keeps names apart: the first two children of the mixed level are
          // archer_0 and melee_1.
          auto& child = w.create_object(kind + "_" + std::to_string(n++), &root);
          if (kind == "archer") child.add_component<game::Warrior>();
          if (kind == "melee") child.add_component<game::Monster>();
          if (kind == "rock+melee") {
            w.create_object("hidden_melee", &child).add_component<game::Monster>();
          }
        }
        return root;
      }};
}

class ManageLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<engine::World>(testing_support::headless_settings(dir.str()));
    enemies = world->create_object("Enemies").add_component<game::Enemies>();
  }
  game::ManageLevel& copy(const engine::Template& recipe) {
    engine::SceneObject* root = world->instantiate(recipe);
    // The tests read the roster as soon as this helper returns, so the step that lets the new
    // level act belongs here.
    world->step();
    return *root->get_component<game::ManageLevel>();
  }
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
  game::Enemies* enemies = nullptr;
};

TEST_F(ManageLevelTest, DirectChildrenJoinTheEnemyRosterInChildOrder) {
  // Taken beforehand so that the check counts the level's own request, whatever the world had
  // already made.
  const int requests = world->ads().initialise_requests();
  game::ManageLevel& level =
      copy(level_template({"archer", "melee", "rock", "melee", "rock+melee"}));
  engine::SceneObject& root = level.object();
  ASSERT_EQ(enemies->list_active_warriors.size(), 1u);
  ASSERT_EQ(enemies->list_active_monsters.size(), 2u) << "the unit below the rock is scenery";
  EXPECT_EQ(enemies->list_active_warriors[0].get(), root.child(0)->get_component<game::Warrior>());
  // Children 1 and 3 are the melee units; the rock between them takes up an index but no place in
  // the roster.
  EXPECT_EQ(enemies->list_active_monsters[0].get(), root.child(1)->get_component<game::Monster>());
  EXPECT_EQ(enemies->list_active_monsters[1].get(), root.child(3)->get_component<game::Monster>());
  EXPECT_EQ(world->ads().initialise_requests(), requests + 1);

  // The roster holds copies: its removals leave the level's lists alone.
  enemies->list_active_monsters.erase(enemies->list_active_monsters.begin());
  EXPECT_EQ(level.list_monster.size(), 2u);
}

TEST_F(ManageLevelTest, AKindTheLevelLacksLeavesTheRostersListAsItWas) {
  game::Warrior* standing = world->create_object("left_over").add_component<game::Warrior>();
  enemies->list_active_warriors = {standing};
  copy(level_template({"melee", "rock"}));
  // The melee list is filled from the level, while the archer list is not overwritten with an
  // empty one.
  EXPECT_EQ(enemies->list_active_monsters.size(), 1u);
  ASSERT_EQ(enemies->list_active_warriors.size(), 1u);
  EXPECT_EQ(enemies->list_active_warriors[0].get(), standing);
}

}  // namespace
