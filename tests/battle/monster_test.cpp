/*
 * Plays small battles between a player's melee unit and one or two foes and checks how the unit
 * arrives, strikes, kills, earns coins and picks its next target. The fixture loads the shipped
 * level data and overrides a few health, damage, pause and coin values so that results can be
 * worked out by hand. A test may adjust that data further, then calls battle() to build a world
 * from it, starts the fight where one is needed, and steps until a condition or a time is reached.
 * Data therefore has to be changed before battle() is called.
 */
#include "battle/monster.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "battle/warrior.h"
#include "battle_run.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/text.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/test_world.h"

namespace {

using testing_support::enemies_of;
using testing_support::enemy_monster;
using testing_support::enemy_warrior;
using testing_support::players_of;
using testing_support::SavedCell;
using testing_support::step_until;

// The player's melee unit stands on cell 2 at (0, 0, -2); a foe this close is
// within reach as soon as the fight starts.
constexpr glm::vec3 next_to_cell_2{0.0f, 0.0f, -0.6f};

// Runs whole frames, so it stops at the first one at or after the given time, and does nothing if
// that time has already passed.
void run_to(engine::World& world, double time) {
  while (world.time() < time) world.step();
}

class MeleeUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    engine::clear_log();
    data = testing_support::shipped_level_data();
    // Level 1 is the harmless foe, level 2 the player's attacker.
    game::UnitLevelSpec& foe = data.units.monster.levels.at(0);
    foe.health = 100;
    foe.damage = 0;
    // Unlike the attacker's 5, so a payment shows whose value was used.
    foe.hit_coin = 7;
    game::UnitLevelSpec& attacker = data.units.monster.levels.at(1);
    attacker.health = 1000;
    attacker.damage = 40;
    attacker.time_between_hit = 1.5f;
    attacker.hit_coin = 5;
    game::UnitLevelSpec& archer = data.units.warrior.levels.at(0);
    archer.health = 100;
    archer.damage = 0;
  }
  void TearDown() override { engine::set_log_echo(true); }

  // Replaces the level list on each call, so a test can build one battle after another from the
  // same data. The default cell holds one level 2 melee unit, the attacker set up above.
  std::unique_ptr<engine::World> battle(std::vector<game::EnemySpec> enemies,
                                        std::vector<SavedCell> cells = {{2, 2, 0}}) {
    data.levels = {game::LevelSpec{"level_1", glm::vec3(0.0f), std::move(enemies)}};
    return testing_support::make_battle_world(dir.str(), data, cells);
  }

  static game::Monster& player_unit(engine::World& world) {
    return *players_of(world).list_active_monsters.at(0);
  }

  testing_support::TempDir dir;
  game::LevelSceneData data;
};

