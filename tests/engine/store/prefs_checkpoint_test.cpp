// The store commits every frame that wrote without waiting for the disk, and
// copies its log into the file with a sync when checkpointed: at a level's
// end, on a scene load, on pause and on quit. What is checkpointed is in the
// file alone, without its log, as it would be after a power cut that lost
// the log's unsynced tail.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The value of a key in a copy of the store's file taken without its log.
std::optional<int> in_file_alone(const fs::path& data_dir, const std::string& key) {
  TempDir copy;
  const fs::path file = copy.path() / "prefs.db";
  fs::copy_file(data_dir / "prefs.db", file);
  sqlite3* db = nullptr;
  std::optional<int> found;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &query, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(query, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(query) == SQLITE_ROW) found = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return found;
}

// Runs a function from its per-frame hook, once.
class Once : public engine::Component {
 public:
  explicit Once(std::function<void()> action) : action_(std::move(action)) {}
  void update() override {
    if (action_) std::exchange(action_, nullptr)();
  }

 private:
  std::function<void()> action_;
};

class PrefsCheckpoint : public ::testing::Test {
 protected:
  // The log is the process's: lines an earlier test left are not this one's.
  void SetUp() override {
    engine::set_log_echo(false);
    engine::clear_log();
  }
  void TearDown() override { engine::set_log_echo(true); }
  TempDir dir;
  engine::World world{testing_support::headless_settings(dir.str())};
  engine::Preferences& prefs = world.prefs();
};

TEST_F(PrefsCheckpoint, AnOrdinaryFrameLivesInTheLogUntilACheckpoint) {
  prefs.set_int("coin", 5);
  world.step();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), std::nullopt);
  prefs.checkpoint();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), 5);
}

TEST_F(PrefsCheckpoint, WithinAFrameItWaitsForTheWholeFrame) {
  world.create_object("level end").add_component<Once>([&] {
    prefs.set_int("coin", 7);
    prefs.checkpoint();
    EXPECT_EQ(in_file_alone(dir.path(), "coin"), std::nullopt) << "half a frame went to the file";
    prefs.set_int("level_general", 3);
  });
  world.step();
  // Made in the background: the frame does not wait for the disk.
  prefs.wait_for_checkpoints();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), 7);
  EXPECT_EQ(in_file_alone(dir.path(), "level_general"), 3);
}

TEST_F(PrefsCheckpoint, SceneLoadsAndQuitCheckpoint) {
  world.register_scene("next", 1, [](engine::World&) {});
  world.create_object("leaver").add_component<Once>([&] {
    prefs.set_int("coin", 9);
    world.load_scene("next");
  });
  world.step();
  prefs.wait_for_checkpoints();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), 9);
  prefs.set_int("coin", 10);
  world.step();
  world.shutdown();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), 10);
  EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
}

// A battle's frames go on writing while the level's checkpoint is copied:
// the copy holds the level's end, the frames after it all land, and a
// second checkpoint later takes them too.
TEST_F(PrefsCheckpoint, FramesCommitWhileACheckpointIsCopied) {
  world.create_object("level end").add_component<Once>([&] {
    prefs.set_int("level_general", 4);
    prefs.checkpoint();
  });
  for (int frame = 1; frame <= 40; ++frame) {
    prefs.set_int("coin", frame);
    world.step();
  }
  prefs.wait_for_checkpoints();
  EXPECT_EQ(in_file_alone(dir.path(), "level_general"), 4);
  EXPECT_EQ(prefs.get_int("coin", 0), 40);
  world.create_object("next level end").add_component<Once>([&] { prefs.checkpoint(); });
  world.step();
  prefs.wait_for_checkpoints();
  EXPECT_EQ(in_file_alone(dir.path(), "coin"), 40);
  EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
}

}  // namespace
