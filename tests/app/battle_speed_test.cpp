/*
 * Plays the same scripted battle at x1 and x2 and compares the runs, then checks the speed switch
 * on the battle screen. The speed is stored under one key, and the frame pace holds it as steps
 * per drawn frame. A reload puts the pace back to x1, while the stored choice stays and takes
 * effect at the next fight. Equal logs and equal stored progress show that the speed changes the
 * number of frames and not the outcome.
 */
#include "aids/battle_speed.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/runner.h"
#include "board/game_controller.h"
#include "platform/frame_pace.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "support/battle_world.h"
#include "support/level_world.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;
using testing_support::shown;

// What one run leaves behind for comparison: its length in frames, its log and its stored
// progress.
struct Battle {
  long frames = 0;         // drawn frames from the fight to the result panel
  long battle_frames = 0;  // of which the battle itself
  std::vector<std::string> log;
  std::map<std::string, int> store;
};

// Every value of the store the game keeps across levels.
std::map<std::string, int> progress_keys(engine::Preferences& prefs) {
  std::map<std::string, int> values;
  for (const char* key : {"firsttime_genaral", "level_general", "coin", "coin_monster",
                          "coin_warrior", "count_monster", "count_warrior"}) {
    // The default of -1 keeps a key that is not stored apart from one stored as 0.
    values[key] = prefs.get_int(key, -1);
  }
  for (int i = 0; i < 15; ++i) {
    for (const std::string kind : {"monster_type", "warrior_type"}) {
      values[kind + std::to_string(i)] = prefs.get_int(kind + std::to_string(i), -1);
    }
  }
  return values;
}

// A scripted battle as the program runs it, frame by frame, from the fight
// button to the result panel, with the speed the store holds.
Battle fight(int speed) {
  testing_support::TempDir dir;
  const game::LevelSceneData data =
      testing_support::one_level_data({testing_support::enemy_monster(2, {0.0f, 0.0f, 14.0f}),
                                       testing_support::enemy_warrior(1, {2.0f, 0.0f, 16.0f}),
                                       testing_support::enemy_monster(1, {-2.0f, 0.0f, 15.0f})});
  // Both runs get identical units and the same last argument, so the speed is what differs between
  // them.
  auto world =
      testing_support::make_battle_world(dir.str(), data, {{0, 2, 0}, {1, 1, 0}, {2, 0, 1}}, 11);
  // Stored before the reload, so the level loads with the speed in place; the log is cleared after
  // it, so it starts at the fight.
  world->prefs().set_int(game::BattleSpeed::store_key, speed);
  testing_support::reload_level(*world);
  engine::clear_log();
  EXPECT_TRUE(click(*world, "btn_fight"));
  Battle out;
  // The cap ends the loop if no panel appears; frames then reads 20000, which the x1 check in the
  // test rejects.
  while (!shown(*world, "winpanel") && !shown(*world, "lose_panel") && out.frames < 20000) {
    app::step_frame(*world);
    ++out.frames;
    // Overwritten on each frame that is still in the fighting phase, so it ends as the number of
    // the last such frame.
    if (testing_support::board_of(*world).phase() == game::GameController::Phase::fighting) {
      out.battle_frames = out.frames;
    }
  }
  out.log = engine::log_lines();
  out.store = progress_keys(world->prefs());
  return out;
}

TEST(BattleSpeed, AtX2TheSameBattleTakesHalfTheFrames) {
  const Battle normal = fight(1);
  const Battle fast = fight(2);
  ASSERT_LT(normal.frames, 20000) << "the battle ends";
  // The battle runs two steps a frame; the wait for the result panel after
  // it runs at x1 again.
  EXPECT_NEAR(static_cast<double>(fast.battle_frames), normal.battle_frames / 2.0, 1.0);
  // The time after the battle is compared unhalved: if x1 took 600 battle frames and 120 more, x2
  // should take about 300 and 120.
  EXPECT_NEAR(static_cast<double>(fast.frames - fast.battle_frames),
              static_cast<double>(normal.frames - normal.battle_frames), 1.0);
  EXPECT_EQ(fast.log, normal.log);
  EXPECT_EQ(fast.store, normal.store);
}

TEST(BattleSpeed, TheSwitchShowsOnTheBattleScreenAndKeepsItsChoice) {
  testing_support::TempDir dir;
  auto world = testing_support::make_level_world(dir.str());
  EXPECT_FALSE(shown(*world, "btn_battle_speed")) << "not while the board is prepared";
  ASSERT_TRUE(click(*world, "btn_fight"));
  ASSERT_TRUE(shown(*world, "btn_battle_speed"));
  EXPECT_EQ(label_text(*world, "btn_battle_speed_label"), "x1");
  EXPECT_EQ(world->service<engine::FramePace>().steps_per_frame(), 1);
  ASSERT_TRUE(click(*world, "btn_battle_speed"));
  EXPECT_EQ(label_text(*world, "btn_battle_speed_label"), "x2");
  EXPECT_EQ(world->service<engine::FramePace>().steps_per_frame(), 2);
  EXPECT_EQ(world->prefs().get_int(game::BattleSpeed::store_key), 2);

  testing_support::reload_level(*world);
  EXPECT_EQ(world->service<engine::FramePace>().steps_per_frame(), 1) << "the board runs at x1";
  ASSERT_TRUE(click(*world, "btn_fight"));
  EXPECT_EQ(label_text(*world, "btn_battle_speed_label"), "x2");
  EXPECT_EQ(world->service<engine::FramePace>().steps_per_frame(), 2);
}

}  // namespace