// The limit itself is outside: 1.99 fights and 2.0 does not. An infinite remaining path must not
// count as near either.
TEST(MeleeReach, BelowTwoUnitsOfPathTheUnitFights) {
  const struct {
    float remaining;
    bool fights;
  } cases[] = {{1.99f, true},
               {2.0f, false},
               {0.0f, true},
               {2.01f, false},
               {std::numeric_limits<float>::infinity(), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(game::Monster::within_reach(c.remaining), c.fights) << c.remaining;
  }
}

// The foe has 100 health and a blow takes 40, so the blows at 1.5, 3.0 and 4.5 seconds leave 60,
// 20 and -20, and the third one kills.
TEST_F(MeleeUnit, HitsOnePauseAfterArrivalAndEveryPauseAfterThat) {
  auto world = battle({enemy_monster(1, next_to_cell_2, "dummy")});
  game::Monster& attacker = player_unit(*world);
  game::Monster& foe = *enemies_of(*world).list_active_monsters.at(0);
  engine::clear_log();
  ASSERT_TRUE(game::start_fight(*world));
  ASSERT_TRUE(step_until(
      *world, [&] { return attacker.fight; }, 5.0));
  const double arrived = world->time();
  EXPECT_EQ(attacker.current_anim, "hit");
  EXPECT_FALSE(attacker.agent->enabled()) << "a fighting unit stands";
  // The pause was read when the fight began: a later change does not count.
  attacker.time_between_hit = 0.2f;

  // Each blow is bracketed by two frames on either side, which allows for the time falling between
  // frames: nothing yet at about 1.467 seconds, done by 1.533.
  const double frame = 1.0 / 60.0;
  run_to(*world, arrived + 1.5 - 2 * frame);
  EXPECT_FLOAT_EQ(foe.bar_field->fill_amount, 1.0f);
  run_to(*world, arrived + 1.5 + 2 * frame);
  EXPECT_FLOAT_EQ(foe.bar_field->fill_amount, 0.6f);
  run_to(*world, arrived + 3.0 - 2 * frame);
  EXPECT_FLOAT_EQ(foe.bar_field->fill_amount, 0.6f);
  run_to(*world, arrived + 3.0 + 2 * frame);
  EXPECT_FLOAT_EQ(foe.bar_field->fill_amount, 0.2f);
  EXPECT_TRUE(foe.active);
  run_to(*world, arrived + 4.5 - 2 * frame);
  EXPECT_TRUE(foe.active);
  run_to(*world, arrived + 4.5 + 2 * frame);
  EXPECT_FALSE(foe.active);
  // Health is not held at zero. The bar, in contrast, shows an empty 0, not a negative share.
  EXPECT_EQ(foe.health, -20);
  EXPECT_FLOAT_EQ(foe.bar_field->fill_amount, 0.0f);
  EXPECT_FALSE(foe.canvas_parrent->active_self());
  EXPECT_EQ(foe.current_anim, "die");
  EXPECT_TRUE(foe.deatheffect->active_self());
  EXPECT_EQ(engine::log_count("you win"), 1);
}

TEST_F(MeleeUnit, AHitToExactlyZeroKills) {
  const struct {
    int hit;
    bool alive;
  } cases[] = {{99, true}, {100, false}, {101, false}};
  for (const auto& c : cases) {
    // The second foe keeps the roster from running empty, so a kill shows as a drop from two to
    // one without ending the battle.
    auto world = battle({enemy_monster(1, {0.0f, 0.0f, 6.0f}, "dummy"),
                         enemy_monster(1, {2.0f, 0.0f, 6.0f}, "other")});
    game::Monster& foe = *enemies_of(*world).list_active_monsters.at(0);
    foe.decrease_health(c.hit);
    EXPECT_EQ(foe.active, c.alive) << c.hit;
    EXPECT_EQ(enemies_of(*world).list_active_monsters.size(), c.alive ? 2u : 1u) << c.hit;
  }
}

TEST_F(MeleeUnit, ADeadUnitHitAgainIsNotRemovedTwiceNorDiesAgain) {
  auto world = battle({enemy_monster(1, {0.0f, 0.0f, 6.0f}, "dummy"),
                       enemy_monster(1, {2.0f, 0.0f, 6.0f}, "other")});
  game::Enemies& enemies = enemies_of(*world);
  game::Monster& foe = *enemies.list_active_monsters.at(0);
  foe.decrease_health(100);
  ASSERT_FALSE(foe.active);
  // Moves the dying animation past its start. Played again, it would start over, and its time
  // would no longer match; no frame runs between the two readings.
  world->run_frames(10);
  const float dying = foe.anim->state_time();
  ASSERT_GT(dying, 0.0f);
  foe.decrease_health(100);
  // Two removals would have emptied the roster and left the other foe out of the battle.
  EXPECT_EQ(enemies.list_active_monsters.size(), 1u);
  EXPECT_EQ(foe.anim->state_time(), dying) << "\"die\" is not played again";
  EXPECT_EQ(engine::log_count("you win"), 0);
}

TEST_F(MeleeUnit, OnlyPlayerBlowsOnMeleeUnitsPay) {
  struct Case {
    const char* name;
    game::EnemySpec foe;
    bool enemy_strikes;  // the player unit is harmless and the foe hits it
    int paid_per_hit;
  };
  const Case cases[] = {
      {"player on melee", enemy_monster(1, next_to_cell_2, "dummy"), false, 5},
      {"player on archer", enemy_warrior(1, next_to_cell_2, "bowman"), false, 0},
      {"enemy on player", enemy_monster(1, next_to_cell_2, "dummy"), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.enemy_strikes) {
      // The player's own blows pay nothing here, so only the foe's could.
      data.units.monster.levels.at(0).damage = 10;
      // With the foe's damage raised and the attacker's blows made harmless, a loss of health on
      // the player's side can come only from the foe.
      data.units.monster.levels.at(1).damage = 0;
      data.units.monster.levels.at(1).hit_coin = 0;
    }
    auto world = battle({c.foe});
    // The cases share one directory, so the purse is set to a known sum before each fight.
    game::GameManager::instance->setcoin(100);
    game::Monster& unit = player_unit(*world);
    engine::SceneObject& foe_object = c.foe.kind == "monster"
                                          ? enemies_of(*world).list_active_monsters.at(0)->object()
                                          : enemies_of(*world).list_active_warriors.at(0)->object();
    ASSERT_TRUE(game::start_fight(*world));
    const int start_health = unit.health;
    // Stops at the first frame in which the struck unit has lost health, so the sums below stand
    // for a single blow. Both kinds of foe start at 100 health, hence the limit in the condition.
    ASSERT_TRUE(step_until(
        *world,
        [&] {
          if (c.enemy_strikes) return unit.health < start_health;
          if (auto* m = foe_object.get_component<game::Monster>()) return m->health < 100;
          return foe_object.get_component<game::Warrior>()->health < 100;
        },
        5.0));
    // For the paying case the level's total is 5 and the purse goes from 100 to 105: the
    // attacker's value, not the foe's 7.
    EXPECT_EQ(game::UiManager::instance->total_coin_in_level, c.paid_per_hit);
    EXPECT_EQ(game::GameManager::instance->getcoin(), 100 + c.paid_per_hit);
    engine::SceneObject* text = foe_object.find_child("coin_text");
    if (c.paid_per_hit > 0) {
      ASSERT_NE(text, nullptr);
      const auto* label = text->get_component<engine::TextMesh>();
      EXPECT_EQ(label->text, "5$");
      EXPECT_GE(label->anchored_position.x, -1.0f);
      EXPECT_LE(label->anchored_position.x, 1.0f);
      EXPECT_NE(foe_object.find_child("hit_effect"), nullptr);
      // Longer than the text's second but shorter than the 1.5 second pause, so the next blow
      // cannot yet have put up a new text.
      world->run_seconds(1.1);
      EXPECT_EQ(foe_object.find_child("coin_text"), nullptr) << "the text goes after a second";
      EXPECT_EQ(foe_object.find_child("hit_effect"), nullptr) << "the effect removes itself";
    } else if (!c.enemy_strikes) {
      EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(unit.object().find_child("coin_text"), nullptr) << "enemy blows never pay";
    // The data belongs to the fixture and outlives the case, so the values changed for the
    // striking foe are put back for whatever case follows.
    data.units.monster.levels.at(0).damage = 0;
    data.units.monster.levels.at(1).damage = 40;
    data.units.monster.levels.at(1).hit_coin = 5;
  }
}

TEST_F(MeleeUnit, AfterTheLastMeleeFoeItGoesForTheArchersThenStops) {
  // Less than the attacker's 40 damage, so the first blow clears the melee roster while the archer
  // still stands out of reach.
  data.units.monster.levels.at(0).health = 10;
  auto world = battle(
      {enemy_monster(1, next_to_cell_2, "dummy"), enemy_warrior(1, {3.0f, 0.0f, 6.0f}, "bowman")});
  game::Monster& attacker = player_unit(*world);
  game::Warrior& archer = *enemies_of(*world).list_active_warriors.at(0);
  ASSERT_TRUE(game::start_fight(*world));
  ASSERT_TRUE(step_until(
      *world, [&] { return enemies_of(*world).list_active_monsters.empty(); }, 5.0));
  EXPECT_EQ(attacker.target.get(), &archer.object());
  EXPECT_FALSE(attacker.fight);
  EXPECT_TRUE(attacker.agent->has_path());
  EXPECT_EQ(attacker.current_anim, "run");

  // Cleared after the melee foe's death, so the counts below cover just the chase and the archer's
  // fall.
  engine::clear_log();
  ASSERT_TRUE(step_until(
      *world, [&] { return !archer.active; }, 30.0));
  // Gives the attacker one more frame to find that no target is left after the archer has fallen.
  world->step();
  EXPECT_EQ(engine::log_count("you win"), 1);
  EXPECT_GE(engine::log_count("finish"), 1) << "no foe is left to chase";
  EXPECT_FALSE(attacker.agent->enabled());
  EXPECT_FALSE(attacker.fight);
  // Compared exactly after two more seconds, so even a slight drift of the finished unit fails.
  const glm::vec3 stands = attacker.object().position();
  world->run_seconds(2.0);
  EXPECT_EQ(attacker.object().position(), stands);
  EXPECT_EQ(attacker.current_anim, "win");
}

TEST_F(MeleeUnit, AnEnemyChasingAFallenPlayerUnitTakesAnotherOne) {
  data.units.monster.levels.at(0).damage = 10;
  auto world = battle({enemy_monster(1, {0.0f, 0.0f, 8.0f}, "dummy")}, {{2, 2, 0}, {4, 2, 0}});
  game::Monster& foe = *enemies_of(*world).list_active_monsters.at(0);
  ASSERT_TRUE(game::start_fight(*world));
  // The foe chooses its target while stepping, so target is read after this.
  world->step();
  auto* chased = foe.target->get_component<game::Monster>();
  ASSERT_NE(chased, nullptr);
  // A blow of exactly its remaining health is enough to kill.
  chased->decrease_health(chased->health);
  world->step();
  // The fallen unit has left the roster, so the first entry is now the survivor, whichever of the
  // two was being chased.
  const game::Monster* other = players_of(*world).list_active_monsters.at(0).get();
  EXPECT_EQ(foe.target.get(), &other->object());
}

}  // namespace
