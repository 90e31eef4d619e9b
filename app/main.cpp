/*
 * Turns the command line into options and hands them to the runner, whose result becomes the
 * process exit code; a parse error, then help, then version each end the program before the game
 * starts.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/runner.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const app::ParseResult parsed = app::parse_command_line(args);
  if (!parsed.error.empty()) {
    std::cerr << "cadre-clash: " << parsed.error << "\n" << app::usage_text();
    return app::exit_bad_command_line;
  }
  if (parsed.options.show_help) {
    std::cout << app::help_text();
    return app::exit_ok;
  }
  if (parsed.options.show_version) {
    std::cout << "cadre-clash " << CADRE_VERSION << "\n";
    return app::exit_ok;
  }
  return app::run(parsed.options);
}
