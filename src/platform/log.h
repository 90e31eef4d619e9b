#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's log: plain lines on standard output, no level and no prefix.
void log(std::string_view line);

// The lines written since the last clear (the most recent 50,000 to 100,000
// of them in a long run), for tests and tools.
[[nodiscard]] const std::vector<std::string>& log_lines();
void clear_log();
// Whether lines are also echoed to standard output (on by default).
void set_log_echo(bool echo);
// How many lines equal `line` since the last clear.
[[nodiscard]] int log_count(std::string_view line);

}  // namespace engine
