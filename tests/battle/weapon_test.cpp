/*
 * Launches a single arrow at a monster in a small battle world, frame by frame, and checks where
 * it flies, when it lands and what it pays. The fixture owns the world and keeps raw pointers into
 * it; launch() fills in the target, damage, coins and side, then starts the flight. A test steps
 * the world until is_active drops and reads the result from the victim's health, the level's coin
 * total, the log and the arrow's position. A hit hides the arrow at its rest position, so one
 * arrow can fly several times.
 */
#include "battle/weapon.h"

#include <algorithm>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "battle/monster.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/text.h"
#include "progress/game_manager.h"
#include "support/battle_world.h"
#include "support/test_world.h"

namespace {

using testing_support::enemies_of;
using testing_support::enemy_monster;
using testing_support::step_until;

constexpr glm::vec3 launch_point{0.0f, 0.0f, 0.0f};

// How far an arrow flies in one frame.
constexpr float arrow_step() { return game::Weapon::flight_speed / 60.0f; }

class Arrow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    engine::clear_log();
    game::LevelSceneData data =
        testing_support::one_level_data({enemy_monster(1, {0.0f, 0.0f, 7.0f}, "victim"),
                                         enemy_monster(1, {3.0f, 0.0f, 9.0f}, "bystander")});
    // With 100 health and 30 damage a hit leaves 70, so a second blow from the same arrow would
    // show as 40.
    data.units.monster.levels.at(0).health = 100;
    world = testing_support::make_battle_world(dir.str(), data, {});
    victim = enemies_of(*world).list_active_monsters.at(0).get();
    ASSERT_EQ(victim->object().name, "victim");
    auto& object = world->create_object("arrow");
    object.set_position(launch_point);
    arrow = object.add_component<game::Weapon>();
    world->step();
    game::GameManager::instance->setcoin(10);
  }
  void TearDown() override { engine::set_log_echo(true); }

  void launch(bool by_enemy, engine::SceneObject* at = nullptr) {
    // A landed arrow is left inactive, so it has to be switched on again before another flight.
    arrow->object().set_active(true);
    arrow->enemy = at != nullptr ? at : &victim->object();
    arrow->damage = 30;
    arrow->hit_coin = 3;
    arrow->is_enemy = by_enemy;
    arrow->start_follow(nullptr);
  }

  [[nodiscard]] int level_coins() const { return game::UiManager::instance->total_coin_in_level; }

  // Declared before the world so that it is destroyed after it: members go in reverse order, and
  // the world was built on this directory.
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
  game::Monster* victim = nullptr;
  game::Weapon* arrow = nullptr;
};

TEST_F(Arrow, FliesSevenUnitsInAFifthOfASecondAndLandsThatFrame) {
  launch(false);
  world->run_frames(11);
  EXPECT_TRUE(arrow->is_active);
  const glm::vec3 aim = game::Weapon::aim_point(victim->object());
  // Eleven frames cover 11 * 35 / 60 = 6.42 units; the twelfth brings the flight to 7.0 units in
  // 0.2 seconds.
  EXPECT_NEAR(glm::distance(arrow->object().position(), aim),
              glm::distance(launch_point, aim) - 11.0f * 35.0f / 60.0f, 1e-3f);
  world->step();
  EXPECT_FALSE(arrow->is_active);
  EXPECT_EQ(victim->health, 70);
  EXPECT_EQ(engine::log_count("reached"), 1);
  EXPECT_FALSE(arrow->object().active_self());
  EXPECT_EQ(arrow->object().position(), launch_point) << "back at rest, hidden";
  EXPECT_EQ(arrow->rest_position(), launch_point);
}

TEST_F(Arrow, APlayerArrowPaysEvenWhenItsVictimFellOnTheWay) {
  // The cases share one victim and one balance, so the values run on: coins 13, 16, 16, level
  // total 3, 6, 6, and health 70, 70, 40.
  const struct {
    bool dead_on_arrival;
    bool by_enemy;
    int paid;
  } cases[] = {{false, false, 3}, {true, false, 3}, {false, true, 0}};
  int coins = 10;
  int total = 0;
  for (const auto& c : cases) {
    const int health = victim->health;
    launch(c.by_enemy);
    world->run_frames(3);
    // Three frames are about 1.75 units, so the victim falls while the arrow is still in the air.
    if (c.dead_on_arrival) victim->active = false;
    ASSERT_TRUE(step_until(
        *world, [&] { return !arrow->is_active; }, 1.0));
    coins += c.paid;
    total += c.paid;
    EXPECT_EQ(game::GameManager::instance->getcoin(), coins);
    EXPECT_EQ(level_coins(), total);
    EXPECT_EQ(victim->health, c.dead_on_arrival ? health : health - 30) << "no damage to the dead";
    engine::SceneObject* text = victim->object().find_child("coin_text");
    EXPECT_EQ(text != nullptr, c.paid > 0);
    if (text != nullptr) {
      EXPECT_EQ(text->get_component<engine::TextMesh>()->text, "3$");
    }
    // Long enough for the coin text to go; the last case expects to find none.
    world->run_seconds(1.1);
    victim->active = true;
  }
}

