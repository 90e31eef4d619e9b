#pragma once

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class GameController;

// The settings panel: switches for sound, music and vibration, the language
// of the interface, and the way to our other games. Each switch's child 0
// pictures the on state and child 1 the off state.
class SettingUi : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> btn_vibra;
  engine::Ref<engine::SceneObject> btn_snd;
  // Names the language shown; a press moves on to the next one.
  engine::Ref<engine::UiText> language_label;
  // Music only: the sound switch silences the music as well.
  engine::Ref<engine::SceneObject> btn_mus;
  // Shown over the settings; it looks for the promoted game the first time.
  engine::Ref<engine::SceneObject> more_games_panel;

  SettingUi();

  void start() override;

  void load_details();
  // The press is felt and heard before the switch, so turning sound off still
  // clicks and turning vibration on does not pulse.
  void btn_sound();
  void btn_vibration();
  // Keeps the next language as the player's choice and loads the scene
  // again, so every text, made or laid out, is in it.
  void btn_language();
  void btn_music();
  void btn_close();
  void btn_more_games();
  void btn_close_more_games();

 private:
  engine::Ref<GameController> gamecontroller_script;
};

}  // namespace game
