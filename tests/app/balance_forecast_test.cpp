/*
 * Runs the balance tool in its forecast mode on two levels and checks what it prints and what it
 * writes. The test seeds a page with an old forecast, lets the tool rewrite it, then adds up the
 * board counts from the printed level lines and looks for that same sum in the printed summary and
 * in the page.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::read_all;

// Two levels with one random board each: the tool's lines and page have their
// shape, its counts agree with themselves, and the curve above the forecast
// section is kept.
TEST(BalanceForecast, MeasuresTheBarOnTwoLevels) {
  testing_support::TempDir dir;
  const std::filesystem::path page = dir.path() / "balance.md";
  {
    // The inner block closes the stream, so the old page is fully written before the tool opens
    // it.
    std::ofstream out(page);
    out << "# Difficulty curve\n\nthe curve\n\n## How far the strength bar is trusted\n\nold\n";
  }
  const auto run = testing_support::run_program(
      std::string(CADRE_BINARY_DIR) + "/tools/cadre-balance",
      {"--forecast", "--levels", "2", "--boards", "1", "--out", page.string()});
  ASSERT_FALSE(run.timed_out);
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.output;
  int levels = 0;
  int boards = 0;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    int level = 0, n = 0, won = 0, sure_won = 0, sure = 0, old_right = 0;
    // A line counts only when all six numbers are read; other output, such as the summary, yields
    // fewer and is skipped.
    if (std::sscanf(line.c_str(),
                    "level %d: %d boards, favoured side won %d, %d of %d ahead by 15%% or more, "
                    "old sum right %d",
                    &level, &n, &won, &sure_won, &sure, &old_right) != 6) {
      continue;
    }
    ++levels;
    // The level lines must come as 1, 2, with no gap or repeat.
    EXPECT_EQ(level, levels);
    boards += n;
    EXPECT_GE(n, 2) << "the player's boards and one random board";
    EXPECT_LE(won, n);
    EXPECT_LE(sure_won, sure);
    EXPECT_LE(sure, n);
    EXPECT_LE(old_right, n);
  }
  EXPECT_EQ(levels, 2) << run.output;
  EXPECT_NE(run.output.find("forecast: " + std::to_string(boards) + " boards"), std::string::npos)
      << run.output;
  const std::string written = read_all(page);
  EXPECT_EQ(written.rfind("# Difficulty curve\n\nthe curve\n\n", 0), 0u) << written;
  EXPECT_NE(written.find("## How far the strength bar is trusted"), std::string::npos);
  EXPECT_EQ(written.find("\nold\n"), std::string::npos) << "the old figures are replaced";
  EXPECT_NE(written.find("Over 2 levels and " + std::to_string(boards) + " boards"),
            std::string::npos);
}

}  // namespace
