/*
 * Runs the settings panel on the values in the store. A switch press reads the stored value, shows
 * the opposite picture and writes the opposite back, so picture and store stay in step;
 * load_details() draws them all from the store at start. Changing the language loads the scene
 * again, and closing the panel sets the board running.
 */
#include "interface/setting_ui.h"

#include <algorithm>
#include <string>

#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

namespace {
void show_child(const engine::Ref<engine::SceneObject>& toggle, int index, bool shown) {
  // A toggle that is not set, or has no such child, is passed over, so a panel may lack pictures.
  if (!toggle) return;
  if (engine::SceneObject* picture = toggle->child(index)) picture->set_active(shown);
}

// Child 0 is the on picture, child 1 the off picture.
void picture_state(const engine::Ref<engine::SceneObject>& toggle, bool on) {
  show_child(toggle, on ? 1 : 0, false);
  show_child(toggle, on ? 0 : 1, true);
}

void feedback() {
  if (UiManager::instance) UiManager::instance->_vibrate();
  play_sound("button");
}
}  // namespace

SettingUi::SettingUi() {
  expose("btn_sound", [this] { btn_sound(); });
  expose("btn_vibration", [this] { btn_vibration(); });
  expose("btn_language", [this] { btn_language(); });
  expose("btn_music", [this] { btn_music(); });
  expose("btn_close", [this] { btn_close(); });
  expose("btn_more_games", [this] { btn_more_games(); });
  expose("btn_close_more_games", [this] { btn_close_more_games(); });
}

void SettingUi::start() {
  // Looked up once; without a controller in the scene, btn_close() just hides the panel.
  gamecontroller_script = world().find_object_of_type<GameController>();
  load_details();
}

void SettingUi::load_details() {
  if (!GameManager::instance) return;
  // Only a stored 1 counts as on; other numbers are shown as off.
  picture_state(btn_snd, GameManager::instance->get_sound() == 1);
  picture_state(btn_vibra, GameManager::instance->get_vibration() == 1);
  if (language_label) {
    language_label->text = std::string(engine::language_name(engine::current_language()));
  }
  picture_state(btn_mus, GameManager::instance->get_music() == 1);
}

void SettingUi::btn_sound() {
  feedback();
  if (!GameManager::instance) return;
  // A stored 1 becomes 0 and any other value becomes 1, so one press is enough to leave an odd
  // value behind.
  const bool was_on = GameManager::instance->get_sound() == 1;
  picture_state(btn_snd, !was_on);
  GameManager::instance->set_sound(was_on ? 0 : 1);
}

void SettingUi::btn_vibration() {
  feedback();
  if (!GameManager::instance) return;
  const bool was_on = GameManager::instance->get_vibration() == 1;
  picture_state(btn_vibra, !was_on);
  GameManager::instance->set_vibration(was_on ? 0 : 1);
}

void SettingUi::btn_language() {
  feedback();
  if (!GameManager::instance) return;
  const auto all = engine::languages();
  const auto now = std::find(all.begin(), all.end(), engine::current_language());
  // Goes round: the last language, or a current one that is not in the list, leads to the first.
  // The end tests must come before *(now + 1), which would otherwise read past the list. The list
  // must not be empty.
  const std::string next(now == all.end() || now + 1 == all.end() ? all.front() : *(now + 1));
  GameManager::instance->set_language(next);
  std::string line = "language: ";
  line += next;
  if (!world().settings().get("language").empty()) {
    line += " from the next start; the language setting holds this run";
  }
  engine::log(line);
  // Comes after the choice is stored, so that the scene is built again with it.
  world().load_scene(world().active_scene_index());
}

void SettingUi::btn_music() {
  feedback();
  if (!GameManager::instance) return;
  const bool was_on = GameManager::instance->get_music() == 1;
  picture_state(btn_mus, !was_on);
  GameManager::instance->set_music(was_on ? 0 : 1);
}

void SettingUi::btn_close() {
  // UiManager::btn_open_setting() halted the board when it opened this panel; without this line it
  // would stay halted.
  if (gamecontroller_script) gamecontroller_script->game_run = true;
  object().set_active(false);
}

void SettingUi::btn_more_games() {
  feedback();
  engine::set_shown(more_games_panel, true);
}

void SettingUi::btn_close_more_games() {
  feedback();
  engine::set_shown(more_games_panel, false);
}

}  // namespace game
