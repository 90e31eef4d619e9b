#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/script.h"

namespace engine {
class World;
}

namespace app {

// Runs the game as the options say; returns the process exit code.
int run(const Options& options);

// Sends the log where --log says: by default the window writes log.txt in
// the data folder (the previous run's kept as log.1.txt) and leaves the
// terminal to failures, while a headless run prints every line, as tests
// and tools read them.
void start_log(const Options& options);

// The headless run: a fixed clock, no window, scripted input.
int run_headless(const Options& options);

// The lines of --script, if one was given. False, with a message, when they
// cannot be read or understood; no frame should run then.
bool read_script_lines(const Options& options, std::vector<ScriptLine>& lines);

// One drawn frame: as many steps of the world as its pace asks for (two
// during a battle at x2, else one).
void step_frame(engine::World& world);

// Whether the game's data files can all be read; if not, says which cannot
// (on the error stream, and in a message box for the window).
bool game_data_readable(const Options& options);

// Opens the player's saved game: 0, or exit_data_unavailable with a
// message naming the file and the reason.
int open_saved_game(engine::World& world, std::string& message);

// After the last frame: exit_data_unavailable with a message naming the
// file and the reason when the store gave up saving during play (which ends
// the run), else 0.
int check_saving(engine::World& world, std::string& message);

// Loads the scene of --scene, or the game's first, once the player's saved
// game is open. Returns 0, or an exit code with a message: 2 when no scene
// has that name, exit_data_unavailable when the saved game cannot be
// opened (locked by another copy or program, unreadable, a read-only
// folder; the message names the file and the reason, and nothing is written).
int load_first_scene(engine::World& world, const Options& options, std::string& message);

}  // namespace app
