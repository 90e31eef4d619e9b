/*
 * Exercises the rosters that each army keeps of its standing units: how targets are picked when a
 * fight starts, how removing units ends the battle, and how board changes edit the list. A test
 * calls start() to build a world and borrow both rosters from its board, may rearrange the board,
 * and then calls fight() so that both sides choose. Results are read back from the units' agents
 * and animations, the log, the sounds, the stored level and the panels. Because the log is shared,
 * tests that count its lines clear it just before the step they measure.
 */
#include <algorithm>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/ui_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

using testing_support::arrange_board;
using testing_support::board_of;

// Replaces the whole level list with one level holding just these units. The rest of the data,
// including the player's board with one melee unit and one archer, stays as shipped.
game::LevelSceneData with_enemies(std::vector<game::EnemySpec> units) {
  game::LevelSceneData data = testing_support::shipped_level_data();
  data.levels = {game::LevelSpec{"level_1", glm::vec3(0.0f), std::move(units)}};
  return data;
}

game::EnemySpec melee(const char* name, float x) {
  return {"monster", 1, name, glm::vec3(x, 0.0f, 5.0f), 180.0f};
}
game::EnemySpec archer(const char* name, float x) {
  return {"warrior", 1, name, glm::vec3(x, 0.0f, 8.0f), 180.0f};
}

class Rosters : public ::testing::Test {
 protected:
  // The echo switch is global, so TearDown has to turn it back on for whatever test runs next.
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }

  void start(const game::LevelSceneData& data) {
    world.reset();  // one world at a time: the singletons belong to it
    world = testing_support::make_level_world(dir.str(), data);
    // Borrowed pointers that last no longer than this world. Tests that call arrange_board fetch
    // them again afterwards before using them.
    players = board_of(*world).players_scripts.get();
    enemies = board_of(*world).enemies_script.get();
  }
  void fight() {
    players->choose_enemy_for_fight_start();
    enemies->choose_player_for_fight_start();
  }
  [[nodiscard]] bool is_one_of(const engine::SceneObject* target,
                               const std::vector<engine::SceneObject*>& choices) const {
    return std::find(choices.begin(), choices.end(), target) != choices.end();
  }
  // Targets are held as scene objects while the rosters hold typed units, so the list is converted
  // before is_one_of compares addresses.
  template <class Unit>
  static std::vector<engine::SceneObject*> objects_of(const std::vector<engine::Ref<Unit>>& list) {
    std::vector<engine::SceneObject*> out;
    for (const auto& u : list) out.push_back(&u->object());
    return out;
  }

  // Declared before the world so that it is destroyed after it: the directory outlives the world
  // that was given its path.
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
  game::Players* players = nullptr;
  game::Enemies* enemies = nullptr;
};

TEST_F(Rosters, APickIsUniformOverTheLivingUnitsAndNoneFromAnEmptyList) {
  start(with_enemies({melee("enemy_monster_01_a", 0)}));
  // The middle number is not a count: {2, 3, 0} adds one melee unit, which is why three entries
  // give a roster of three.
  arrange_board(*world, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}});
  players = board_of(*world).players_scripts.get();
  ASSERT_EQ(players->list_active_monsters.size(), 3u);
  std::map<game::Monster*, int> drawn;
  constexpr int draws = 3000;
  // Indexing the map creates a missing entry at zero, so a size of 3 afterwards proves that every
  // unit was drawn at least once.
  for (int i = 0; i < draws; ++i) ++drawn[players->get_active_monster().get()];
  ASSERT_EQ(drawn.size(), 3u);
  for (const auto& unit : players->list_active_monsters) {
    // The expected count is 1000 with a standard deviation of about 26 (the root of 3000 * 1/3 *
    // 2/3), so 110 is over four deviations and a fair pick very rarely fails.
    EXPECT_NEAR(drawn[unit.get()], draws / 3, 110) << "about a third each";
  }
  EXPECT_FALSE(players->get_active_warrior()) << "no archer on the board";
}

