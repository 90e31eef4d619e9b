#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

const char* const kWriter = CADRE_BINARY_DIR "/tests/prefs_writer";

struct Writer {
  pid_t pid = -1;
  int out = -1;  // its standard output
};

Writer start_writer(const std::string& data_dir) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execl(kWriter, kWriter, data_dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  return {pid, pipe_ends[0]};
}

// Reads the writer's output until its "ready" line (its first frame is
// committed) or until the time-out.
bool wait_until_ready(int out, std::chrono::milliseconds limit) {
  std::string seen;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    pollfd watch{out, POLLIN, 0};
    if (poll(&watch, 1, 100) <= 0) continue;
    char chunk[256];
    const ssize_t got = read(out, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen.append(chunk, static_cast<std::size_t>(got));
    if (seen.find("ready\n") != std::string::npos) return true;
  }
  return false;
}

// A writer saves a 30-key board every frame and checkpoints every few frames;
// killed at many different moments (within commits, between them, within
// checkpoints) it always leaves the board of one whole frame, and a later
// frame than the run before it. Commits do not wait for the disk, but a
// killed process loses nothing the system already holds: only a power cut
// could take the last frames.
TEST(PrefsDurability, KilledWriterAlwaysLeavesOneWholeFrame) {
  ASSERT_TRUE(fs::exists(kWriter)) << kWriter;
  testing_support::TempDir dir;
  std::vector<int> delays_ms;
  for (int i = 0; i < 25; ++i) delays_ms.push_back(i * 6);
  std::shuffle(delays_ms.begin(), delays_ms.end(), std::mt19937(20240611));

  engine::set_log_echo(false);
  int previous = 0;
  for (const int delay : delays_ms) {
    SCOPED_TRACE("killed " + std::to_string(delay) + " ms after its first frame");
    const Writer writer = start_writer(dir.str());
    ASSERT_GT(writer.pid, 0);
    const bool ready = wait_until_ready(writer.out, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(writer.pid, SIGKILL);
    int status = 0;
    waitpid(writer.pid, &status, 0);
    close(writer.out);
    ASSERT_TRUE(ready);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended itself";

    engine::clear_log();
    engine::World world(testing_support::headless_settings(dir.str()));
    engine::Preferences& prefs = world.prefs();
    const int frame = prefs.get_int("monster_type0");
    EXPECT_GT(frame, previous);
    for (int cell = 0; cell < 15; ++cell) {
      EXPECT_EQ(prefs.get_int("monster_type" + std::to_string(cell)), frame) << cell;
      EXPECT_EQ(prefs.get_int("warrior_type" + std::to_string(cell)), frame) << cell;
    }
    EXPECT_EQ(prefs.get_string("board_frame"), std::to_string(frame));
    EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
    previous = frame;
  }
  engine::set_log_echo(true);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A first start cut short at any moment while it makes the store (and saves
// its first frame and quits) leaves no store or a whole one: the next start
// finds no damage, no leftover files, and either nothing or the whole frame.
// The writer is cut before each call of SQLite's file layer in turn, until
// it runs to its end.
TEST(PrefsDurability, FirstStartKilledAnywhereLeavesNoStoreOrAWholeOne) {
  ASSERT_TRUE(fs::exists(kWriter)) << kWriter;
  engine::set_log_echo(false);
  bool ran_to_its_end = false;
  for (int call = 1; !ran_to_its_end && call < 2000; ++call) {
    SCOPED_TRACE("killed before call " + std::to_string(call));
    testing_support::TempDir dir;
    const testing_support::ProcessResult run =
        testing_support::run_program(kWriter, {dir.str(), "1", std::to_string(call)});
    ASSERT_FALSE(run.timed_out);
    ran_to_its_end = run.exit_code == 0;
    if (!ran_to_its_end) {
      ASSERT_EQ(run.exit_code, -1) << run.output;
    }

    engine::clear_log();
    {
      engine::World world(testing_support::headless_settings(dir.str()));
      engine::Preferences& prefs = world.prefs();
      ASSERT_EQ(prefs.open_failure(), "");
      const int frame = prefs.get_int("monster_type0");
      EXPECT_TRUE(frame == 0 || frame == 1) << frame;
      for (int cell = 0; cell < 15; ++cell) {
        EXPECT_EQ(prefs.get_int("warrior_type" + std::to_string(cell)), frame) << cell;
      }
      EXPECT_EQ(prefs.get_string("board_frame"), frame == 0 ? "" : "1");
      EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
    }
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"prefs.db", "prefs.lock"}));
  }
  EXPECT_TRUE(ran_to_its_end);
  engine::set_log_echo(true);
}

}  // namespace
