/*
 * Keeps recent log lines in memory and also writes each to a file or, with no file open, to
 * standard output. All functions share one state: a live LogSilence drops lines altogether, while
 * switching echo off stops only the writing. log_to_file switches the target and returns an error
 * text, empty on success; after a failure lines go to standard output.
 */
#include "platform/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
// The kept lines are for tests and tools; a long session keeps only the most
// recent ones, so the log never grows without bound.
constexpr std::size_t kept_lines = 50000;

struct LogState {
  std::vector<std::string> lines;
  bool echo = true;
  int silenced = 0;
  std::FILE* file = nullptr;
  std::uintmax_t file_bytes = 0;
  bool file_full = false;
  ~LogState() {
    if (file != nullptr) std::fclose(file);
  }
};
// Built at the first call, so code that logs while other statics are constructed finds it ready.
LogState& state() {
  static LogState s;
  return s;
}

void write_line(std::FILE* out, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  // Line by line: what a crash leaves in the file ends with its last line.
  std::fflush(out);
}

void write_to_file(LogState& s, std::string_view line) {
  if (s.file_full) return;
  // The 1 is the newline. The notice itself is written past the limit, once, and file_full then
  // keeps later lines out of the file, though not out of memory.
  if (s.file_bytes + line.size() + 1 > log_file_limit) {
    write_line(s.file, "log: the file reached its limit of " +
                           std::to_string(log_file_limit / (1024 * 1024)) +
                           " MiB; later lines are not written");
    s.file_full = true;
    return;
  }
  write_line(s.file, line);
  s.file_bytes += line.size() + 1;
}
}  // namespace

void log(std::string_view line) {
  auto& s = state();
  if (s.silenced > 0) return;
  // Trimmed in bulk: at 100000 lines the oldest 50000 go at once, so the cost of moving the rest
  // is not paid on each line.
  if (s.lines.size() >= 2 * kept_lines) {
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(kept_lines));
  }
  s.lines.emplace_back(line);
  if (!s.echo) return;
  if (s.file != nullptr) {
    write_to_file(s, line);
  } else {
    write_line(stdout, line);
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

// The extension is kept at the end: logs/game.log becomes logs/game.1.log.
std::string previous_log_path(const std::string& path) {
  std::filesystem::path p(path);
  std::filesystem::path previous = p.parent_path() / p.stem();
  previous += ".1";
  previous += p.extension();
  return previous.string();
}

std::string log_to_file(const std::string& path) {
  // Closes the current file first, since it may be the very file that is renamed below.
  log_to_standard_output();
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (error) return "cannot make the folder " + parent.string() + ": " + error.message();
  if (std::filesystem::is_regular_file(path, error)) {
    std::filesystem::rename(path, previous_log_path(path), error);
    if (error)
      return "cannot keep the previous log as " + previous_log_path(path) + ": " + error.message();
  }
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return "cannot write " + path + ": " + std::strerror(errno);
  auto& s = state();
  s.file = file;
  s.file_bytes = 0;
  s.file_full = false;
  return {};
}

void log_to_standard_output() {
  auto& s = state();
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
}

}  // namespace engine
