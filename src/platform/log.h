#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's log: plain lines on standard output, no level and no prefix.
void log(std::string_view line);

// Text that came from outside the game (a server's values, names and
// addresses), made safe to put inside a log line: control characters and the
// backslash are written as escapes (a line feed as \n, the escape character
// as \x1b, a backslash as \\), so a remote value can neither split a line
// nor forge one, nor drive the terminal.
[[nodiscard]] std::string log_text(std::string_view remote);

// The lines written since the last clear (the most recent 50,000 to 100,000
// of them in a long run), for tests and tools.
[[nodiscard]] const std::vector<std::string>& log_lines();
void clear_log();
// Whether lines are also echoed to standard output (on by default).
void set_log_echo(bool echo);
// While one is held, lines are dropped: a world the game runs out of sight
// (a battle forecast) keeps its chatter out of the player's log.
class LogSilence {
 public:
  LogSilence();
  LogSilence(const LogSilence&) = delete;
  LogSilence& operator=(const LogSilence&) = delete;
  ~LogSilence();
};
// How many lines equal `line` since the last clear.
[[nodiscard]] int log_count(std::string_view line);

}  // namespace engine
