/*
 * Tests archers in battle: how a release picks an arrow and a target, how the archer turns, and
 * what happens when it falls or has nobody to shoot. A test adjusts the level data, calls battle()
 * to build the world from it, and then triggers releases by calling OnAttack directly. Each
 * release uses the arrow at current_arrow_index and moves the index on, so a test that wants to
 * inspect that arrow must look it up first.
 */
#include "battle/warrior.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/monster.h"
#include "battle/weapon.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "support/battle_world.h"
#include "support/test_world.h"

namespace {

using testing_support::enemies_of;
using testing_support::enemy_monster;
using testing_support::enemy_warrior;
using testing_support::players_of;
using testing_support::SavedCell;
using testing_support::step_until;

class Archer : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    // The log outlives a test, so lines left by an earlier one would spoil the counts.
    engine::clear_log();
    data = testing_support::shipped_level_data();
    for (auto* kind : {&data.units.monster, &data.units.warrior}) {
      for (auto& level : kind->levels) {
        // With 10000 health and 1 damage at every level, stray hits cannot kill a unit midway.
        // Tests that need a death deal it explicitly.
        level.health = 10000;
        level.damage = 1;
      }
    }
  }
  void TearDown() override { engine::set_log_echo(true); }

  // The data is read when the world is built, so changes such as the arrow pool size have to be
  // made before this call.
  std::unique_ptr<engine::World> battle(std::vector<game::EnemySpec> enemies,
                                        std::vector<SavedCell> cells) {
    data.levels = {game::LevelSpec{"level_1", glm::vec3(0.0f), std::move(enemies)}};
    return testing_support::make_battle_world(dir.str(), data, cells);
  }

  static game::Weapon& weapon(const game::Warrior& archer, std::size_t i) {
    return *archer.arrows.at(i)->get_component<game::Weapon>();
  }

  // Outlives the worlds, which are locals of the tests.
  testing_support::TempDir dir;
  game::LevelSceneData data;
};

TEST_F(Archer, ReleasesTakeThePoolInTurnAndWrap) {
  data.units.warrior.arrows.pool = 3;
  auto world = battle({enemy_monster(1, {0.0f, 0.0f, 10.0f}, "dummy")}, {{12, 0, 1}});
  game::Warrior& archer = *players_of(*world).list_active_warriors.at(0);
  ASSERT_EQ(archer.arrows.size(), 3u);
  auto& audio = world->service<engine::AudioDevice>();
  audio.clear_plays();
  std::vector<int> launched;
  for (int shot = 0; shot < 5; ++shot) {
    // Marks every arrow with -1, a value no archer deals here. A release writes the archer's
    // damage of 1 into its arrow, so the arrow that matches afterwards is the one just launched.
    for (std::size_t i = 0; i < 3; ++i) weapon(archer, i).damage = -1;
    archer.OnAttack();
    for (std::size_t i = 0; i < 3; ++i) {
      if (weapon(archer, i).damage == archer.damage) launched.push_back(static_cast<int>(i));
    }
    world->step();
  }
  EXPECT_EQ(launched, (std::vector<int>{0, 1, 2, 0, 1}));
  // Five releases over three arrows use 0, 1, 2, 0, 1, and the index already points at the next
  // one: 5 mod 3 = 2.
  EXPECT_EQ(archer.current_arrow_index, 2);
  EXPECT_EQ(audio.play_count("arrow"), 5);
  EXPECT_EQ(engine::log_count("start follow"), 5);
  EXPECT_EQ(engine::log_count("dummy"), 5) << "a player archer names its target";
}

TEST_F(Archer, AnArrowWhoseTurnComesAgainInFlightIsReaimed) {
  // With a single arrow the second release has no choice but to take the one still in the air.
  data.units.warrior.arrows.pool = 1;
  auto world = battle({enemy_monster(1, {0.0f, 0.0f, 12.0f}, "first"),
                       enemy_warrior(1, {4.0f, 0.0f, 12.0f}, "second")},
                      {{12, 0, 1}});
  game::Warrior& archer = *players_of(*world).list_active_warriors.at(0);
  game::Enemies& enemies = enemies_of(*world);
  game::Monster& first = *enemies.list_active_monsters.at(0);
  game::Warrior& second = *enemies.list_active_warriors.at(0);
  game::Weapon& arrow = weapon(archer, 0);
  archer.OnAttack();
  // Long enough for the arrow to leave the bow but not to arrive; the assertion below stops the
  // test if that no longer holds.
  world->run_frames(8);
  ASSERT_TRUE(arrow.is_active);
  const glm::vec3 midway = arrow.object().position();
  // With no melee unit left, the next release goes to the archer.
  enemies.list_active_monsters.clear();
  // Changed between the releases so that the arrow's damage shows which release set it last.
  archer.damage = 7;
  archer.OnAttack();
  EXPECT_EQ(arrow.enemy.get(), &second.object());
  EXPECT_EQ(arrow.damage, 7);
  EXPECT_EQ(arrow.object().position(), midway) << "it flies on from where it is";
  ASSERT_TRUE(step_until(
      *world, [&] { return !arrow.is_active; }, 2.0));
  // Only the second release lands: this archer drops to 9993 and the first target keeps its full
  // 10000, so the re-aimed arrow never hit it.
  EXPECT_EQ(second.health, 10000 - 7);
  EXPECT_EQ(first.health, 10000);
}

