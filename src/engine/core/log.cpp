#include "platform/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
// The kept lines are for tests and tools; a long session keeps only the most
// recent ones, so the log never grows without bound.
constexpr std::size_t kept_lines = 50000;

struct LogState {
  std::vector<std::string> lines;
  bool echo = true;
  int silenced = 0;
};
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

void log(std::string_view line) {
  auto& s = state();
  if (s.silenced > 0) return;
  if (s.lines.size() >= 2 * kept_lines) {
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(kept_lines));
  }
  s.lines.emplace_back(line);
  if (s.echo) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

const std::vector<std::string>& log_lines() { return state().lines; }
void clear_log() { state().lines.clear(); }
void set_log_echo(bool echo) { state().echo = echo; }

LogSilence::LogSilence() { ++state().silenced; }
LogSilence::~LogSilence() { --state().silenced; }

int log_count(std::string_view line) {
  const auto& lines = state().lines;
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace engine
