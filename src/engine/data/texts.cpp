/*
 * Chooses a language and looks up translations, with the English text itself as the key.
 * use_language fills one table shared by the whole process, and tr reads it, falling back to the
 * key. The table has no lock, so a language change must not overlap with lookups on another
 * thread.
 */
#include "platform/texts.h"

#include <array>
#include <cstdlib>
#include <map>

#include "platform/json.h"
#include "platform/log.h"

namespace engine {

namespace {

// The two arrays run in parallel, so a new language needs an entry at the same index in both.
// Index 0 is English, the fallback throughout.
constexpr std::array<std::string_view, 5> codes = {"en", "es", "fr", "de", "pt-BR"};
constexpr std::array<std::string_view, 5> names = {"English", "Español", "Français", "Deutsch",
                                                   "Português"};

struct Table {
  std::string language = "en";
  // std::less<> lets find take a string_view without building a string for each lookup.
  std::map<std::string, std::string, std::less<>> words;
};

Table& table() {
  static Table current;
  return current;
}

}  // namespace

std::span<const std::string_view> languages() { return codes; }

bool is_language(std::string_view code) {
  for (const std::string_view known : codes) {
    if (known == code) return true;
  }
  return false;
}

std::string_view language_name(std::string_view code) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) return names[i];
  }
  return names[0];
}

std::string locale_language(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::size_t end = locale.find_first_of("_.@");
  // "de_AT.UTF-8" is cut to "de"; with no separator, the whole text is kept.
  const std::string_view language = locale.substr(0, end);
  // The territory is already cut off, so "pt" could not match "pt-BR" in the list; pt_PT ends up
  // here too.
  if (language == "pt") return "pt-BR";
  for (const std::string_view known : codes) {
    if (known == language) return std::string(known);
  }
  return {};
}

// The first variable that is set and not empty decides, even when its language is unknown: "C" in
// lc_all gives English although lang says fr_FR.
std::string environment_language(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    const std::string found = locale_language(value);
    return found.empty() ? std::string(codes[0]) : found;
  }
  return std::string(codes[0]);
}

std::string system_language() {
  return environment_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"));
}

bool use_language(const std::string& asset_dir, std::string_view code) {
  Table& current = table();
  // The table is reset first, so each failure below leaves English in use, not the previous
  // language.
  current = Table{};
  if (!is_language(code)) {
    std::string line = "texts: no language ";
    line += log_text(code);
    line += "; the texts stay English";
    log(line);
    return false;
  }
  if (code == codes[0]) return true;
  const std::string path = asset_dir + "/lang/" + std::string(code) + ".json";
  const JsonParse parsed = Json::parse_file(path);
  if (!parsed.ok() || !parsed.value.is_object()) {
    std::string line = "texts: cannot read ";
    line += path;
    line += " (";
    line += parsed.ok() ? std::string("not an object") : parsed.error;
    line += "); the texts stay English";
    log(line);
    return false;
  }
  for (const auto& [english, translated] : parsed.value.members()) {
    // Empty translations are left out, so tr shows the English text instead of nothing.
    if (translated.is_string() && !translated.as_string().empty()) {
      current.words[english] = translated.as_string();
    }
  }
  current.language = std::string(code);
  return true;
}

const std::string& current_language() { return table().language; }

std::string tr(std::string_view english) {
  const Table& current = table();
  if (const auto found = current.words.find(english); found != current.words.end()) {
    return found->second;
  }
  return std::string(english);
}

std::string tr(std::string_view english_pattern, std::initializer_list<std::string_view> values) {
  return fill_places(tr(english_pattern), values);
}

// Works in one pass, so braces inside an inserted value are not filled again. "{1} of {0}" with
// the values 3 and 7 gives "7 of 3"; a place without a matching value, such as {5} here, stays as
// written.
std::string fill_places(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t at = 0;
  while (at < pattern.size()) {
    if (pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 2] == '}' &&
        pattern[at + 1] >= '0' && pattern[at + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[at + 1] - '0');
      if (index < values.size()) {
        out += *(values.begin() + index);
        at += 3;
        continue;
      }
    }
    out += pattern[at];
    ++at;
  }
  return out;
}

}  // namespace engine
