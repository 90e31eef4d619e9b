#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

using testing_support::read_all;

// The last templates and the first made levels, two boss levels among them:
// every one won within three battles and inside the strength band, and the
// page lists the asked levels only, the bosses marked.
TEST(BalanceCurve, TheLevelsPastTheTemplatesAndTheBossesAreInBalance) {
  testing_support::TempDir dir;
  const std::filesystem::path page = dir.path() / "balance.md";
  const auto run =
      testing_support::run_program(std::string(CADRE_BINARY_DIR) + "/tools/cadre-balance",
                                   {"--from", "29", "--to", "41", "--out", page.string()});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("out of balance"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("level 28:"), std::string::npos) << "levels before --from unlisted";
  EXPECT_NE(run.output.find("level 30 (boss): champion M"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("level 40 (boss): champion M"), std::string::npos) << run.output;
  const std::string written = read_all(page);
  for (int level = 29; level <= 41; ++level) {
    const std::string row = "\n| " + std::to_string(level) + " ";
    EXPECT_NE(written.find(row), std::string::npos) << "level " << level;
  }
  EXPECT_EQ(written.find("\n| 28 "), std::string::npos);
  EXPECT_NE(written.find("\n| 30 **boss** | champion M"), std::string::npos);
  EXPECT_NE(written.find("\n| 40 **boss** | champion M"), std::string::npos);
  EXPECT_NE(written.find("Of the 12 levels past the templates and boss levels, 12 are in balance"),
            std::string::npos)
      << written;
}

}  // namespace
