/*
 * Sets up one run of the game and turns its end into an exit code. A run starts the log, checks
 * the game's data, then goes to the window or to the headless loop. That loop reads the whole
 * script before it builds a world, opens the save before it loads a scene, then alternates script
 * lines and world steps until a stop condition holds. The steps that can fail with a code return 0
 * for success, and otherwise fill a message for the caller to print.
 */
#include "app/runner.h"

#include <cstdio>
#include <iostream>

#include "app/desktop.h"
#include "app/script.h"
#include "platform/frame_pace.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/prefs.h"
#include "platform/texts.h"
#include "platform/web.h"
#include "platform/world.h"
#include "scenes/game_data.h"
#include "scenes/level/level_data.h"
#include "scenes/scenes.h"

namespace app {

int open_saved_game(engine::World& world, std::string& message) {
  if (const std::string failure = world.prefs().open_failure(); !failure.empty()) {
    message = "the saved game cannot be opened: " + failure +
              ". Nothing was written: the game stops rather than start a new game over it.";
    return exit_data_unavailable;
  }
  return 0;
}

int check_saving(engine::World& world, std::string& message) {
  if (const std::string failure = world.prefs().save_failure(); !failure.empty()) {
    message = "the game cannot save to " + failure +
              ". It stopped rather than play on without saving; what it saved before is kept.";
    return exit_data_unavailable;
  }
  return 0;
}

int load_first_scene(engine::World& world, const Options& options, std::string& message) {
  const std::string scene = options.scene.empty() ? game::splash_scene_name : options.scene;
  // The name is checked first, so a wrong one gives the command-line code even when the save could
  // not be opened either.
  if (!world.has_scene(scene)) {
    message = "no scene named " + scene;
    return exit_bad_command_line;
  }
  // Before the first object: the first-run check would otherwise see an
  // empty store where the file may hold a long game.
  if (const int code = open_saved_game(world, message)) return code;
  world.load_scene(scene);
  return 0;
}

void step_frame(engine::World& world) {
  // Read once before the first step, so a pace changed during that step counts from the next
  // frame. At 2 the loop below adds one step; at 1 it adds none.
  const int steps = world.service<engine::FramePace>().steps_per_frame();
  world.step();
  // The later steps last as long as the first, on the real clock too.
  for (int i = 1; i < steps && !world.quit_requested(); ++i) world.step(world.delta_time());
}

bool read_script_lines(const Options& options, std::vector<ScriptLine>& lines) {
  if (options.script_path.empty()) return true;
  ParsedScript script = read_script(options.script_path);
  if (!script.error.empty()) {
    std::cerr << "cadre-clash: " << script.error << "\n";
    return false;
  }
  lines = std::move(script.lines);
  return true;
}

int run_headless(const Options& options) {
  std::vector<ScriptLine> lines;
  if (!read_script_lines(options, lines)) return exit_bad_command_line;
  // A player without lines counts as finished from the start; without this flag an unscripted run
  // would end at once.
  const bool scripted = !options.script_path.empty();

  engine::World world(options.settings);
  game::register_scenes(world);
  if (std::string message; int code = load_first_scene(world, options, message)) {
    std::cerr << "cadre-clash: " << message << "\n";
    return code;
  }

  ScriptPlayer player(std::move(lines));
  player.locate_button = game::locate_button;
  long frames = 0;
  int exit_code = 0;
  for (;;) {
    // Tested before the step, so a limit of 0 runs no frame. It counts drawn frames, not world
    // steps: at two steps a frame, 10 frames are up to 20 steps.
    if (options.frames && frames >= *options.frames) break;
    if (world.quit_requested()) break;
    // A frame limit takes the place of this test, so a script that ends early leaves the game
    // running up to the limit. With neither script nor limit, the run lasts until the world asks
    // to quit.
    if (scripted && !options.frames && player.finished() && world.input().idle()) break;
    // A failed line leaves the loop rather than the function, so the world is still shut down and
    // its saving checked.
    if (auto err = player.before_frame(world)) {
      std::cerr << "cadre-clash: " << *err << "\n";
      exit_code = exit_script_failed;
      break;
    }
    // Web requests, picture decodes and parses run on the real clock however fast
    // headless frames go: a frame with one in flight waits up to its own step
    // for it, so scripts see a loopback request or a decode take a frame or
    // two, as in the window.
    world.service<engine::Web>().wait_for_progress(options.settings.fixed_step);
    world.service<engine::Pictures>().wait_for_progress(options.settings.fixed_step);
    world.service<engine::JsonParser>().wait_for_progress(options.settings.fixed_step);
    step_frame(world);
    ++frames;
  }
  world.shutdown();
  // Asked after the shutdown, so a failure recorded there counts too. This code replaces that of a
  // failed script, whose message is already printed.
  if (std::string message; const int code = check_saving(world, message)) {
    std::cerr << "cadre-clash: " << message << "\n";
    return code;
  }
  return exit_code;
}

bool game_data_readable(const Options& options) {
  const std::vector<std::string> problems =
      game::unreadable_game_data(game::asset_dir_of(options.settings));
  if (problems.empty()) return true;
  std::string message = "cannot read the game's data:";
  // Gathers every problem into one message, so they can all be mended in one go.
  for (const std::string& problem : problems) message += "\n  " + problem;
  std::cerr << "cadre-clash: " << message << "\n";
  if (!options.settings.headless) show_error_window(message);
  return false;
}

void start_log(const Options& options) {
  std::string path = options.log_path;
  if (path.empty() && !options.settings.headless) {
    path = options.settings.resolved_data_dir() + "/log.txt";
  }
  // A headless run without a path and an explicit "-" both leave the log on standard output. A
  // file that cannot be opened is reported below, but does not stop the run.
  if (path.empty() || path == "-") return;
  if (const std::string error = engine::log_to_file(path); !error.empty()) {
    std::cerr << "cadre-clash: log lines stay on standard output: " << error << "\n";
  }
}

int run(const Options& given) {
  // Copied because the system language has to be filled in before the settings reach the world.
  Options options = given;
  options.settings.system_language = engine::system_language();
  start_log(options);
  if (!game_data_readable(options)) return exit_data_unavailable;
  if (!options.settings.headless) return run_desktop(options);
  return run_headless(options);
}

}  // namespace app
