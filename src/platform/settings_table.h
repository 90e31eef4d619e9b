#pragma once

#include <span>
#include <string_view>

namespace engine {

// One setting a player or tester may give (settings file or --set): its key,
// the value it has when not given, and what it changes.
struct SettingRow {
  std::string_view key;
  std::string_view fallback;
  std::string_view meaning;
};

// Every setting the program reads, in one list; --help prints it. A new
// setting is one more row here.
[[nodiscard]] std::span<const SettingRow> settings_table();

}  // namespace engine
