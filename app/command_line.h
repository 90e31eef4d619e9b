#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace app {

struct Options {
  engine::Settings settings;
  std::string scene;             // first scene; empty: the game's first scene
  std::optional<long> frames;    // stop after this many frames
  std::string script_path;       // script lines to play
  std::string screenshot_dir;    // where `screenshot NAME` writes (window only)
  std::string frame_stats_path;  // per-frame logic and draw times (window only)
  // Where log lines go: a file, "-" for standard output, or empty for the
  // default (log.txt in the data folder for the window, standard output
  // headless).
  std::string log_path;
  bool show_help = false;
  bool show_version = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line was understood
};

// Reads the command line. The settings file, when given, is read first and
// the other flags override it, whatever their order.
ParseResult parse_command_line(const std::vector<std::string>& args);

// Every flag parse_command_line understands, short forms included.
[[nodiscard]] std::vector<std::string> understood_flags();

// One line on how to ask for help, for a command line that was not understood.
[[nodiscard]] std::string usage_text();
// What --help prints: every flag in a line, every setting with its default.
[[nodiscard]] std::string help_text();

}  // namespace app
