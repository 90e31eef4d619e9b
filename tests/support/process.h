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

// A program started with arguments (no shell) whose output is read as it
// comes, so a test can act when the program says something rather than
// after a while. Killed if still running when the object goes.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::vector<std::string>& args);
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();

  // Reads output until it holds `text`; false when the program ended first
  // or `limit` (a hang guard) passed.
  bool wait_for_output(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::minutes(5));
  // Waits for the program to end, killing it once `limit` has passed.
  ProcessResult finish(std::chrono::milliseconds limit = std::chrono::minutes(5));

 private:
  // Reads what arrives before `give_up`; false at the end of the output or
  // once `give_up` has passed (then `timed_out` is set).
  bool read_some(std::chrono::steady_clock::time_point give_up, bool& timed_out);

  int pid_ = -1;
  int out_ = -1;
  ProcessResult result_;
};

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
// to the game alone, not to the X server around it. The game's log lines
// come in the output unless `game_args` name a --log of their own.
// `program` is the game built next to the tests unless a copy is given.
std::optional<ProcessResult> run_game_window(const std::vector<std::string>& game_args,
                                             const std::vector<std::string>& game_env = {},
                                             const std::string& program = game_program());

}  // namespace testing_support
