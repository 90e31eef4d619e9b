#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace engine {

// Settings that are not scene data: addresses, time-outs, ad fill, the data
// folder, window size, random seed, headless or not. They come from one
// settings file (`key = value` lines, `#` comments) with command-line
// overrides.
struct Settings {
  bool headless = true;
  std::string data_dir;  // empty: $XDG_DATA_HOME/cadre-clash
  std::uint64_t seed = 1;
  float fixed_step = 1.0f / 60.0f;
  bool real_clock = false;  // real clock clamped to 0.1 s a frame
  int screen_width = 540;
  int screen_height = 960;
  std::map<std::string, std::string> values;  // everything else, by key
  // The language the system's locale names, read by the program at start
  // ("en" when it names none of the game's); empty, as in tests: English.
  std::string system_language;

  [[nodiscard]] std::string get(const std::string& key, const std::string& fallback = "") const;
  [[nodiscard]] double get_number(const std::string& key, double fallback) const;
  // On (true, 1, yes, on) or off (false, 0, no, off); the fallback when the
  // key is missing, and with a log line when its value is neither.
  [[nodiscard]] bool get_flag(const std::string& key, bool fallback) const;
  void set(const std::string& key, const std::string& value);
  // A web address the game reads: the setting `key` when given, otherwise
  // `path` on the content server named by remote.base_url (the local content
  // server, http://127.0.0.1:8765, by default).
  [[nodiscard]] std::string address(const std::string& key, const std::string& path) const;

  // Reads a settings file; returns an error text, or nothing when it was read.
  std::optional<std::string> read_file(const std::string& path);
  // The data folder, with the default applied.
  [[nodiscard]] std::string resolved_data_dir() const;
};

}  // namespace engine
