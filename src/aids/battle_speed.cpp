/*
 * Keeps the chosen battle speed in the store and applies it through the frame pace. The press only
 * changes the choice and its label; update() hands it on with the next frame.
 */
#include "aids/battle_speed.h"

#include <string>

#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/frame_pace.h"
#include "platform/prefs.h"
#include "platform/world.h"

namespace game {

namespace {
// "x1" or "x2". Built piece by piece: GCC 12 warns wrongly on "x" +
// std::string at -O3.
std::string speed_text(int speed) {
  std::string text = "x";
  text += std::to_string(speed);
  return text;
}
}  // namespace

BattleSpeed::BattleSpeed() {
  expose("btn_battle_speed", [this] { btn_battle_speed(); });
}

void BattleSpeed::start() {
  board_ = world().find_object_of_type<GameController>();
  // Any stored value other than 2 reads as 1, so the speed is one of the two.
  speed_ = world().prefs().get_int(store_key, 1) == 2 ? 2 : 1;
  if (label) label->text = speed_text(speed_);
}

void BattleSpeed::update() {
  const bool fighting = board_ && board_->phase() == GameController::Phase::fighting;
  engine::set_shown(button, fighting);
  // Set each frame, so the pace falls back to one step as soon as the fight ends.
  world().service<engine::FramePace>().set_steps_per_frame(fighting ? speed_ : 1);
}

void BattleSpeed::btn_battle_speed() {
  if (UiManager::instance) UiManager::instance->_vibrate();
  play_sound("button");
  speed_ = speed_ == 2 ? 1 : 2;
  world().prefs().set_int(store_key, speed_);
  if (label) label->text = speed_text(speed_);
}

}  // namespace game
