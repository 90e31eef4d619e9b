/*
 * Checks single units outside a running fight: when an animation restarts, what setting a
 * destination switches on, how high enemy melee units are placed, and how health bars are coloured
 * and positioned. Each test builds its own world, takes player units from board cells 2 and 12 and
 * foes from the enemy roster, and calls the unit's methods directly. The units are references into
 * that world, so they are valid only while it lives.
 */
#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "platform/animation.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::board_of;

class Units : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }
  // Belongs to the fixture, so it outlives the world that each test holds as a local variable.
  testing_support::TempDir dir;
};

TEST_F(Units, AStateIsPlayedOnlyWhenItDiffersFromTheLastOne) {
  auto world = testing_support::make_level_world(dir.str());
  game::Monster& unit = *testing_support::cell(*world, 2).active_monster;
  engine::Animator& anim = *unit.anim;
  // The state time has to be above zero first, or a wrongly restarted state would look the same as
  // one left alone.
  world->run_frames(6);
  const float idle_time = anim.state_time();
  ASSERT_GT(idle_time, 0.0f);
  unit.animate_monster("idle");
  // Exact equality is right here: no frame has run since the time was read, so only a restart
  // could change it.
  EXPECT_EQ(anim.state_time(), idle_time) << "a unit is created standing";
  unit.animate_monster("hit");
  EXPECT_EQ(anim.current_state(), "hit");
  world->run_frames(6);
  const float hit_time = anim.state_time();
  unit.animate_monster("hit");
  EXPECT_EQ(anim.state_time(), hit_time) << "a repeat does not restart the state";
  unit.animate_monster("win");
  EXPECT_EQ(anim.current_state(), "win");
  // The counterpart of the repeat checks: a state that differs from the last one starts from zero.
  EXPECT_EQ(anim.state_time(), 0.0f);

  game::Warrior& archer = *testing_support::cell(*world, 12).active_warrior;
  archer.animate_warrior("idle");
  EXPECT_EQ(archer.anim->current_state(), "idle");
  archer.animate_warrior("hit");
  world->run_frames(6);
  const float shooting = archer.anim->state_time();
  // Archers follow the same rule through their own method, so the repeat is checked for them
  // separately.
  archer.animate_warrior("hit");
  EXPECT_EQ(archer.anim->state_time(), shooting);
  EXPECT_EQ(archer.last_animation(), "hit");
}

TEST_F(Units, SettingADestinationSendsTheUnitRunningToItsTarget) {
  auto world = testing_support::make_level_world(dir.str());
  game::Monster& unit = *testing_support::cell(*world, 2).active_monster;
  EXPECT_FALSE(unit.agent->enabled()) << "board units stand with their agents off";
  game::Monster& foe = *board_of(*world).enemies_script->list_active_monsters.at(0);
  // One call does the whole job: it stores the target, enables the agent, gives it a path and
  // starts the run animation.
  unit.set_destination(&foe.object());
  EXPECT_TRUE(unit.agent->enabled());
  EXPECT_TRUE(unit.agent->has_path());
  EXPECT_EQ(unit.target.get(), &foe.object());
  EXPECT_EQ(unit.current_anim, "run");
  EXPECT_EQ(unit.anim->current_state(), "run");
  const glm::vec3 goal = unit.agent->destination();
  // The agent's goal may lie slightly off the foe's own position, hence the tolerance on x and z.
  EXPECT_NEAR(goal.x, foe.object().position().x, 0.3f);
  EXPECT_NEAR(goal.z, foe.object().position().z, 0.3f);
  // Switching the agent off also drops its path, so a new destination is needed before the unit
  // can run again.
  unit.switch_agent(false);
  EXPECT_FALSE(unit.agent->has_path());
}