TEST_F(Rosters, MeleeUnitsChaseArchersWhenTheOtherSideHasNoMeleeUnit) {
  start(with_enemies({archer("enemy_warrior_01_a", -1), archer("enemy_warrior_01_b", 1)}));
  fight();
  const auto enemy_archers = objects_of(enemies->list_active_warriors);
  game::Monster& mine = *players->list_active_monsters.at(0);
  EXPECT_TRUE(is_one_of(mine.target.get(), enemy_archers));
  EXPECT_TRUE(mine.agent->enabled());
  EXPECT_TRUE(mine.agent->has_path());
  EXPECT_EQ(mine.current_anim, "run");
  // Archers do not run to a target: they are in their shooting state as soon as both sides have
  // chosen.
  EXPECT_EQ(players->list_active_warriors.at(0)->last_animation(), "hit");
  for (const auto& a : enemies->list_active_warriors) EXPECT_EQ(a->last_animation(), "hit");

  // The other way round: the player has only archers.
  start(with_enemies({melee("enemy_monster_01_a", -1), melee("enemy_monster_01_b", 1)}));
  arrange_board(*world, {{11, 0, 1}, {13, 0, 2}});
  players = board_of(*world).players_scripts.get();
  enemies = board_of(*world).enemies_script.get();
  fight();
  const auto my_archers = objects_of(players->list_active_warriors);
  for (const auto& foe : enemies->list_active_monsters) {
    EXPECT_TRUE(is_one_of(foe->target.get(), my_archers));
    EXPECT_TRUE(foe->agent->enabled());
    EXPECT_EQ(foe->current_anim, "run");
  }
}

TEST_F(Rosters, AgainstAnEmptyArmyOurMeleeUnitsSwitchOnAndStay) {
  // This unit is neither melee nor archer, so the level has an object in it but both enemy lists
  // start empty.
  start(with_enemies({{"decoration", 0, "rock", glm::vec3(0, 0, 9), 0.0f}}));
  engine::clear_log();
  fight();
  // Gives per-frame code a chance to end the battle. The end is tested when a unit is removed, and
  // nothing is removed here.
  world->run_frames(10);
  game::Monster& mine = *players->list_active_monsters.at(0);
  EXPECT_TRUE(mine.agent->enabled());
  EXPECT_FALSE(mine.agent->has_path());
  EXPECT_FALSE(mine.target);
  EXPECT_EQ(mine.current_anim, "idle");
  EXPECT_TRUE(board_of(*world).game_run) << "an army empty from the start ends nothing";
  EXPECT_EQ(engine::log_count("you win"), 0);
}

TEST_F(Rosters, TheLastEnemyToFallWinsTheBattleOnce) {
  start(with_enemies({melee("enemy_monster_01_a", 0)}));
  auto& audio = world->service<engine::AudioDevice>();
  audio.clear_plays();
  const int level = game::GameManager::instance->getlevel();
  fight();
  // Kept as a raw pointer because the removal takes the entry off the list, and the same unit is
  // passed in again later.
  game::Monster* foe = enemies->list_active_monsters.at(0).get();
  engine::clear_log();
  // No frame runs between this call and the checks below, so stopping the winners, the sound and
  // the stored level all happen inside the removal.
  enemies->remove_from_active_monsters(foe);
  EXPECT_EQ(engine::log_count("you win"), 1);
  EXPECT_FALSE(board_of(*world).game_run);
  game::Monster& mine = *players->list_active_monsters.at(0);
  EXPECT_FALSE(mine.agent->enabled()) << "the winners stop";
  EXPECT_EQ(mine.current_anim, "win");
  EXPECT_EQ(players->list_active_warriors.at(0)->last_animation(), "win");
  EXPECT_EQ(audio.play_count("win"), 1);
  EXPECT_EQ(game::GameManager::instance->getlevel(), level + 1) << "stored at once";

  // Later tests find the battle over.
  enemies->remove_from_active_monsters(foe);
  // The enemy list is still empty here, so its contents alone would give a second win. The counts
  // stay at 1 and the level at +1 because the battle is already over.
  enemies->check_if_all_enemies_died();
  players->check_if_all_players_died();
  EXPECT_EQ(engine::log_count("you win"), 1);
  EXPECT_EQ(audio.play_count("win"), 1);
  EXPECT_EQ(game::GameManager::instance->getlevel(), level + 1);

  auto& ui = *game::UiManager::instance;
  // The two runs bracket the delay: the panel is still hidden 2.4 seconds after the win and is up
  // by 2.6.
  world->run_seconds(2.4);
  EXPECT_FALSE(ui.winpanel->active_self());
  world->run_seconds(0.2);
  EXPECT_TRUE(ui.winpanel->active_self());
  EXPECT_FALSE(ui.ingame->active_self());
  EXPECT_EQ(ui.txt_earning_win->text, "+0M");
}

