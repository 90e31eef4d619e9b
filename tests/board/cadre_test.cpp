/*
 * Checks how a board cell shows its units: which of its ready-made models is switched on, which
 * unit it names as active and what joins the player's roster. A cell keeps one list of melee
 * models and one of archers, indexed by level minus one. Buying sets the level, shows the model
 * and adds the unit to the roster, while the active_by_type methods change the model and the
 * active unit and leave the level field to the caller.
 */
#include "board/cadre.h"

#include <gtest/gtest.h>

#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "platform/log.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using game::monster_type_enum;
using game::warrior_type_enum;
using testing_support::cell;

class CadreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    world = testing_support::make_level_world(dir.str());
  }
  void TearDown() override { engine::set_log_echo(true); }
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(CadreTest, ABoughtUnitShowsLevelOneAndJoinsTheRosterOnce) {
  game::Cadre& free = cell(*world, 0);
  auto& roster = *world->find_object_of_type<game::Players>();
  // The roster already holds the starting units, so growth is measured from here.
  const std::size_t melee = roster.list_active_monsters.size();
  free.add_monster();
  EXPECT_TRUE(free.has_din);
  EXPECT_EQ(free.monster_type, monster_type_enum::level_1);
  EXPECT_TRUE(free.list_dinosaurs[0]->active_self());
  EXPECT_EQ(free.active_monster.get(), free.list_dinosaurs[0]->get_component<game::Monster>());
  ASSERT_EQ(roster.list_active_monsters.size(), melee + 1);
  EXPECT_EQ(roster.list_active_monsters.back(), free.active_monster);

  game::Cadre& other = cell(*world, 1);
  const std::size_t archers = roster.list_active_warriors.size();
  other.add_warrior();
  EXPECT_EQ(other.warrior_type, warrior_type_enum::level_1);
  EXPECT_TRUE(other.list_warriors[0]->active_self());
  EXPECT_EQ(roster.list_active_warriors.size(), archers + 1);
}

TEST_F(CadreTest, EachLineShowsOnlyItsOwnLevels) {
  game::Cadre& c = cell(*world, 4);
  c.active_by_type_monster(monster_type_enum::level_10);
  EXPECT_TRUE(c.list_dinosaurs[9]->active_self());
  EXPECT_EQ(c.active_monster.get(), c.list_dinosaurs[9]->get_component<game::Monster>());

  c.active_by_type_warrior(warrior_type_enum::level_9);
  game::Warrior* ninth = c.active_warrior.get();
  ASSERT_NE(ninth, nullptr);
  // Archers have nine levels, so both level_10 and none match no model and leave the ninth shown.
  for (auto level : {warrior_type_enum::level_10, warrior_type_enum::none}) {
    c.active_by_type_warrior(level);
    EXPECT_EQ(c.active_warrior.get(), ninth);
  }
  int shown = 0;
  for (const auto& model : c.list_warriors) shown += model->active_self() ? 1 : 0;
  EXPECT_EQ(shown, 1) << "only the ninth archer";
  // Showing level 10 above left the level field at none, as nothing here set it.
  c.active_by_type_monster(monster_type_enum::none);
  EXPECT_EQ(c.monster_type, monster_type_enum::none) << "levels stay the caller's";
}

TEST_F(CadreTest, AnUpgradeFromTheTopLevelOnlyLogs) {
  game::Cadre& melee = cell(*world, 6);
  // The level field and the shown model are set separately; the upgrade needs both to agree.
  melee.monster_type = monster_type_enum::level_10;
  melee.active_by_type_monster(monster_type_enum::level_10);
  game::Cadre& archer = cell(*world, 7);
  archer.warrior_type = warrior_type_enum::level_9;
  archer.active_by_type_warrior(warrior_type_enum::level_9);
  // Plain pointers, kept to show that the refused upgrades replaced neither unit.
  const auto* melee_unit = melee.active_monster.get();
  const auto* archer_unit = archer.active_warrior.get();
  engine::clear_log();
  melee.upgrate_level_and_active__monster(monster_type_enum::level_10);
  archer.upgrate_level_and_active__warrior(warrior_type_enum::level_9);
  archer.upgrate_level_and_active__warrior(warrior_type_enum::level_10);
  // An empty level cannot be upgraded either, which brings the number of refusals to four.
  melee.upgrate_level_and_active__monster(monster_type_enum::none);
  EXPECT_EQ(engine::log_count("end upgrate"), 4);
  EXPECT_EQ(melee.monster_type, monster_type_enum::level_10);
  EXPECT_EQ(archer.warrior_type, warrior_type_enum::level_9);
  EXPECT_EQ(melee.active_monster.get(), melee_unit);
  EXPECT_EQ(archer.active_warrior.get(), archer_unit);
  EXPECT_TRUE(melee.list_dinosaurs[9]->active_self());
  EXPECT_TRUE(archer.list_warriors[8]->active_self());
}

}  // namespace
