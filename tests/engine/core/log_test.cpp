/*
 * Checks how the engine log escapes control characters, writes to a file in place of standard
 * output, and behaves when that file is full or cannot be opened. Where lines go is state shared
 * by the whole process, so a test that has opened a file calls log_to_standard_output before it
 * ends.
 */
#include "platform/log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace {

using testing_support::read_all;

TEST(Log, RemoteTextCannotSplitOrForgeALine) {
  struct Row {
    std::string remote;
    std::string logged;
  };
  // The zero-byte row passes its length, 7, because a string built from the bare literal would
  // stop at "nul".
  const Row rows[] = {
      {"com.example.game", "com.example.game"},
      {"id\nSuccess", "id\\nSuccess"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2Jred\x7f", "\\x1b[2Jred\\x7f"},
      // The backslash itself is escaped, so an escape in the log is never ambiguous.
      {"C:\\n", "C:\\\\n"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(engine::log_text(row.remote), row.logged) << row.logged;
  }
}

// The window's log file: each run's lines in it, the run before kept beside
// it, standard output left alone meanwhile.
TEST(LogFile, HoldsThisRunsLinesAndKeepsThePreviousRun) {
  testing_support::TempDir dir;
  const std::filesystem::path path = dir.path() / "data" / "log.txt";
  EXPECT_EQ(engine::previous_log_path(path.string()), (dir.path() / "data" / "log.1.txt").string());
  for (const char* run : {"first run", "second run", "third run"}) {
    ASSERT_EQ(engine::log_to_file(path.string()), "");
    // Capture starts after the file is opened and ends before the switch back, so it covers just
    // the two lines logged in between.
    testing::internal::CaptureStdout();
    engine::log(run);
    engine::log("finish");
    const std::string printed = testing::internal::GetCapturedStdout();
    engine::log_to_standard_output();
    EXPECT_EQ(printed, "");
    EXPECT_EQ(read_all(path), std::string(run) + "\nfinish\n");
  }
  // One earlier run is kept: the third opening replaces the first run's copy with the second's.
  EXPECT_EQ(read_all(dir.path() / "data" / "log.1.txt"), "second run\nfinish\n");
  testing::internal::CaptureStdout();
  engine::log("back on the terminal");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "back on the terminal\n");
}

TEST(LogFile, StopsAtItsLimitWithOneLineSayingSo) {
  testing_support::TempDir dir;
  const std::filesystem::path path = dir.path() / "log.txt";
  ASSERT_EQ(engine::log_to_file(path.string()), "");
  const std::string line(64 * 1024 - 1, 'x');
  // A line and its newline fill 65536 bytes, so a limit of 8 MiB holds 128 of them; ten more must
  // overflow it.
  const auto lines = static_cast<int>(engine::log_file_limit / (line.size() + 1));
  engine::clear_log();
  for (int i = 0; i < lines + 10; ++i) engine::log(line);
  engine::log_to_standard_output();
  // The game still sees every line.
  EXPECT_EQ(engine::log_count(line), lines + 10);
  engine::clear_log();
  const std::string text = read_all(path);
  EXPECT_LE(text.size(), engine::log_file_limit + 200);
  const std::string last =
      "log: the file reached its limit of 8 MiB; later lines are not written\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last);
  // The first match is also the ending, so the notice was written once.
  EXPECT_EQ(text.find("log: the file"), text.size() - last.size());
}

TEST(LogFile, AFileThatCannotBeWrittenLeavesTheLinesOnStandardOutput) {
  testing_support::TempDir dir;
  const std::filesystem::path blocker = dir.path() / "not-a-folder";
  // The temporary stream closes at the end of this statement, leaving a plain file where the log
  // would need a folder.
  std::ofstream(blocker) << "a file";
  EXPECT_NE(engine::log_to_file((blocker / "log.txt").string()), "");
  testing::internal::CaptureStdout();
  engine::log("still printed");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still printed\n");
}

}  // namespace