TEST_F(Rosters, TheLastPlayerUnitToFallLosesTheBattle) {
  start(with_enemies({melee("enemy_monster_01_a", 0), archer("enemy_warrior_01_a", 0)}));
  auto& audio = world->service<engine::AudioDevice>();
  const int level = game::GameManager::instance->getlevel();
  fight();
  engine::clear_log();
  game::Warrior* last_archer = players->list_active_warriors.at(0).get();
  // A side has lost when both of its lists are empty, so taking out the melee unit decides nothing
  // while the archer is listed.
  players->remove_from_active_monsters(players->list_active_monsters.at(0).get());
  EXPECT_EQ(engine::log_count("you lose"), 0) << "an archer still stands";
  players->remove_from_active_warriors(last_archer);
  EXPECT_EQ(engine::log_count("you lose"), 1);
  EXPECT_EQ(audio.play_count("lose"), 1);
  EXPECT_EQ(enemies->list_active_monsters.at(0)->current_anim, "win");
  EXPECT_FALSE(enemies->list_active_monsters.at(0)->agent->enabled());
  EXPECT_EQ(enemies->list_active_warriors.at(0)->last_animation(), "win");
  EXPECT_EQ(game::GameManager::instance->getlevel(), level);
  // The losing panel comes sooner than the winning one, which is still hidden at 2.4 seconds.
  world->run_seconds(1.55);
  EXPECT_TRUE(game::UiManager::instance->lose_panel->active_self());
}

TEST_F(Rosters, TheEndDoesNotWaitForAPanelToClose) {
  start(with_enemies({melee("enemy_monster_01_a", 0)}));
  engine::clear_log();
  board_of(*world).game_run = false;  // an unlock panel is open
  enemies->remove_from_active_monsters(enemies->list_active_monsters.at(0).get());
  EXPECT_TRUE(enemies->list_active_monsters.empty());
  EXPECT_EQ(engine::log_count("you win"), 1);
  // The end is recorded in the phase, separately from game_run, so switching game_run back on
  // cannot reopen the battle.
  EXPECT_EQ(board_of(*world).phase(), game::GameController::Phase::over);

  // The panel closes: the battle stays over and is not ended again.
  board_of(*world).game_run = true;
  enemies->check_if_all_enemies_died();
  EXPECT_EQ(engine::log_count("you win"), 1);
}

TEST_F(Rosters, ARemovalOfAUnitNotListedStillTestsTheEnd) {
  start(with_enemies({melee("enemy_monster_01_a", 0)}));
  // Emptying the list directly bypasses the removal call, so no end test has run yet.
  enemies->list_active_monsters.clear();
  engine::clear_log();
  // The unit belongs to the other side, so nothing is erased, yet the end test still follows and
  // finds the enemy lists empty.
  enemies->remove_from_active_monsters(players->list_active_monsters.at(0).get());
  EXPECT_EQ(engine::log_count("you win"), 1);
  EXPECT_EQ(players->list_active_monsters.size(), 1u);
}

TEST_F(Rosters, TheBoardsRosterFollowsMovesAndMergesInPlace) {
  start(testing_support::shipped_level_data());
  arrange_board(*world, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}});
  players = board_of(*world).players_scripts.get();
  auto& list = players->list_active_monsters;
  ASSERT_EQ(list.size(), 4u);
  // A copy, not a reference: it keeps the original order for comparison and the units to put back.
  const std::vector<engine::Ref<game::Monster>> before = list;
  game::Monster* outsider =
      testing_support::cell(*world, 9).list_dinosaurs[0]->get_component<game::Monster>();

  engine::clear_log();
  players->remove_from_list_monster(outsider);
  // One "none" is logged for each entry passed over, so an absent unit gives 4 on a list of four.
  EXPECT_EQ(engine::log_count("none"), 4);
  EXPECT_EQ(list, before);
  players->change_monster(outsider, before[0].get());
  EXPECT_EQ(list, before) << "replacing an absent unit changes nothing";

  engine::clear_log();
  players->remove_from_list_monster(before[2].get());
  // The unit sits at index 2: two entries are passed over, then the search stops. Going on to the
  // last entry would have logged 3.
  EXPECT_EQ(engine::log_count("none"), 2);
  EXPECT_EQ(list, (std::vector<engine::Ref<game::Monster>>{before[0], before[1], before[3]}));
  EXPECT_EQ(engine::log_count("you lose"), 0) << "board changes test no battle end";

  // The list goes from {0, 1, 3} to {0, outsider, 3}, and the add below then puts unit 2 at the
  // end, not back in its old place.
  players->change_monster(before[1].get(), outsider);
  EXPECT_EQ(list[1].get(), outsider) << "in place";
  players->add_to_list_active_monster(before[2].get());
  EXPECT_EQ(list.back(), before[2]);
}

}  // namespace
