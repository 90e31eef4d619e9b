#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace engine {

// What a setting's value must read as. A value given that does not is
// refused before the game starts, rather than quietly read as the default.
enum class SettingKind {
  Text,             // anything
  Address,          // a web address; empty means none
  Flag,             // true, 1, yes, on or false, 0, no, off
  Whole,            // a whole number
  PositiveWhole,    // a whole number above 0
  Number,           // a finite decimal number
  Seconds,          // a finite number of seconds, 0 or more
  PositiveSeconds,  // seconds above 0 (a time-out of 0 would be none at all)
  Fill,             // always, never or a chance from 0 to 1
  Language,         // a language of the interface: en, es, fr, de or pt-BR
};

// One setting a player or tester may give (settings file or --set): its key,
// the value it has when not given, what it changes and what its value reads
// as.
struct SettingRow {
  std::string_view key;
  std::string_view fallback;
  std::string_view meaning;
  SettingKind kind = SettingKind::Text;
};

// Every setting the program reads, in one list; --help prints it. A new
// setting is one more row here.
[[nodiscard]] std::span<const SettingRow> settings_table();

// The first given setting whose value does not read as its kind, as a
// message naming the key, what it takes and the value; nothing when every
// given value reads.
[[nodiscard]] std::optional<std::string> check_settings(const Settings& settings);

}  // namespace engine
