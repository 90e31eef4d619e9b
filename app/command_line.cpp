#include "app/command_line.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/numbers.h"
#include "platform/settings_table.h"

namespace app {

namespace {

// What the flags fill in while the command line is read.
struct Reading {
  Options& options;
  bool fixed_step_given = false;
};

// A flag's effect: "" when its value was taken, else why not.
using FlagHandler = std::string (*)(Reading& reading, const std::string& value);

// The two settings the program also keeps as fields of their own: the seed
// and the data folder follow a settings file or --set that gives them. A
// seed that does not read is refused with every other setting of its kind.
void keep_field(engine::Settings& settings, const std::string& key) {
  const std::string value = settings.get(key);
  if (value.empty()) return;
  if (key == "seed") {
    if (std::uint64_t seed = 0; read_number(value, seed)) settings.seed = seed;
  }
  if (key == "data_dir") settings.data_dir = value;
}

std::string read_settings_file(Reading& r, const std::string& path) {
  engine::Settings& settings = r.options.settings;
  if (auto err = settings.read_file(path)) return *err;
  keep_field(settings, "seed");
  keep_field(settings, "data_dir");
  return {};
}

std::string read_frames(Reading& r, const std::string& v) {
  long frames = 0;
  if (!read_number(v, frames) || frames < 0) {
    return "--frames takes a whole number of frames, not " + v;
  }
  r.options.frames = frames;
  return {};
}

std::string read_seed(Reading& r, const std::string& v) {
  if (!read_number(v, r.options.settings.seed)) return "--seed takes a whole number, not " + v;
  return {};
}

std::string read_fixed_step(Reading& r, const std::string& v) {
  float step = 0.0f;
  if (!read_number(v, step) || !(step > 0.0f) || step > 1.0f) {
    return "--fixed-step takes seconds above 0 and at most 1, not " + v;
  }
  r.options.settings.fixed_step = step;
  r.fixed_step_given = true;
  return {};
}

std::string read_setting(Reading& r, const std::string& v) {
  const auto eq = v.find('=');
  if (eq == std::string::npos || eq == 0) return "--set takes KEY=VALUE, not " + v;
  const std::string key = v.substr(0, eq);
  r.options.settings.set(key, v.substr(eq + 1));
  keep_field(r.options.settings, key);
  return {};
}

// A handler that keeps the value in a field of the options.
template <std::string Options::*field>
std::string keep(Reading& r, const std::string& v) {
  r.options.*field = v;
  return {};
}

// Every flag the program understands: the parser reads them from this table
// and --help lists them from it.
struct FlagRow {
  std::string_view name;
  std::string_view alias;     // a short form, or empty
  std::string_view argument;  // the value's name as --help shows it; empty: no value
  std::string_view meaning;
  FlagHandler handler;
  // Read before every other flag, which then override what it set.
  bool read_first = false;
};

const FlagRow flag_rows[] = {
    {"--headless", "", "", "run without a window, on a fixed clock",
     [](Reading& r, const std::string&) {
       r.options.settings.headless = true;
       return std::string();
     }},
    {"--data-dir", "", "DIR", "the player's data folder (setting data_dir)",
     [](Reading& r, const std::string& v) {
       r.options.settings.data_dir = v;
       return std::string();
     }},
    {"--asset-dir", "", "DIR", "the game's data files (setting asset_dir)",
     [](Reading& r, const std::string& v) {
       r.options.settings.set("asset_dir", v);
       return std::string();
     }},
    {"--scene", "", "NAME", "open the scene NAME first (e.g. levels)", keep<&Options::scene>},
    {"--frames", "", "N", "stop after N frames", read_frames},
    {"--seed", "", "N", "the random seed (setting seed)", read_seed},
    {"--fixed-step", "", "S", "step a fixed clock of S seconds a frame (headless: 1/60)",
     read_fixed_step},
    {"--settings", "", "FILE", "read settings from FILE: key = value lines, # comments",
     read_settings_file, true},
    {"--set", "", "KEY=VALUE", "one setting, over the settings file", read_setting},
    {"--script", "", "FILE", "play the input lines of FILE", keep<&Options::script_path>},
    {"--screenshot-dir", "", "DIR", "where screenshot lines write (window only)",
     keep<&Options::screenshot_dir>},
    {"--frame-stats", "", "FILE", "each frame's times as CSV (window only)",
     keep<&Options::frame_stats_path>},
    {"--log", "", "FILE|-",
     "log lines to FILE, or - for standard output (window: log.txt in the data folder)",
     keep<&Options::log_path>},
    {"--help", "-h", "", "this text (also -h)",
     [](Reading& r, const std::string&) {
       r.options.show_help = true;
       return std::string();
     }},
    {"--version", "", "", "the program's version",
     [](Reading& r, const std::string&) {
       r.options.show_version = true;
       return std::string();
     }},
};

const FlagRow* find_flag(const std::string& flag) {
  for (const FlagRow& row : flag_rows) {
    if (flag == row.name || (!row.alias.empty() && flag == row.alias)) return &row;
  }
  return nullptr;
}

// One row of two columns, the second starting at the same place in every
// row; a first column too long for it puts the second on the next line.
void write_row(std::ostringstream& out, std::size_t width, const std::string& left,
               std::string_view right) {
  out << "  " << left;
  if (left.size() + 2 <= width) {
    out << std::string(width - left.size(), ' ');
  } else {
    out << "\n" << std::string(width + 2, ' ');
  }
  out << right << "\n";
}

// One walk over the arguments, applying the rows that `first` selects; the
// other flags are only checked and their values stepped over.
std::string read_flags(const std::vector<std::string>& args, Reading& reading, bool first) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    const FlagRow* row = find_flag(flag);
    if (row == nullptr) return "unknown flag " + flag;
    std::string value;
    if (!row->argument.empty()) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        return flag + " needs a value";
      }
      value = args[++i];
    }
    if (row->read_first != first) continue;
    if (std::string error = row->handler(reading, value); !error.empty()) return error;
  }
  return {};
}

}  // namespace

