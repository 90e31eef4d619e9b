#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;      // -1 when it did not exit normally
  std::string output;      // standard output and standard error together
  bool timed_out = false;  // killed after the time limit
};

// Runs a program with arguments (no shell) and waits for it, killing it once
// `limit` has passed: a test of a program that must not hang cannot hang.
ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit = std::chrono::minutes(5));

// The full path of a program found on PATH (as a shell would find it).
std::optional<std::string> find_on_path(const std::string& name);

// The game program built next to the tests.
std::string game_program();

// Runs the game's window with these arguments on the X server that xvfb-run
// starts (600 x 1000), with SDL's dummy sound, drawn by Mesa's software
// OpenGL ES; nothing when xvfb-run is not installed. Under
// AddressSanitizer the leak check is left to the other tests: the X client
// libraries SDL loads keep a few bytes past exit and are unloaded by then,
// so no suppression can name them. `game_env` ("NAME=value" each) is given
// to the game alone, not to the X server around it.
std::optional<ProcessResult> run_game_window(const std::vector<std::string>& game_args,
                                             const std::vector<std::string>& game_env = {});

}  // namespace testing_support
