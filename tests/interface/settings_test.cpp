/*
 * Works the settings panel: the sound and vibration switches, the language button and the way the
 * panel holds the board's input. Each test presses the switches on the panel, then tries the
 * actions they govern and counts sounds or pulses, or reads labels and the store. A switch acts
 * after its own press has been felt or heard, so the counts around a press depend on which way it
 * was turned. Restarts and reloads on the same directory show that the choices are kept.
 */
#include <string>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/audio.h"
#include "platform/texts.h"
#include "progress/game_manager.h"
#include "support/level_world.h"
#include "support/pointer.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"

namespace {

using testing_support::click;
using testing_support::label_text;
using testing_support::plays;
using testing_support::pulses;
using testing_support::shown;

// Names played through the sound manager. The melee units' own blows go by "attack", which is not
// among them and is checked separately.
const char* const every_name[] = {"battle", "deploy", "fight",   "win",  "lose",
                                  "button", "click",  "upgrade", "coin", "arrow"};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override { world = testing_support::make_level_world(dir.str()); }

  game::GameManager& store() { return *game::GameManager::instance; }
  // Taken from the current world at each call, so it stays valid after a test has replaced the
  // world.
  engine::AudioDevice& audio() { return world->service<engine::AudioDevice>(); }
  bool board_runs() { return testing_support::board_of(*world).game_run; }

  // Presses a switch on the settings panel and closes it again.
  void flip(const char* button) {
    ASSERT_TRUE(click(*world, "btn_setting"));
    ASSERT_TRUE(click(*world, button));
    ASSERT_TRUE(click(*world, "btn_close"));
  }

  // Declared first and so destroyed last, once the world is gone. The current language is read
  // without naming a world, so one chosen here could otherwise carry over into the next test.
  const testing_support::EnglishAfterwards english;
  testing_support::TempDir dir;
  std::unique_ptr<engine::World> world;
};

TEST_F(Settings, SoundOffSilencesEveryNameAndTheMeleeBlows) {
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_TRUE(shown(*world, "setting_panel"));
  EXPECT_FALSE(board_runs());
  // Opening the panel made a sound of its own, which must not be counted with the switch's press.
  audio().clear_plays();
  ASSERT_TRUE(click(*world, "btn_sound"));
  EXPECT_EQ(plays(*world, "button"), 1) << "the press sounds before the switch";
  EXPECT_EQ(store().get_sound(), 0);
  EXPECT_FALSE(shown(*world, "snd_on"));
  EXPECT_TRUE(shown(*world, "snd_off"));
  ASSERT_TRUE(click(*world, "btn_close"));

  audio().clear_plays();
  for (const char* name : every_name) game::SoundManager::instance->Play(name);
  EXPECT_EQ(audio().total_plays(), 0);
  // Loading the level is a moment of its own for sounds, so the stored switch is tested here too
  // and not just on direct calls.
  testing_support::reload_level(*world);
  EXPECT_EQ(plays(*world, "battle"), 0);

  // A fight: no named sound, and not the melee units' own blows either.
  testing_support::arrange_board(*world, {{0, 3, 0}, {1, 3, 0}});
  ASSERT_TRUE(click(*world, "btn_fight"));
  const game::BattleOutcome outcome = game::run_battle(*world, 60.0);
  ASSERT_TRUE(outcome.won);
  // The win panel opens 2.5 s after the win, so three seconds take in its sounds as well before
  // they are counted.
  world->run_seconds(3.0);
  for (const char* name : every_name) EXPECT_EQ(plays(*world, name), 0) << name;
  EXPECT_EQ(plays(*world, "attack"), 0);

  // Switching back on is silent; the next press is heard. (The win panel's
  // advert request covers the screen for a second.)
  testing_support::reload_level(*world);
  world->run_seconds(1.0);
  audio().clear_plays();
  // Sound is still off for this press and for the next one, which turns it on, so both are silent.
  ASSERT_TRUE(click(*world, "btn_setting"));
  ASSERT_TRUE(click(*world, "btn_sound"));
  EXPECT_EQ(plays(*world, "button"), 0);
  EXPECT_EQ(store().get_sound(), 1);
  ASSERT_TRUE(click(*world, "btn_vibration"));
  EXPECT_EQ(plays(*world, "button"), 1);
}

