#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string output;  // standard output and standard error together
  bool timed_out = false;  // killed after the time limit
};

// Runs a program with arguments (no shell) and waits for it, killing it once
// `limit` has passed: a test of a program that must not hang cannot hang.
ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit = std::chrono::minutes(5));

// The game program built next to the tests.
std::string game_program();

}  // namespace testing_support
