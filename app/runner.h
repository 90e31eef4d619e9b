#pragma once

#include "app/command_line.h"

namespace app {

// Runs the game as the options say; returns the process exit code.
int run(const Options& options);

// The headless run: a fixed clock, no window, scripted input.
int run_headless(const Options& options);

}  // namespace app
