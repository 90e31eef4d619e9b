#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// --frame-stats keeps its columns in place, the process's private memory
// last: resident, never zero where /proc tells it, and far below what the
// machine holds.
TEST(FrameStats, EveryFrameEndsWithTheProcessPrivateMemory) {
  testing_support::TempDir dir;
  const fs::path stats = dir.path() / "frames.csv";
  const auto run = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "data").string(), "--scene", "levels", "--fixed-step",
       "0.0166667", "--frames", "5", "--frame-stats", stats.string()});
  if (!run) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  ASSERT_EQ(run->exit_code, 0) << run->output;

  std::ifstream in(stats);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line,
            "frame,logic_ms,build_ms,draw_ms,present_ms,draw_calls,scene,shown_at_ms,private_mb");
  int rows = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = fields_of(line);
    ASSERT_EQ(fields.size(), 9u) << line;
    EXPECT_EQ(fields[0], std::to_string(rows));
    const double private_mb = std::stod(fields[8]);
    // The driver and the game's own heaps alone take several megabytes.
    EXPECT_GT(private_mb, 4.0) << line;
    EXPECT_LT(private_mb, 2048.0) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 5);
}

}  // namespace