TEST_F(Settings, VibrationOffStopsEveryPulseAndTurningItOnGivesNoneForThatPress) {
  ASSERT_TRUE(click(*world, "btn_setting"));
  int before = pulses(*world);
  ASSERT_TRUE(click(*world, "btn_vibration"));
  EXPECT_EQ(pulses(*world), before + 1) << "the press is felt before the switch";
  EXPECT_EQ(store().get_vibration(), 0);
  EXPECT_TRUE(shown(*world, "vibra_off"));
  before = pulses(*world);
  // Pressed twice so that the sound switch ends where it began, while giving two more presses that
  // must not pulse.
  ASSERT_TRUE(click(*world, "btn_sound"));
  ASSERT_TRUE(click(*world, "btn_sound"));
  ASSERT_TRUE(click(*world, "btn_close"));
  // A drag across cells and every kind of button.
  testing_support::drag(*world, testing_support::cell_object(*world, 2),
                        testing_support::cell_object(*world, 7));
  for (const char* button : {"btn_open_card_panel", "btn_show_warriors", "btn_close_card_panel",
                             "btn_monster_ads", "btn_fight"}) {
    ASSERT_TRUE(click(*world, button)) << button;
  }
  EXPECT_EQ(pulses(*world), before);

  // The fight hid the settings button, and the reload brings it back; vibration is still stored as
  // off.
  testing_support::reload_level(*world);
  ASSERT_TRUE(click(*world, "btn_setting"));
  before = pulses(*world);
  // The press is handled with vibration still off and the switch turns afterwards, so the first
  // pulse comes with the next press.
  ASSERT_TRUE(click(*world, "btn_vibration"));
  EXPECT_EQ(pulses(*world), before);
  ASSERT_TRUE(click(*world, "btn_sound"));
  EXPECT_EQ(pulses(*world), before + 1);
}

TEST_F(Settings, BothSwitchesSurviveARestart) {
  flip("btn_sound");
  flip("btn_vibration");
  // Closes the first world before the second reads the same directory, so what is seen next came
  // from the store.
  world.reset();
  world = testing_support::make_level_world(dir.str());
  EXPECT_EQ(store().get_sound(), 0);
  EXPECT_EQ(store().get_vibration(), 0);
  ASSERT_TRUE(click(*world, "btn_setting"));
  for (const char* off : {"snd_off", "vibra_off"}) EXPECT_TRUE(shown(*world, off)) << off;
  for (const char* on : {"snd_on", "vibra_on"}) EXPECT_FALSE(shown(*world, on)) << on;
}

TEST_F(Settings, ClosingTheSettingsGivesTheBoardItsInputBack) {
  // Cells of the front row, clear of the panel's own buttons.
  const int home = 10;
  const int target = 11;
  testing_support::arrange_board(*world, {{home, 1, 0}});
  ASSERT_TRUE(click(*world, "btn_setting"));
  // The same drag is made twice. With the panel open the unit stays at cell 10, and after closing
  // it moves to 11, so it is the panel that stops it and not the path of the drag.
  testing_support::drag(*world, testing_support::cell_object(*world, home),
                        testing_support::cell_object(*world, target));
  EXPECT_EQ(testing_support::board_state(*world)[home].monster_type, 1);
  ASSERT_TRUE(click(*world, "btn_close"));
  EXPECT_FALSE(shown(*world, "setting_panel"));
  EXPECT_TRUE(board_runs());
  testing_support::drag(*world, testing_support::cell_object(*world, home),
                        testing_support::cell_object(*world, target));
  EXPECT_EQ(testing_support::board_state(*world)[target].monster_type, 1);

  // Closing it frees the board even when another panel had stopped it.
  ASSERT_TRUE(click(*world, "btn_open_card_panel"));
  // Called directly, so the settings open over the card panel without a press having to reach
  // their button.
  game::UiManager::instance->btn_open_setting();
  ASSERT_TRUE(click(*world, "btn_close"));
  EXPECT_TRUE(shown(*world, "card_panel"));
  EXPECT_TRUE(board_runs());
}