TEST_F(Archer, ShootsMeleeUnitsWhileOneLivesThenArchers) {
  auto world = battle({enemy_monster(1, {0.0f, 0.0f, 8.0f}, "foe_melee"),
                       enemy_warrior(1, {3.0f, 0.0f, 10.0f}, "foe_archer")},
                      {{2, 1, 0}, {12, 0, 1}});
  game::Players& players = players_of(*world);
  game::Enemies& enemies = enemies_of(*world);
  // Pairs a shooter with the melee list of the opposing side. Both pointers are borrowed from the
  // rosters and are valid while the world lives.
  struct Side {
    game::Warrior* shooter;
    std::vector<engine::Ref<game::Monster>>* melee;
  };
  const Side sides[] = {{enemies.list_active_warriors.at(0).get(), &players.list_active_monsters},
                        {players.list_active_warriors.at(0).get(), &enemies.list_active_monsters}};
  for (const Side& side : sides) {
    SCOPED_TRACE(side.shooter->is_enemy ? "enemy archer" : "player archer");
    // Looked up before the release, because OnAttack moves the index on to the next arrow.
    game::Weapon& arrow =
        weapon(*side.shooter, static_cast<std::size_t>(side.shooter->current_arrow_index));
    side.shooter->OnAttack();
    ASSERT_TRUE(arrow.enemy);
    EXPECT_NE(arrow.enemy->get_component<game::Monster>(), nullptr);
    EXPECT_NE(side.shooter->target->get_component<game::Monster>(), nullptr);
    EXPECT_EQ(arrow.is_enemy, side.shooter->is_enemy);
    // Clearing the list directly skips the removal call and its end test, so the battle goes on
    // and the next release must fall back to an archer.
    side.melee->clear();
    game::Weapon& next =
        weapon(*side.shooter, static_cast<std::size_t>(side.shooter->current_arrow_index));
    side.shooter->OnAttack();
    ASSERT_TRUE(next.enemy);
    EXPECT_NE(next.enemy->get_component<game::Warrior>(), nullptr);
  }
}

TEST_F(Archer, WithNobodyLeftToShootPlayerArchersPoseAndEnemyArchersOnlySaySo) {
  auto world =
      battle({enemy_warrior(1, {0.0f, 0.0f, 10.0f}, "foe_archer")}, {{11, 0, 1}, {12, 0, 1}});
  game::Players& players = players_of(*world);
  game::Enemies& enemies = enemies_of(*world);
  game::Warrior& foe = *enemies.list_active_warriors.at(0);
  auto& audio = world->service<engine::AudioDevice>();
  audio.clear_plays();

  // The foe leaves the roster but still exists in the world, so it can be made to shoot further
  // down.
  enemies.list_active_warriors.clear();
  players.list_active_warriors.at(0)->OnAttack();
  EXPECT_EQ(engine::log_count("finish game, warrior -> player"), 1);
  // Every listed archer poses, not just the one that released.
  for (const auto& archer : players.list_active_warriors)
    EXPECT_EQ(archer->last_animation(), "win");
  EXPECT_EQ(audio.play_count("arrow"), 1) << "the release sounds anyway";

  // The enemy's release needs an empty player roster, so the list is copied here and put back at
  // the end.
  const auto saved = players.list_active_warriors;
  players.list_active_warriors.clear();
  foe.OnAttack();
  // The count includes the player's line from above, so the enemy's release adds exactly one.
  EXPECT_EQ(engine::log_count("finish game, warrior -> player"), 2);
  EXPECT_EQ(foe.last_animation(), "idle");
  EXPECT_EQ(audio.play_count("arrow"), 2);
  players.list_active_warriors = saved;
}

