#include "interface/ui_manager.h"

#include <string>

#include "board/game_controller.h"
#include "interface/new_character_monster.h"
#include "interface/new_character_warrior.h"
#include "interface/sound_manager.h"
#include "platform/haptics.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

namespace {
constexpr float win_panel_delay = 2.5f;
constexpr float lose_panel_delay = 1.5f;

void play_sound(const std::string& name) {
  if (SoundManager::instance) SoundManager::instance->Play(name);
}

void show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (object) object->set_active(shown);
}
}  // namespace

engine::Ref<UiManager> UiManager::instance;

UiManager::UiManager() {
  // The panels' close buttons are bound to these by name.
  expose("btn_close_new_character_monster_panel",
         [this] { btn_close_new_character_monster_panel(); });
  expose("btn_close_new_character_warrior_panel",
         [this] { btn_close_new_character_warrior_panel(); });
}

void UiManager::awake() { instance = this; }

void UiManager::start() { gamecontroller_script = world().find_object_of_type<GameController>(); }

void UiManager::set_board_running(bool running) {
  if (gamecontroller_script) gamecontroller_script->game_run = running;
}

void UiManager::_vibrate() {
  if (!GameManager::instance || GameManager::instance->get_vibration() != 1) return;
  world().service<engine::Haptics>().pulse_heavy(true, true);
}

void UiManager::calcul_total_coin_in_level(int nbr) { total_coin_in_level += nbr; }

void UiManager::increase_money(int nbr) {
  if (!GameManager::instance) return;
  const int balance = GameManager::instance->getcoin() + nbr;
  GameManager::instance->setcoin(balance);
  if (txt_mmoney) txt_mmoney->text = std::to_string(balance);
}

void UiManager::show_panel_new_character_monster() {
  _vibrate();
  set_board_running(false);
  play_sound("upgrade");
  show(new_character_monster_panel, true);
  if (!new_character_monster_panel) return;
  if (auto* models = new_character_monster_panel->get_component<NewCharacterMonster>()) {
    models->show_unlock_monster();
  }
}

void UiManager::show_panel_new_character_warrior() {
  _vibrate();
  set_board_running(false);
  play_sound("upgrade");
  show(new_character_warrior_panel, true);
  if (!new_character_warrior_panel) return;
  if (auto* models = new_character_warrior_panel->get_component<NewCharacterWarrior>()) {
    models->show_unlock_warrior();
  }
}

void UiManager::btn_close_new_character_monster_panel() {
  _vibrate();
  set_board_running(true);
  show(new_character_monster_panel, false);
  play_sound("button");
}

void UiManager::btn_close_new_character_warrior_panel() {
  _vibrate();
  set_board_running(true);
  play_sound("button");
  show(new_character_warrior_panel, false);
}

std::string UiManager::earnings_text() const {
  return "+" + std::to_string(total_coin_in_level) + "M";
}

void UiManager::show_win() {
  if (confetti) confetti->play();
  play_sound("win");
  start_routine(show_win_panel());
}

void UiManager::show_lose() {
  play_sound("lose");
  start_routine(show_lose_panel());
}

engine::Routine UiManager::show_win_panel() {
  // The level counts as won at once: any reload from here starts the next one.
  if (GameManager::instance) GameManager::instance->setLevel(GameManager::instance->getlevel() + 1);
  if (txt_earning_win) txt_earning_win->text = earnings_text();
  co_await engine::wait_seconds(win_panel_delay);
  show(winpanel, true);
  show(ingame, false);
  // The advert facade's interstitial request follows the panel.
}

engine::Routine UiManager::show_lose_panel() {
  if (txt_earning_lose) txt_earning_lose->text = earnings_text();
  co_await engine::wait_seconds(lose_panel_delay);
  show(lose_panel, true);
  show(ingame, false);
  // The advert facade's interstitial request follows the panel.
}

}  // namespace game