// The language button moves on to the next language, keeps it as the
// player's choice and shows the level again in it, board and purse as they
// were; round the list it comes back to English.
TEST_F(Settings, TheLanguageButtonShowsTheLevelInTheNextLanguageAndKeepsTheChoice) {
  // Two units and an uneven balance are stored first, so that a board or purse lost in one of the
  // language reloads would show.
  testing_support::arrange_board(*world, {{0, 2, 0}, {3, 0, 1}});
  store().setcoin(1234);
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_EQ(label_text(*world, "btn_language_label"), "English");
  EXPECT_EQ(store().get_language(), "");

  const struct {
    const char* code;
    const char* name;
    const char* fight;
    const char* level;
  } rows[] = {{"es", "Español", "LUCHAR", "NIVEL 1"},
              {"fr", "Français", "COMBATTRE", "NIVEAU 1"},
              {"de", "Deutsch", "KAMPF", "LEVEL 1"},
              {"pt-BR", "Português", "LUTAR", "NÍVEL 1"},
              {"en", "English", "FIGHT", "LEVEL1"}};
  // Starts after English, which is already in use, and ends with it, so five presses go once round
  // the list.
  for (const auto& row : rows) {
    ASSERT_TRUE(click(*world, "btn_language"));
    // The press loads the level again; two frames let the new scene come up and fill its labels.
    world->run_frames(2);
    EXPECT_EQ(store().get_language(), row.code);
    EXPECT_EQ(engine::current_language(), row.code);
    EXPECT_FALSE(shown(*world, "setting_panel")) << "the level shows again";
    EXPECT_TRUE(board_runs());
    EXPECT_EQ(label_text(*world, "btn_fight_label"), row.fight);
    EXPECT_EQ(label_text(*world, "level_nbr_txt"), row.level);
    EXPECT_EQ(store().getcoin(), 1234);
    EXPECT_EQ(static_cast<int>(testing_support::cell(*world, 0).monster_type), 2);
    EXPECT_EQ(static_cast<int>(testing_support::cell(*world, 3).warrior_type), 1);
    // The reload closed the panel. Opening it here shows the language's own name and also makes
    // the button reachable for the next pass.
    ASSERT_TRUE(click(*world, "btn_setting"));
    EXPECT_EQ(label_text(*world, "btn_language_label"), row.name);
  }
}

TEST_F(Settings, TheStoredLanguageShowsAtTheNextStart) {
  // Storing the choice is kept apart from showing it: the world is rebuilt below, and the new one
  // has to read it at start.
  store().set_language("de");
  world.reset();
  world = testing_support::make_level_world(dir.str());
  EXPECT_EQ(engine::current_language(), "de");
  EXPECT_EQ(label_text(*world, "btn_fight_label"), "KAMPF");
  ASSERT_TRUE(click(*world, "btn_setting"));
  EXPECT_EQ(label_text(*world, "settings_title"), "EINSTELLUNGEN");
  EXPECT_EQ(label_text(*world, "btn_language_label"), "Deutsch");
  store().set_language("");
  // Here a reload is enough, without a restart: the level's labels follow the stored choice when
  // the scene loads.
  testing_support::reload_level(*world);
  EXPECT_EQ(label_text(*world, "btn_fight_label"), "FIGHT") << "no choice, no locale: English";
}

}  // namespace