std::vector<std::string> understood_flags() {
  std::vector<std::string> names;
  for (const FlagRow& row : flag_rows) {
    names.emplace_back(row.name);
    if (!row.alias.empty()) names.emplace_back(row.alias);
  }
  return names;
}

std::string usage_text() {
  return "usage: cadre-clash [FLAG...]; cadre-clash --help lists the flags and settings\n";
}

std::string help_text() {
  std::ostringstream out;
  out << "usage: cadre-clash [FLAG...]\n"
         "Cadre Clash: buy units, merge equal ones on the board, press fight.\n\n"
         "Flags:\n";
  for (const FlagRow& row : flag_rows) {
    std::string left(row.name);
    if (!row.argument.empty()) {
      left += ' ';
      left += row.argument;
    }
    write_row(out, 22, left, row.meaning);
  }
  out << "\nSettings (--settings FILE or --set KEY=VALUE), each with its default:\n";
  for (const engine::SettingRow& row : engine::settings_table()) {
    write_row(out, 40, std::string(row.key) + " = " + std::string(row.fallback), row.meaning);
  }
  return out.str();
}

ParseResult parse_command_line(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  o.settings.headless = false;
  Reading reading{o};

  // The settings file first, so that every other flag overrides it.
  result.error = read_flags(args, reading, true);
  if (result.error.empty()) result.error = read_flags(args, reading, false);
  if (!result.error.empty()) return result;

  // The desktop runs on the real clock unless a step is asked for (a scripted
  // window run that must land on the same frames every time); headless runs
  // always step a fixed clock.
  o.settings.real_clock = !o.settings.headless && !reading.fixed_step_given;
  // The developer keys are the game's own debugging tools: a player in the
  // window does not get them unless asked for.
  if (o.settings.get("dev_keys").empty())
    o.settings.set("dev_keys", o.settings.headless ? "1" : "0");
  // The first-run guide is for a player in the window; a headless run is a
  // script, a tool or a test, which plays the bare game unless asked.
  if (o.settings.get("guide").empty()) o.settings.set("guide", o.settings.headless ? "0" : "1");
  // Every given setting reads as its kind, from the file and --set alike:
  // a value the game would quietly read as its default is refused here.
  if (auto err = engine::check_settings(o.settings)) result.error = *err;
  return result;
}

}  // namespace app