TEST_F(Arrow, FollowsAVictimThatWalksAway) {
  launch(false);
  const glm::vec3 away{0.4f, 0.0f, 0.3f};  // half a unit a frame, slower than the arrow
  const bool landed = step_until(
      *world,
      [&] {
        // The condition moves the victim too. The arrow gains at least 0.583 - 0.5 = 0.083 units a
        // frame, so 7 units take roughly 84 frames at worst, well inside 3 seconds.
        victim->object().set_position(victim->object().position() + away);
        return !arrow->is_active;
      },
      3.0);
  EXPECT_TRUE(landed);
  EXPECT_EQ(victim->health, 70);
}

TEST_F(Arrow, VanishesWhereItIsWhenTheBattleEnds) {
  launch(false);
  world->run_frames(4);
  const glm::vec3 before = arrow->object().position();
  world->find_object_of_type<game::GameController>()->game_run = false;
  world->step();
  EXPECT_FALSE(arrow->is_active);
  EXPECT_FALSE(arrow->object().active_self());
  // A hit would have put the arrow back at launch_point; here it ends further out than it was a
  // frame ago.
  EXPECT_GT(glm::distance(arrow->object().position(), launch_point),
            glm::distance(before, launch_point));
  EXPECT_EQ(victim->health, 100);
  EXPECT_EQ(level_coins(), 0);
}

// The archer turns while its arrow flies: the arrow keeps to a straight line
// in the world and lands in the middle of the victim's body, then goes back
// to rest in the bow.
TEST_F(Arrow, FliesStraightToTheMiddleOfTheBodyWhileTheArcherTurns) {
  auto& bow = world->create_object("bow");
  bow.set_position({-2.0f, 0.0f, 0.0f});
  auto& shaft = world->create_object("shaft", &bow);
  shaft.set_local_position({0.0f, 1.1f, 0.35f});
  auto* turning = shaft.add_component<game::Weapon>();
  world->step();
  const glm::vec3 from = shaft.position();
  const auto* body = victim->object().get_component<engine::MeshRenderer>();
  ASSERT_NE(body, nullptr);
  const glm::vec3 middle(victim->object().local_to_world() * glm::vec4(body->offset, 1.0f));
  // If the two points coincided, the test could not tell a shot at the middle from one at the
  // origin.
  ASSERT_GT(glm::distance(middle, victim->object().position()), 0.1f)
      << "the body's middle is not its origin";

  turning->enemy = &victim->object();
  turning->damage = 30;
  turning->start_follow(nullptr);
  const glm::vec3 line = glm::normalize(middle - from);
  float off_line = 0.0f;
  glm::vec3 last = from;
  float angle = 0.0f;
  while (turning->is_active && world->time() < 2.0) {
    // About 17 degrees a frame, so an arrow still carried by the turning bow would swing far off
    // the line.
    angle += 0.3f;
    bow.set_rotation(glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f)));
    world->step();
    // Landing puts the shaft back in the bow, and that position must not count as part of the
    // flight.
    if (!turning->is_active) break;
    last = shaft.position();
    const glm::vec3 along = from + line * glm::dot(last - from, line);
    off_line = std::max(off_line, glm::distance(last, along));
  }
  EXPECT_FALSE(turning->is_active);
  EXPECT_LT(off_line, 1e-3f) << "a straight line";
  EXPECT_LT(glm::distance(last, middle), 2.0f * arrow_step()) << "one step before the middle";
  EXPECT_EQ(victim->health, 70);
  EXPECT_EQ(shaft.parent(), &bow) << "back in the bow";
  EXPECT_NEAR(glm::distance(shaft.local_position(), glm::vec3(0.0f, 1.1f, 0.35f)), 0.0f, 1e-5f);
  EXPECT_FALSE(shaft.active_self());
}

TEST_F(Arrow, AVictimThatIsNoUnitOnlyEndsTheFlight) {
  // The rock is given no unit component, so there is no health to take, and no coins are paid
  // although this is a player's arrow.
  auto& rock = world->create_object("rock");
  rock.set_position({2.0f, 0.0f, 2.0f});
  launch(false, &rock);
  ASSERT_TRUE(step_until(
      *world, [&] { return !arrow->is_active; }, 1.0));
  EXPECT_EQ(arrow->object().position(), launch_point);
  EXPECT_EQ(level_coins(), 0);
  EXPECT_EQ(engine::log_count("coins"), 0);
}

}  // namespace
