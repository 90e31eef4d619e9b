/*
 * Keeps the player's progress in the preference store, one key per value, with a board cell's key
 * made from a prefix and its index. On awake it settles which instance stays and then seeds the
 * defaults if the first-run marker is absent. A reset removes that marker and reloads the scene,
 * leaving the seeding to the next awake. While the developer keys are on, update turns key presses
 * into store changes followed by a reload.
 */
#include "progress/game_manager.h"

#include "platform/ads.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/saturating.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace game {

namespace {
// Cells of a new board; the first-run defaults and the board clears cover these.
constexpr int first_run_cells = 15;

// Index 2 under "monster_type" gives "monster_type2". The index is not checked against the board
// size here.
std::string cell_key(const char* prefix, int index) { return prefix + std::to_string(index); }
}  // namespace

engine::Ref<GameManager> GameManager::instance;

engine::Preferences& GameManager::prefs() const { return world().prefs(); }

// The revision covers the whole store, so saving the sound setting also outdates values a caller
// had read from the board.
std::uint64_t GameManager::store_revision() const { return prefs().revision(); }

void GameManager::awake() {
  dev_keys = world().settings().get_flag("dev_keys", true);
  keep_single(instance);
  // Also on the duplicate that is about to go: a reset is answered here.
  onstartfirsttime();
}

void GameManager::start() { world().ads().initialise(); }

void GameManager::update() {
  if (!dev_keys) return;
  const engine::Input& input = world().input();
  if (input.key_down(engine::Key::U)) {
    setcoin(50000000);
    reload_active_scene();
  }
  // No reload follows here because resetall asks for it itself.
  if (input.key_down(engine::Key::R)) {
    resetall();
  }
  if (input.key_down(engine::Key::M)) {
    // Saturating, because a plain + 1 on the largest int would overflow, which is undefined for
    // signed numbers.
    set_count_active_warrior(engine::saturating_add(get_count_active_warrior(), 1));
    engine::log(std::to_string(get_count_active_warrior()));
    reload_active_scene();
  }
  if (input.key_down(engine::Key::N)) {
    setLevel(engine::saturating_add(getlevel(), 1));
    reload_active_scene();
  }
}

void GameManager::reload_active_scene() { world().load_scene(world().active_scene_index()); }

int GameManager::getlevel() const { return prefs().get_int("level_general"); }
void GameManager::setLevel(int lv) { prefs().set_int("level_general", lv); }
int GameManager::getcoin() const { return prefs().get_int("coin"); }
void GameManager::setcoin(int nbr) { prefs().set_int("coin", nbr); }
int GameManager::get_actual_coin_monster() const { return prefs().get_int("coin_monster"); }
void GameManager::set_actual_coin_monster(int nbr) { prefs().set_int("coin_monster", nbr); }
int GameManager::get_actual_coin_warrior() const { return prefs().get_int("coin_warrior"); }
void GameManager::set_actual_coin_warrior(int nbr) { prefs().set_int("coin_warrior", nbr); }
int GameManager::get_count_active_monster() const { return prefs().get_int("count_monster"); }
void GameManager::set_count_active_monster(int nbr) { prefs().set_int("count_monster", nbr); }
int GameManager::get_count_active_warrior() const { return prefs().get_int("count_warrior"); }
void GameManager::set_count_active_warrior(int nbr) { prefs().set_int("count_warrior", nbr); }
int GameManager::get_sound() const { return prefs().get_int("sound"); }
void GameManager::set_sound(int sd) { prefs().set_int("sound", sd); }
int GameManager::get_vibration() const { return prefs().get_int("vibration"); }
void GameManager::set_vibration(int vb) { prefs().set_int("vibration", vb); }
std::string GameManager::get_language() const { return prefs().get_string(language_key); }
void GameManager::set_language(const std::string& code) { prefs().set_string(language_key, code); }
// The fallback is needed because onstartfirsttime skips a store that already has its marker, so it
// would not add a missing "music" key there.
int GameManager::get_music() const { return prefs().get_int("music", 1); }
void GameManager::set_music(int on) { prefs().set_int("music", on); }
std::string GameManager::get_name_from_server() const { return prefs().get_string("name_server"); }
void GameManager::set_name_from_server(const std::string& name) {
  prefs().set_string("name_server", name);
}
std::string GameManager::get_ID_from_server() const { return prefs().get_string("ID_server"); }
void GameManager::set_ID_from_server(const std::string& id) { prefs().set_string("ID_server", id); }

int GameManager::get_save_monster(int index) const {
  return prefs().get_int(cell_key("monster_type", index));
}
void GameManager::set_save_monster(int index, int type) {
  prefs().set_int(cell_key("monster_type", index), type);
}
int GameManager::get_save_warrior(int index) const {
  return prefs().get_int(cell_key("warrior_type", index));
}
void GameManager::set_save_warrior(int index, int type) {
  prefs().set_int(cell_key("warrior_type", index), type);
}

// Clears cells 0 to 14; a cell saved under a higher index keeps its value.
void GameManager::save_monster_details() {
  for (int i = 0; i < first_run_cells; ++i) set_save_monster(i, 0);
}

void GameManager::save_warrior_details() {
  for (int i = 0; i < first_run_cells; ++i) set_save_warrior(i, 0);
}

// Only the marker's presence counts, not its value, which is 0. The language is not among the
// defaults, so a player's choice outlives a reset.
void GameManager::onstartfirsttime() {
  engine::Preferences& store = prefs();
  if (store.has_key("firsttime_genaral")) return;
  store.set_int("level_general", 0);
  store.set_int("firsttime_genaral", 0);
  store.set_int("coin", 0);
  store.set_int("count_warrior", 1);
  store.set_int("count_monster", 1);
  store.set_int("coin_warrior", first_unit_price);
  store.set_int("coin_monster", first_unit_price);
  store.set_int("sound", 1);
  store.set_int("vibration", 1);
  store.set_int("music", 1);
  store.set_string("name_server", "none");
  store.set_string("ID_server", "none");
  // Both boards are emptied before the first units are placed; the other way round the clearing
  // would wipe them. One unit on each side matches the two counts of 1 above.
  save_monster_details();
  save_warrior_details();
  set_save_monster(2, 1);
  set_save_warrior(12, 1);
}

// Coins, level and boards keep their old values until onstartfirsttime finds the marker gone and
// overwrites them.
void GameManager::resetall() {
  prefs().delete_key("firsttime_genaral");
  reload_active_scene();
}

}  // namespace game
