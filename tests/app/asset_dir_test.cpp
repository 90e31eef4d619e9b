#include "platform/asset_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::game_program;
using testing_support::run_program;

TEST(AssetDir, ProgramsInTheBuildFolderFindTheDataAsAnInstalledOneDoes) {
  // This test program lives in tests/ of the build folder, as the game lives
  // in bin/ and the tools in tools/: each one's ../share/cadre-clash.
  const fs::path found = engine::default_asset_dir();
  EXPECT_EQ(fs::weakly_canonical(found),
            fs::weakly_canonical(fs::path(CADRE_BINARY_DIR) / "share/cadre-clash"));
  EXPECT_TRUE(fs::exists(found / "board.json"));
}

TEST(AssetDir, TheGameStartedThroughALinkElsewhereFindsItsData) {
  testing_support::TempDir dir;
  const fs::path link = dir.path() / "cadre-clash";
  fs::create_symlink(game_program(), link);
  const auto run = run_program(link.string(), {"--headless", "--scene", "levels", "--frames", "3",
                                               "--data-dir", (dir.path() / "data").string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("level scene data:"), std::string::npos) << run.output;
}

TEST(AssetDir, TheAssetDirFlagOverridesTheFolderBesideTheProgram) {
  testing_support::TempDir dir;
  const fs::path empty = dir.path() / "no-data";
  fs::create_directories(empty);
  const auto run =
      run_program(game_program(), {"--headless", "--scene", "levels", "--frames", "3", "--data-dir",
                                   (dir.path() / "data").string(), "--asset-dir", empty.string()});
  // The game names the file it looked for in the folder given.
  EXPECT_NE(run.output.find((empty / "board.json").string()), std::string::npos) << run.output;
}

}  // namespace
