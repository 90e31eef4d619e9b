#pragma once

#include "app/command_line.h"

namespace app {

// The game in a real window: the mouse is the finger, the real clock clamped
// to 0.1 s a frame, v-sync on, paused while the window has no focus.
int run_desktop(const Options& options);

}  // namespace app
