/*
 * Holds the settings as text by key and turns them into strings, numbers, flags and addresses when
 * asked. Values come from set and read_file, where a later value for a key replaces the earlier
 * one. A key that is absent falls back to the value the caller passes.
 */
#include "platform/settings.h"

#include <cstdlib>
#include <sstream>

#include "platform/log.h"
#include "platform/text_file.h"

namespace engine {

namespace {
std::string trim(const std::string& s) {
  // "\r" counts as blank, so files with Windows line ends read the same.
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}
}  // namespace

std::string Settings::get(const std::string& key, const std::string& fallback) const {
  auto found = values.find(key);
  return found == values.end() ? fallback : found->second;
}

// Reads the number at the front of the text, so "2.5 s" gives 2.5 and "fast" gives the fallback.
double Settings::get_number(const std::string& key, double fallback) const {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  std::istringstream in(found->second);
  // The classic locale keeps "." as the decimal point whatever the global locale is.
  in.imbue(std::locale::classic());
  double value = 0.0;
  if (!(in >> value)) return fallback;
  return value;
}

// Matching is exact and case matters: "True" is logged and gives the fallback.
bool Settings::get_flag(const std::string& key, bool fallback) const {
  auto found = values.find(key);
  if (found == values.end()) return fallback;
  const std::string& text = found->second;
  if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "0" || text == "no" || text == "off") return false;
  log("setting " + key + ": cannot read '" + text + "' as on or off, using " +
      (fallback ? "on" : "off"));
  return fallback;
}

void Settings::set(const std::string& key, const std::string& value) { values[key] = value; }

// A value set for the key is returned as it stands; otherwise `path`, which must begin with "/",
// is joined to the base without its trailing slashes.
std::string Settings::address(const std::string& key, const std::string& path) const {
  if (auto found = values.find(key); found != values.end()) return found->second;
  std::string base = get("remote.base_url", "http://127.0.0.1:8765");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + path;
}

// Returns nothing on success, else the error text. Reading stops at the first bad line, and the
// values from the lines above it stay set.
std::optional<std::string> Settings::read_file(const std::string& path) {
  std::string text;
  if (auto error = read_text_file(path, text)) return "cannot read settings file " + *error;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    // Splits at the first "=", so "a = b=c" gives the key "a" and the value "b=c".
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
      return path + ":" + std::to_string(number) + ": expected key = value";
    }
    const std::string key = trim(text.substr(0, eq));
    if (key.empty()) return path + ":" + std::to_string(number) + ": empty key";
    values[key] = trim(text.substr(eq + 1));
  }
  return std::nullopt;
}

std::string Settings::resolved_data_dir() const {
  if (!data_dir.empty()) return data_dir;
  // An empty variable counts as unset, here and for HOME below.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/cadre-clash";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.local/share/cadre-clash";
  }
  return "./cadre-clash-data";
}

}  // namespace engine
