#include "app/command_line.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "app/numbers.h"
#include "platform/settings_table.h"

namespace app {

namespace {

struct FlagRow {
  std::string_view flag;  // with its value's name, as --help shows it
  std::string_view meaning;
};

// Every flag the program understands, as --help lists them.
constexpr FlagRow flags[] = {
    {"--headless", "run without a window, on a fixed clock"},
    {"--data-dir DIR", "the player's data folder (setting data_dir)"},
    {"--asset-dir DIR", "the game's data files (setting asset_dir)"},
    {"--scene NAME", "open the scene NAME first (e.g. levels)"},
    {"--frames N", "stop after N frames"},
    {"--seed N", "the random seed (setting seed)"},
    {"--fixed-step S", "step a fixed clock of S seconds a frame (headless: 1/60)"},
    {"--settings FILE", "read settings from FILE: key = value lines, # comments"},
    {"--set KEY=VALUE", "one setting, over the settings file"},
    {"--script FILE", "play the input lines of FILE"},
    {"--screenshot-dir DIR", "where screenshot lines write (window only)"},
    {"--frame-stats FILE", "each frame's times as CSV (window only)"},
    {"--help", "this text (also -h)"},
    {"--version", "the program's version"},
};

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

}  // namespace

std::string usage_text() {
  return "usage: cadre-clash [FLAG...]; cadre-clash --help lists the flags and settings\n";
}

std::string help_text() {
  std::ostringstream out;
  out << "usage: cadre-clash [FLAG...]\n"
         "Cadre Clash: buy units, merge equal ones on the board, press fight.\n\n"
         "Flags:\n";
  for (const FlagRow& row : flags) write_row(out, 22, std::string(row.flag), row.meaning);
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
  bool fixed_step_given = false;

  // The settings file first, so that every other flag overrides it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--settings") {
      if (i + 1 >= args.size()) {
        result.error = "--settings needs a file";
        return result;
      }
      if (auto err = o.settings.read_file(args[i + 1])) {
        result.error = *err;
        return result;
      }
      if (auto seed = o.settings.get("seed"); !seed.empty()) {
        if (!read_number(seed, o.settings.seed)) {
          result.error = "setting seed is not a whole number: " + seed;
          return result;
        }
      }
      if (auto dir = o.settings.get("data_dir"); !dir.empty()) o.settings.data_dir = dir;
    }
  }

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        result.error = flag + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (flag == "--headless") {
      o.settings.headless = true;
    } else if (flag == "--help" || flag == "-h") {
      o.show_help = true;
    } else if (flag == "--version") {
      o.show_version = true;
    } else if (flag == "--settings") {
      if (!value(v)) return result;  // already read above
    } else if (flag == "--data-dir") {
      if (!value(o.settings.data_dir)) return result;
    } else if (flag == "--asset-dir") {
      if (!value(v)) return result;
      o.settings.set("asset_dir", v);
    } else if (flag == "--scene") {
      if (!value(o.scene)) return result;
    } else if (flag == "--script") {
      if (!value(o.script_path)) return result;
    } else if (flag == "--screenshot-dir") {
      if (!value(o.screenshot_dir)) return result;
    } else if (flag == "--frame-stats") {
      if (!value(o.frame_stats_path)) return result;
    } else if (flag == "--frames") {
      if (!value(v)) return result;
      long frames = 0;
      if (!read_number(v, frames) || frames < 0) {
        result.error = "--frames takes a whole number of frames, not " + v;
        return result;
      }
      o.frames = frames;
    } else if (flag == "--seed") {
      if (!value(v)) return result;
      if (!read_number(v, o.settings.seed)) {
        result.error = "--seed takes a whole number, not " + v;
        return result;
      }
    } else if (flag == "--fixed-step") {
      if (!value(v)) return result;
      float step = 0.0f;
      if (!read_number(v, step) || !(step > 0.0f) || step > 1.0f) {
        result.error = "--fixed-step takes seconds above 0 and at most 1, not " + v;
        return result;
      }
      o.settings.fixed_step = step;
      fixed_step_given = true;
    } else if (flag == "--set") {
      if (!value(v)) return result;
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        result.error = "--set takes KEY=VALUE, not " + v;
        return result;
      }
      o.settings.set(v.substr(0, eq), v.substr(eq + 1));
    } else {
      result.error = "unknown flag " + flag;
      return result;
    }
  }
  // The desktop runs on the real clock unless a step is asked for (a scripted
  // window run that must land on the same frames every time); headless runs
  // always step a fixed clock.
  o.settings.real_clock = !o.settings.headless && !fixed_step_given;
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
