#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's log: plain lines, no level and no prefix, on standard output
// or in a file (the window's log.txt).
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
// Whether lines are also echoed to standard output, or to the log file
// while one is open (on by default).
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

// A log file stops growing here, with one line saying so: a long session
// of battles cannot fill the player's disk.
inline constexpr std::uintmax_t log_file_limit = 8u * 1024u * 1024u;

// Sends the lines to the file at `path` instead of standard output, from
// now on. The file a previous run left there is kept as the one before
// (log.txt becomes log.1.txt, replacing the older one). An error text when
// the file cannot be opened; the lines then stay on standard output.
[[nodiscard]] std::string log_to_file(const std::string& path);
// Lines go to standard output again; the file, if any, is closed.
void log_to_standard_output();
// The name a log file's previous run is kept under: log.txt -> log.1.txt.
[[nodiscard]] std::string previous_log_path(const std::string& path);
// How many lines equal `line` since the last clear.
[[nodiscard]] int log_count(std::string_view line);

}  // namespace engine
