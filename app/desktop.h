#pragma once

#include <string>

#include "app/command_line.h"

namespace app {

// The game in a real window: the mouse is the finger, the real clock clamped
// to 0.1 s a frame, v-sync on, paused while the window has no focus.
int run_desktop(const Options& options);

// A message box for a fault that stops the game; the game does not wait for
// the player to close it. A desktop without one shows nothing.
void show_error_window(const std::string& message);

}  // namespace app
