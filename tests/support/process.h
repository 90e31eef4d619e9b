#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a program with arguments (no shell) and waits for it.
ProcessResult run_program(const std::string& program, const std::vector<std::string>& args);

// The full path of a program found on PATH (as a shell would find it).
std::optional<std::string> find_on_path(const std::string& name);

// The game program built next to the tests.
std::string game_program();

}  // namespace testing_support
