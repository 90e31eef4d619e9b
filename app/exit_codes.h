#pragma once

namespace app {

// What the program's exit code tells the script, test or tool that ran it.
enum ExitCode : int {
  exit_ok = 0,
  // A flag, a setting, the script file or the scene name was not understood;
  // no frame ran.
  exit_bad_command_line = 2,
  // A script line could not be played (a button not on screen, a screenshot
  // that could not be written).
  exit_script_failed = 3,
  // The window, its OpenGL ES 3 context or the renderer could not be opened.
  exit_no_window = 4,
  // The run itself went well but its frame times could not be written.
  exit_frame_stats_unwritten = 5,
  // The saved game cannot be opened, or the game's data cannot be read:
  // the game stops rather than start a new game over a player's save. Also
  // when the save can no longer be written during play: the game stops
  // rather than play on and lose what the player does.
  exit_data_unavailable = 6,
};

}  // namespace app