TEST_F(Units, EnemyMeleeUnitsAreRaisedByTheLevelCodeInTheirName) {
  // Pairs a name with the height it should add. The code counts wherever it stands in the name,
  // and names without a listed code add nothing. "x0109" contains both 01 and 09 and gets 0.45,
  // not 1.35, so 01 wins.
  const std::pair<const char*, float> codes[] = {
      {"enemy_monster_01_a", 0.45f},
      {"enemy_monster_02_a", 1.53f},
      {"enemy_monster_03_a", 1.47f},
      {"enemy_monster_04_a", 1.7f},
      {"enemy_monster_05_a", 1.84f},
      {"enemy_monster_06_a", 2.2f},
      {"enemy_monster_07_a", 2.1f},
      {"enemy_monster_08_a", 1.35f},
      {"enemy_monster_09_a", 1.35f},
      {"enemy_monster_10_a", 0.0f},
      {"chief", 0.0f},
      {"x0109", 0.45f},
  };
  game::LevelSceneData data = testing_support::shipped_level_data();
  game::LevelSpec level{"level_1", glm::vec3(0.0f), {}};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    // The number after the kind is 1 for every unit, so only the name can cause the differences.
    // The starting height of 0.25 shows that the raise is added to the placed height: 01 ends at
    // 0.70. The twelve units stand one apart, from x = -5.5 to 5.5.
    level.units.push_back({"monster", 1, codes[i].first,
                           glm::vec3(-5.5f + static_cast<float>(i), 0.25f, 6.0f), 180.0f});
  }
  data.levels = {level};
  auto world = testing_support::make_level_world(dir.str(), data);
  const auto& foes = board_of(*world).enemies_script->list_active_monsters;
  ASSERT_EQ(foes.size(), std::size(codes));
  for (std::size_t i = 0; i < foes.size(); ++i) {
    // Matching by index relies on the roster keeping the order in which the level lists its units.
    EXPECT_NEAR(foes[i]->object().local_position().y, 0.25f + codes[i].second, 1e-5f)
        << codes[i].first;
  }
  // Player units keep their height whatever their name.
  game::Monster& mine = *testing_support::cell(*world, 2).active_monster;
  EXPECT_NEAR(mine.object().local_position().y, 0.0f, 1e-6f);
}

TEST_F(Units, HealthBarsShowTheSideNotTheKindAndFloatOverTheHead) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  game::LevelSpec level{"level_1", glm::vec3(0.0f), {}};
  // The 06 in the name raises this unit by 2.2, which makes it the raised case for the bar height
  // check below.
  level.units.push_back({"monster", 6, "enemy_monster_06_a", glm::vec3(-1.0f, 0.0f, 6.0f), 180.0f});
  level.units.push_back({"warrior", 2, "enemy_warrior", glm::vec3(1.0f, 0.0f, 8.0f), 180.0f});
  data.levels = {level};
  auto world = testing_support::make_level_world(dir.str(), data);
  const auto& foes = *board_of(*world).enemies_script;
  ASSERT_EQ(foes.list_active_monsters.size(), 1u);
  ASSERT_EQ(foes.list_active_warriors.size(), 1u);
  game::Monster& mine = *testing_support::cell(*world, 2).active_monster;
  game::Warrior& my_archer = *testing_support::cell(*world, 12).active_warrior;
  const game::HealthBarSpec& bars = data.units.monster.bar;
  // With equal colours the checks below would pass even if a bar took the wrong side's colour.
  ASSERT_NE(bars.player_color, bars.enemy_color);
  EXPECT_EQ(mine.bar_field->color, bars.player_color);
  EXPECT_EQ(my_archer.bar_field->color, data.units.warrior.bar.player_color);
  EXPECT_EQ(foes.list_active_monsters[0]->bar_field->color, bars.enemy_color);
  EXPECT_EQ(foes.list_active_warriors[0]->bar_field->color, data.units.warrior.bar.enemy_color);

  // Raised or not, every unit's bar sits the same height over its head (a
  // little higher than set: the bar is pushed towards the camera).
  const auto gap_over_head = [](const engine::SceneObject& unit,
                                const engine::SceneObject& canvas) {
    const engine::MeshRenderer* body = unit.get_component<engine::MeshRenderer>();
    // The offset is taken as the body's centre, so half its height is added: at y = 2.2 with
    // offset 1 and height 2, the head is at 4.2.
    const float head = unit.position().y + body->offset.y + body->size.y * 0.5f;
    return canvas.position().y - head;
  };
  // Both kinds must be set to the same bar height, because all four gaps are compared with the
  // monster's value.
  ASSERT_EQ(bars.height, data.units.warrior.bar.height);
  const float gaps[] = {gap_over_head(mine.object(), *mine.canvas_parrent),
                        gap_over_head(my_archer.object(), *my_archer.canvas_parrent),
                        gap_over_head(foes.list_active_monsters[0]->object(),
                                      *foes.list_active_monsters[0]->canvas_parrent),
                        gap_over_head(foes.list_active_warriors[0]->object(),
                                      *foes.list_active_warriors[0]->canvas_parrent)};
  for (const float gap : gaps) {
    // The bars must agree closely with one another, while the looser 0.1 below leaves room for the
    // push towards the camera.
    EXPECT_NEAR(gap, gaps[0], 0.01f);
    EXPECT_NEAR(gap, bars.height, 0.1f);
  }
}

}  // namespace
