/*
 * Starts programs without a shell and collects their output through one pipe. `read_some` is the
 * single place that reads the pipe; `wait_for_output` and `finish` call it in a loop, and whatever
 * it reads gathers in `result_.output`. `finish` then reaps the child and fills in the exit code.
 * The helpers at the end build on this to find programs and to run the game inside a virtual X
 * server.
 */
#include "support/process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {
// This process's environment without the locale: a program a test starts
// shows its texts in English whatever the machine's locale, unless the test
// names one (through /usr/bin/env).
std::vector<char*> environment_without_locale() {
  // The pointers are borrowed from `environ`, not copied, so the list is good only while the
  // environment stays unchanged.
  std::vector<char*> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The `=` is part of each match, so a longer name such as `LANGUAGE=` is kept.
    const bool locale = text.starts_with("LC_ALL=") || text.starts_with("LC_MESSAGES=") ||
                        text.starts_with("LANG=");
    if (!locale) kept.push_back(*entry);
  }
  kept.push_back(nullptr);
  return kept;
}
}  // namespace

// If the pipe or the spawn fails, `pid_` and `out_` stay -1, and `finish` then returns at once
// with exit code -1 and no output.
RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args) {
  // Both ends close on exec: the child gets the write end only as its
  // standard output and error. A plain pipe would leave the write end open
  // in every descendant too, so an X server that xvfb-run left behind kept
  // the output open and the test waited for its time limit.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // `dup2` copies don't inherit close-on-exec, so descriptors 1 and 2 survive the exec while the
  // pipe's own two ends don't.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::vector<char*> env = environment_without_locale();
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  // The parent's write end has to go too: while it is open, reading would never come to the end of
  // the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  out_ = fds[0];
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool RunningProgram::read_some(std::chrono::steady_clock::time_point give_up, bool& timed_out) {
  if (out_ < 0) return false;
  for (;;) {
    // Worked out again on each pass, so a signal that interrupts `poll` doesn't extend the limit.
    // The cast drops fractions: 0.4 ms left counts as 0, which is a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    pollfd watch{out_, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&watch, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timed_out = true;
      return false;
    }
    std::array<char, 4096> buffer{};
    const ssize_t n = ::read(out_, buffer.data(), buffer.size());
    // End of output or a read error. With `out_` at -1 later calls return false straight away,
    // without setting `timed_out`.
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      return false;
    }
    result_.output.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
}

bool RunningProgram::wait_for_output(const std::string& text, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  // Searches all output so far, so a text that came earlier, or was split over two reads, is
  // found. The time-out flag is local: a wait that fails here doesn't mark the final result as
  // timed out.
  while (result_.output.find(text) == std::string::npos) {
    if (!read_some(give_up, timed_out)) return false;
  }
  return true;
}

ProcessResult RunningProgram::finish(std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (read_some(give_up, result_.timed_out)) {
  }
  if (pid_ > 0) {
    // A killed program didn't exit normally, so `exit_code` keeps its -1.
    if (result_.timed_out) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (WIFEXITED(status)) result_.exit_code = WEXITSTATUS(status);
  }
  return result_;
}

ProcessResult run_program(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds limit) {
  return RunningProgram(program, args).finish(limit);
}

std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to two standard folders; empty entries are skipped below.
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

std::string game_program() { return std::string(CADRE_BINARY_DIR) + "/bin/cadre-clash"; }

std::optional<ProcessResult> run_game_window(const std::vector<std::string>& game_args,
                                             const std::vector<std::string>& game_env,
                                             const std::string& program) {
  const std::optional<std::string> xvfb = find_on_path("xvfb-run");
  if (!xvfb) return std::nullopt;
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The outer `env` sets up the variables for xvfb-run and all it starts. `detect_leaks=0` is
  // added after the caller's own options, so `halt_on_error=1` becomes
  // `halt_on_error=1:detect_leaks=0`. `-a` lets xvfb-run pick a free display number, so runs side
  // by side don't clash.
  std::vector<std::string> args = {"-u",
                                   "SDL_VIDEODRIVER",
                                   "SDL_AUDIODRIVER=dummy",
                                   "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") +
                                       (asan != nullptr ? ":" : "") + "detect_leaks=0",
                                   *xvfb,
                                   "-a",
                                   "-s",
                                   "-screen 0 600x1000x24"};
  // A second `env`, placed after xvfb-run's own options, is part of the command it runs.
  if (!game_env.empty()) {
    args.push_back("/usr/bin/env");
    args.insert(args.end(), game_env.begin(), game_env.end());
  }
  args.push_back(program);
  // Looks for `--log` as a whole argument.
  if (std::find(game_args.begin(), game_args.end(), "--log") == game_args.end()) {
    args.insert(args.end(), {"--log", "-"});
  }
  args.insert(args.end(), game_args.begin(), game_args.end());
  return run_program("/usr/bin/env", args);
}

}  // namespace testing_support