TEST_F(Archer, FacesItsTargetTheEnemyItselfThePlayerThroughItsHolder) {
  auto world = battle({enemy_monster(1, {5.0f, 0.0f, 8.0f}, "foe_melee"),
                       enemy_warrior(1, {-4.0f, 0.0f, 10.0f}, "foe_archer")},
                      {{2, 1, 0}, {12, 0, 1}});
  game::Warrior& mine = *players_of(*world).list_active_warriors.at(0);
  game::Warrior& theirs = *enemies_of(*world).list_active_warriors.at(0);
  const float mine_before = engine::heading_degrees(mine.object());
  mine.OnAttack();
  theirs.OnAttack();
  // Every frame starts a fresh half-second turn, so the heading closes in.
  world->run_frames(240);
  // Measures from +z towards +x and wraps into 0 to 360: an offset of x = -4, z = 10 gives about
  // -21.8 degrees, returned as 338.2.
  auto heading_to = [](const engine::SceneObject& from, const engine::SceneObject& to) {
    const glm::vec3 d = to.position() - from.position();
    return std::fmod(glm::degrees(std::atan2(d.x, d.z)) + 360.0f, 360.0f);
  };
  // Compares along the shorter way round. For 359.5 and 0.5 the sum is 899, the remainder 179 and
  // the difference 1, not 359. Adding 540 also keeps the argument of fmod positive for headings
  // from 0 to 360.
  auto near_heading = [](float a, float b) {
    const float diff = std::fabs(std::fmod(a - b + 540.0f, 360.0f) - 180.0f);
    return diff < 2.0f;
  };
  // A player archer is turned through its parent object, so the parent's heading is measured. The
  // enemy archer below turns itself.
  EXPECT_TRUE(near_heading(engine::heading_degrees(*mine.object().parent()),
                           heading_to(*mine.object().parent(), *mine.target)));
  EXPECT_TRUE(near_heading(engine::heading_degrees(theirs.object()),
                           heading_to(theirs.object(), *theirs.target)));
  EXPECT_NE(mine_before, engine::heading_degrees(*mine.object().parent()));
}

TEST_F(Archer, APlayerArcherSaysSoWhenItFallsAnEnemyArcherBursts) {
  // Two archers on each side, so that one falling leaves its roster non-empty and the battle
  // undecided.
  auto world = battle({enemy_warrior(1, {0.0f, 0.0f, 10.0f}, "foe_archer"),
                       enemy_warrior(1, {2.0f, 0.0f, 10.0f}, "foe_archer_b")},
                      {{11, 0, 1}, {12, 0, 1}});
  game::Warrior& mine = *players_of(*world).list_active_warriors.at(0);
  game::Warrior& theirs = *enemies_of(*world).list_active_warriors.at(0);
  engine::clear_log();
  // Damage equal to the remaining health is enough to kill. The enemy below takes 5 more than it
  // has and falls just the same.
  mine.decrease_health(mine.health);
  EXPECT_EQ(engine::log_count("warr remove"), 1);
  EXPECT_FALSE(mine.active);
  EXPECT_FALSE(mine.canvas_parrent->active_self());
  EXPECT_FALSE(mine.bar_field->object().active_self());
  EXPECT_EQ(mine.last_animation(), "die");
  EXPECT_EQ(players_of(*world).list_active_warriors.size(), 1u);
  // A player archer has no death effect object at all, while the enemy's is switched on when it
  // falls.
  EXPECT_EQ(mine.deathEffect.get(), nullptr);

  theirs.decrease_health(theirs.health + 5);
  // Still the one line from the player's archer: an enemy falls without logging it.
  EXPECT_EQ(engine::log_count("warr remove"), 1);
  EXPECT_TRUE(theirs.deathEffect->active_self());
  EXPECT_EQ(enemies_of(*world).list_active_warriors.size(), 1u);
}

TEST_F(Archer, ALastPlayerArcherFallingLosesAfterSayingSo) {
  auto world = battle({enemy_warrior(1, {0.0f, 0.0f, 10.0f}, "foe_archer")}, {{12, 0, 1}});
  game::Warrior& mine = *players_of(*world).list_active_warriors.at(0);
  engine::clear_log();
  mine.decrease_health(mine.health);
  const auto& lines = engine::log_lines();
  const auto remove = std::find(lines.begin(), lines.end(), "warr remove");
  const auto lose = std::find(lines.begin(), lines.end(), "you lose");
  // Both lines must be found before their order means anything. If "you lose" were missing, its
  // iterator would be the end, and the comparison below would pass.
  ASSERT_NE(remove, lines.end());
  ASSERT_NE(lose, lines.end());
  EXPECT_LT(remove, lose);
}

}  // namespace
