#pragma once

#include <vector>

#include "app/command_line.h"
#include "app/script.h"

namespace engine {
class World;
}

namespace app {

// Runs the game as the options say; returns the process exit code.
int run(const Options& options);

// The headless run: a fixed clock, no window, scripted input.
int run_headless(const Options& options);

// The lines of --script, if one was given. False, with a message, when they
// cannot be read or understood; no frame should run then.
bool read_script_lines(const Options& options, std::vector<ScriptLine>& lines);

// Whether the game's data files can all be read; if not, says which cannot
// (on the error stream, and in a message box for the window).
bool game_data_readable(const Options& options);

// Loads the scene of --scene, or the game's first. False, with a message,
// when no scene has that name.
bool load_first_scene(engine::World& world, const Options& options);

}  // namespace app
