#pragma once

#include <cstdint>
#include <string>

#include "platform/object.h"

namespace engine {
class Preferences;
}

namespace game {

inline constexpr const char* language_key = "language";

// What the first unit of each kind costs a new player.
inline constexpr int first_unit_price = 4;

// The player's lasting progress. Nothing is kept in memory: every accessor
// reads or writes one preference key at the moment it is called, so every
// part of the game sees a change at once and it survives a restart.
class GameManager : public engine::Component {
 public:
  // The shared live instance; the first one created survives every load.
  static engine::Ref<GameManager> instance;

  void awake() override;
  void start() override;
  void update() override;

  [[nodiscard]] int getlevel() const;
  void setLevel(int lv);
  [[nodiscard]] int getcoin() const;
  void setcoin(int nbr);
  [[nodiscard]] int get_actual_coin_monster() const;
  void set_actual_coin_monster(int nbr);
  [[nodiscard]] int get_actual_coin_warrior() const;
  void set_actual_coin_warrior(int nbr);
  [[nodiscard]] int get_count_active_monster() const;
  void set_count_active_monster(int nbr);
  [[nodiscard]] int get_count_active_warrior() const;
  void set_count_active_warrior(int nbr);
  [[nodiscard]] int get_sound() const;
  void set_sound(int sd);
  [[nodiscard]] int get_vibration() const;
  void set_vibration(int vb);
  // The language the player chose in the settings, empty until they choose;
  // it wins over the system's locale at the next start.
  [[nodiscard]] std::string get_language() const;
  void set_language(const std::string& code);
  // On (1) for a store written before the game had music.
  [[nodiscard]] int get_music() const;
  void set_music(int on);
  [[nodiscard]] std::string get_name_from_server() const;
  void set_name_from_server(const std::string& name);
  [[nodiscard]] std::string get_ID_from_server() const;
  void set_ID_from_server(const std::string& id);
  [[nodiscard]] int get_save_monster(int index) const;
  void set_save_monster(int index, int type);
  [[nodiscard]] int get_save_warrior(int index) const;
  void set_save_warrior(int index, int type);
  void save_monster_details();
  void save_warrior_details();

  // Writes the first-run defaults when the first-run marker is missing.
  void onstartfirsttime();
  // Forgets the first run and reloads the active scene; the next GameManager
  // created writes the defaults again.
  void resetall();
  // Changes whenever a value of the store changes: what was read from the
  // getters above holds while it stays the same.
  [[nodiscard]] std::uint64_t store_revision() const;

 private:
  [[nodiscard]] engine::Preferences& prefs() const;
  void reload_active_scene();

  // The developer keys act only while the setting "dev_keys" is on: R wipes
  // the progress without a question.
  bool dev_keys = true;
};

}  // namespace game
