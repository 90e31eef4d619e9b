/*
 * Opens and closes the panels that announce a new melee or archer character, inside a full level
 * world. Each test stores a count through the GameManager, asks the UiManager to show a panel,
 * then looks at the models shown, the board's game_run flag, the log, the sounds and the vibration
 * pulses. Showing a panel stops the board and closing one lets it run again.
 */
#include <gtest/gtest.h>

#include "board/game_controller.h"
#include "interface/new_character_monster.h"
#include "interface/new_character_warrior.h"
#include "interface/ui_manager.h"
#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/log.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/test_world.h"

namespace {

class UnlockPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    world = testing_support::make_level_world(dir.str());
    ui = game::UiManager::instance.get();
    progress = game::GameManager::instance.get();
  }
  void TearDown() override { engine::set_log_echo(true); }
  // Pulses add up over the life of the world, so tests compare with a count taken at their start.
  [[nodiscard]] int pulses() { return world->service<engine::Haptics>().pulses(); }
  [[nodiscard]] int plays(const char* name) {
    return world->service<engine::AudioDevice>().play_count(name);
  }
  // Gives one flag per melee model in list order. A count of 3 lights index 1 and a count of 4
  // lights index 2, so the index is the count less two.
  [[nodiscard]] std::vector<bool> melee_models_shown() const {
    std::vector<bool> shown;
    auto* panel = ui->new_character_monster_panel->get_component<game::NewCharacterMonster>();
    for (const auto& m : panel->list_monsters) shown.push_back(m->active_self());
    return shown;
  }

  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
  game::UiManager* ui = nullptr;
  game::GameManager* progress = nullptr;
};

TEST_F(UnlockPanels, ThePanelShowsTheLevelJustReachedAndStopsTheBoard) {
  progress->set_count_active_monster(3);
  const int start = pulses();
  ui->show_panel_new_character_monster();
  EXPECT_EQ(pulses(), start + 1);
  EXPECT_EQ(plays("upgrade"), 1);
  EXPECT_FALSE(testing_support::board_of(*world).game_run);
  EXPECT_TRUE(ui->new_character_monster_panel->active_self());
  std::vector<bool> expected(9, false);
  expected[1] = true;
  EXPECT_EQ(melee_models_shown(), expected);

  // A second unlock in the same scene keeps the first model shown.
  progress->set_count_active_monster(4);
  ui->show_panel_new_character_monster();
  expected[2] = true;
  EXPECT_EQ(melee_models_shown(), expected);

  ui->btn_close_new_character_monster_panel();
  EXPECT_TRUE(testing_support::board_of(*world).game_run);
  EXPECT_FALSE(ui->new_character_monster_panel->active_self());
  EXPECT_EQ(plays("button"), 1);
  // Three pulses in all: one for each of the two shows and one for the close button.
  EXPECT_EQ(pulses(), start + 3);
}

TEST_F(UnlockPanels, ACountWithoutAModelShowsNothingAndSaysSo) {
  // The counts below are exact, so messages left from building the level must not be among them.
  engine::clear_log();
  // Less two, 12 points at index 10, past the last of the nine models at index 8.
  progress->set_count_active_monster(12);
  ui->show_panel_new_character_monster();
  EXPECT_EQ(melee_models_shown(), std::vector<bool>(9, false));
  EXPECT_EQ(engine::log_count("no melee unlock model for level 12"), 1);

  progress->set_count_active_warrior(1);
  ui->show_panel_new_character_warrior();
  // log_count matches whole messages here: the two "no ... unlock model" lines also contain a 1
  // but are not counted.
  EXPECT_EQ(engine::log_count("1"), 1) << "the archer count is written first";
  EXPECT_EQ(engine::log_count("no archer unlock model for level 1"), 1);
  ui->btn_close_new_character_warrior_panel();
  EXPECT_TRUE(testing_support::board_of(*world).game_run);
}

TEST_F(UnlockPanels, ClosingAnyPanelGivesTheBoardItsInputBack) {
  progress->set_count_active_monster(2);
  progress->set_count_active_warrior(2);
  ui->show_panel_new_character_monster();
  ui->show_panel_new_character_warrior();
  ui->btn_close_new_character_warrior_panel();
  // game_run is a single flag and not a tally of open panels, so one close sets it even while the
  // melee panel is still up.
  EXPECT_TRUE(testing_support::board_of(*world).game_run);
  EXPECT_TRUE(ui->new_character_monster_panel->active_self());
}

TEST_F(UnlockPanels, VibrationFollowsTheStoredSwitch) {
  const int start = pulses();
  ui->_vibrate();
  progress->set_vibration(0);
  ui->_vibrate();
  // Only a stored 1 lets a pulse through: 2 counts as off just like 0. The single pulse expected
  // comes from the first call, made with the first-run value of 1.
  progress->set_vibration(2);
  ui->_vibrate();
  EXPECT_EQ(pulses(), start + 1);
}

}  // namespace
