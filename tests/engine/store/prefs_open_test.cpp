#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "support/save_holder.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::SaveHolder;

// What a player's machine does to the save file at the moment the game
// starts, laid over SQLite's own file layer until a moment has passed.
enum class Fault { none, cannot_open, read_only_file, read_error, disk_full, read_only_folder };

struct FaultPlan {
  Fault fault = Fault::none;
  Clock::time_point until;
};
FaultPlan plan;

bool faulting(Fault fault) { return plan.fault == fault && Clock::now() < plan.until; }

// Calls that write or lock the store's files made on the watched thread (the
// one stepping the frames) while watching.
std::atomic<bool> watching{false};
std::thread::id watched_thread;
std::atomic<int> calls_on_watched_thread{0};
void note_call() {
  if (watching.load() && std::this_thread::get_id() == watched_thread) ++calls_on_watched_thread;
}

struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
  int flags;
};

sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs fault_vfs;
sqlite3_io_methods fault_methods;

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<FaultFile*>(file)->real; }
bool is_main(sqlite3_file* file) {
  return (reinterpret_cast<FaultFile*>(file)->flags & SQLITE_OPEN_MAIN_DB) != 0;
}

int fault_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  auto* wrapped = reinterpret_cast<FaultFile*>(file);
  wrapped->base.pMethods = nullptr;
  // No permission on the file; a folder where nothing can be created.
  if (faulting(Fault::cannot_open) && (flags & SQLITE_OPEN_MAIN_DB) != 0) return SQLITE_CANTOPEN;
  if (faulting(Fault::read_only_folder) && (flags & SQLITE_OPEN_MAIN_DB) == 0) {
    return SQLITE_CANTOPEN;
  }
  wrapped->real = static_cast<sqlite3_file*>(sqlite3_malloc(real_vfs->szOsFile));
  wrapped->real->pMethods = nullptr;
  // What SQLite's own file layer does with a file of mode 444.
  if (faulting(Fault::read_only_file) && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
    flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
  }
  wrapped->flags = flags;
  const int code = real_vfs->xOpen(real_vfs, name, wrapped->real, flags, out_flags);
  if (code != SQLITE_OK) {
    if (wrapped->real->pMethods != nullptr) wrapped->real->pMethods->xClose(wrapped->real);
    sqlite3_free(wrapped->real);
    return code;
  }
  wrapped->base.pMethods = &fault_methods;
  return SQLITE_OK;
}

void install_fault_layer() {
  if (real_vfs != nullptr) return;
  real_vfs = sqlite3_vfs_find(nullptr);
  fault_vfs = *real_vfs;
  fault_vfs.zName = "fault";
  fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile));
  fault_vfs.xOpen = fault_open;
  fault_methods = sqlite3_io_methods{};
  fault_methods.iVersion = 3;
  fault_methods.xClose = [](sqlite3_file* f) {
    sqlite3_file* real = real_of(f);
    const int code = real->pMethods->xClose(real);
    sqlite3_free(real);
    return code;
  };
  fault_methods.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    if (faulting(Fault::read_error) && is_main(f)) return SQLITE_IOERR_READ;
    return real_of(f)->pMethods->xRead(real_of(f), data, amount, offset);
  };
  fault_methods.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    note_call();
    if (faulting(Fault::disk_full)) return SQLITE_FULL;
    return real_of(f)->pMethods->xWrite(real_of(f), data, amount, offset);
  };
  fault_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
    return real_of(f)->pMethods->xTruncate(real_of(f), size);
  };
  fault_methods.xSync = [](sqlite3_file* f, int flags) {
    note_call();
    return real_of(f)->pMethods->xSync(real_of(f), flags);
  };
  fault_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
    return real_of(f)->pMethods->xFileSize(real_of(f), size);
  };
  fault_methods.xLock = [](sqlite3_file* f, int level) {
    note_call();
    return real_of(f)->pMethods->xLock(real_of(f), level);
  };
  fault_methods.xUnlock = [](sqlite3_file* f, int level) {
    return real_of(f)->pMethods->xUnlock(real_of(f), level);
  };
  fault_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
    return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
  };
  fault_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
    return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
  };
  fault_methods.xSectorSize = [](sqlite3_file* f) {
    return real_of(f)->pMethods->xSectorSize(real_of(f));
  };
  fault_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
    return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
  };
  // The write-ahead log's shared memory: a full disk cannot grow it, a
  // read-only folder cannot create it.
  fault_methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (faulting(Fault::disk_full)) return SQLITE_FULL;
    if (faulting(Fault::read_only_folder)) return SQLITE_READONLY_CANTINIT;
    return real_of(f)->pMethods->xShmMap(real_of(f), page, size, extend, out);
  };
  fault_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
    note_call();
    return real_of(f)->pMethods->xShmLock(real_of(f), offset, n, flags);
  };
  fault_methods.xShmBarrier = [](sqlite3_file* f) {
    real_of(f)->pMethods->xShmBarrier(real_of(f));
  };
  fault_methods.xShmUnmap = [](sqlite3_file* f, int remove) {
    return real_of(f)->pMethods->xShmUnmap(real_of(f), remove);
  };
  fault_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real_of(f)->pMethods->xFetch(real_of(f), offset, amount, out);
  };
  fault_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return real_of(f)->pMethods->xUnfetch(real_of(f), offset, page);
  };
  sqlite3_vfs_register(&fault_vfs, 1);
}

// Another program holding the file: a connection in exclusive locking mode
// that keeps even readers out until it lets go.
void hold_file(const fs::path& file, Clock::time_point until) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, "unix");
  sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  std::this_thread::sleep_until(until);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

engine::Settings settings_with_retry(const testing_support::TempDir& dir, double seconds) {
  engine::Settings settings = testing_support::headless_settings(dir.str());
  settings.set("prefs.open_retry_seconds", std::to_string(seconds));
  return settings;
}

// A player's long game: what the faults below must not cost.
void write_long_game(const testing_support::TempDir& dir) {
  engine::World world(testing_support::headless_settings(dir.str()));
  engine::Preferences& prefs = world.prefs();
  prefs.set_int("firsttime_genaral", 0);
  prefs.set_int("coin", 49988788);
  prefs.set_int("level_general", 211);
  for (int cell = 0; cell < 15; ++cell) prefs.set_int("monster_type" + std::to_string(cell), 9);
  prefs.save();
}

void expect_long_game(engine::Preferences& prefs) {
  EXPECT_TRUE(prefs.has_key("firsttime_genaral"));
  EXPECT_EQ(prefs.get_int("coin"), 49988788);
  EXPECT_EQ(prefs.get_int("level_general"), 211);
  for (int cell = 0; cell < 15; ++cell) {
    EXPECT_EQ(prefs.get_int("monster_type" + std::to_string(cell)), 9) << cell;
  }
}

struct OpenFault {
  const char* name;
  Fault fault;         // none: another program holds the file
  const char* reason;  // part of the message when the store gives up
};

const OpenFault kOpenFaults[] = {
    {"another program holds the file", Fault::none, "locked"},
    {"no permission on the file", Fault::cannot_open, "unable to open"},
    {"a file it may only read", Fault::read_only_file, "read-only"},
    {"an I/O error reading it", Fault::read_error, "I/O error"},
    {"a full disk", Fault::disk_full, "full"},
    {"a read-only data folder", Fault::read_only_folder, ""},
};

class PrefsOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_fault_layer();
    engine::set_log_echo(false);
    engine::clear_log();
    write_long_game(dir);
  }
  void TearDown() override {
    plan = FaultPlan{};
    engine::set_log_echo(true);
  }

  // Starts the fault; it lasts `seconds`.
  std::thread start(const OpenFault& c, double seconds) {
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
    if (c.fault != Fault::none) {
      plan = FaultPlan{c.fault, until};
      return {};
    }
    std::thread holder(hold_file, dir.path() / "prefs.db", until);
    // The holder has its lock before the game starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return holder;
  }

  testing_support::TempDir dir;
};

// A fault that clears within the retry time costs a moment and nothing else.
TEST_F(PrefsOpenTest, SaveThatOpensLateIsLoadedAsItIs) {
  for (const OpenFault& c : kOpenFaults) {
    SCOPED_TRACE(c.name);
    std::thread holder = start(c, 1.0);
    {
      engine::World world(settings_with_retry(dir, 4.0));
      engine::Preferences& prefs = world.prefs();
      EXPECT_EQ(prefs.open_failure(), "");
      expect_long_game(prefs);
    }
    if (holder.joinable()) holder.join();
  }
}

// A fault that outlasts the retry: the store says why, naming the file, and
// first-run values written by the game never reach the file.
TEST_F(PrefsOpenTest, SaveThatStaysShutIsNeverWrittenOver) {
  for (const OpenFault& c : kOpenFaults) {
    SCOPED_TRACE(c.name);
    std::thread holder = start(c, 2.0);
    {
      engine::World world(settings_with_retry(dir, 0.5));
      engine::Preferences& prefs = world.prefs();
      const std::string failure = prefs.open_failure();
      EXPECT_NE(failure.find((dir.path() / "prefs.db").string()), std::string::npos) << failure;
      EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
      prefs.set_int("coin", 0);
      prefs.set_int("level_general", 0);
      prefs.set_int("monster_type2", 1);
      world.step();
      prefs.save();
      if (holder.joinable()) holder.join();
      plan = FaultPlan{};
      world.step();
      world.shutdown();
    }
    engine::World later(testing_support::headless_settings(dir.str()));
    EXPECT_EQ(later.prefs().open_failure(), "");
    expect_long_game(later.prefs());
  }
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
}

// Two copies of the game on one data folder would each save their own
// board over the other's: the second is refused at once and writes nothing.
TEST_F(PrefsOpenTest, SecondStoreOnTheSameFolderIsRefused) {
  {
    engine::World first(settings_with_retry(dir, 3.0));
    ASSERT_EQ(first.prefs().open_failure(), "");
    {
      engine::World second(settings_with_retry(dir, 3.0));
      const std::string failure = second.prefs().open_failure();
      EXPECT_NE(failure.find("another copy of the game"), std::string::npos) << failure;
      second.prefs().set_int("coin", 0);
      second.prefs().save();
    }
    first.prefs().set_int("level_general", 212);
    first.step();
  }
  engine::World later(testing_support::headless_settings(dir.str()));
  EXPECT_EQ(later.prefs().get_int("coin"), 49988788);
  EXPECT_EQ(later.prefs().get_int("level_general"), 212);
}

// What the file holds for a key, read past the fault layer as another
// program would; nothing when the key is not there.
std::optional<int> stored_int(const fs::path& file, const char* key) {
  sqlite3* db = nullptr;
  std::optional<int> value;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, "unix") == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &statement, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

struct SaveFault {
  const char* name;
  Fault fault;  // none: another program holds the write lock
  const char* reason;
};

const SaveFault kSaveFaults[] = {
    {"another program holds the write lock", Fault::none, "database is locked"},
    {"the disk fills", Fault::disk_full, "disk full"},
};

class PrefsSaveFailureTest : public PrefsOpenTest {
 protected:
  // The fault lasts until end_fault().
  void start_fault(const SaveFault& c) {
    if (c.fault == Fault::none) {
      holder = std::make_unique<SaveHolder>(dir.path() / "prefs.db");
      EXPECT_TRUE(holder->held());
    } else {
      plan = FaultPlan{c.fault, Clock::time_point::max()};
    }
  }
  void end_fault() {
    holder.reset();
    plan = FaultPlan{};
  }
  std::unique_ptr<SaveHolder> holder;
};

// Saves that keep failing for the retry time stop the game with the file and
// the reason; what was saved before the first failure stays in the file, and
// what failed is still held, so a save that works again on quit keeps it.
TEST_F(PrefsSaveFailureTest, SavesThatKeepFailingStopTheGameAndLoseNothingBefore) {
  const fs::path file = dir.path() / "prefs.db";
  for (const SaveFault& c : kSaveFaults) {
    SCOPED_TRACE(c.name);
    {
      engine::World world(settings_with_retry(dir, 0.0));
      engine::Preferences& prefs = world.prefs();
      ASSERT_EQ(prefs.open_failure(), "");
      prefs.set_int("coin", 100);
      world.step();
      prefs.wait_for_writes();
      start_fault(c);
      prefs.set_int("coin", 200);
      prefs.set_int("level_general", 212);
      world.step();
      prefs.wait_for_writes();
      const std::string failure = prefs.save_failure();
      EXPECT_NE(failure.find(file.string() + ": " + c.reason), std::string::npos) << failure;
      EXPECT_TRUE(world.quit_requested());
      EXPECT_EQ(stored_int(file, "coin"), 100);
      EXPECT_EQ(stored_int(file, "level_general"), 211);
      end_fault();
      world.shutdown();
    }
    engine::World later(testing_support::headless_settings(dir.str()));
    EXPECT_EQ(later.prefs().get_int("coin"), 200);
    EXPECT_EQ(later.prefs().get_int("level_general"), 212);
    later.prefs().set_int("coin", 49988788);
    later.prefs().set_int("level_general", 211);
  }
}

// A fault that clears within the retry time costs nothing: the frames that
// could not save are saved by the first that can, and the game plays on.
TEST_F(PrefsSaveFailureTest, SavesThatWorkAgainInTimeSaveEveryFrameHeld) {
  const fs::path file = dir.path() / "prefs.db";
  for (const SaveFault& c : kSaveFaults) {
    SCOPED_TRACE(c.name);
    {
      engine::World world(settings_with_retry(dir, 600.0));
      engine::Preferences& prefs = world.prefs();
      start_fault(c);
      for (int frame = 0; frame < 5; ++frame) {
        prefs.set_int("monster_type" + std::to_string(frame), 1);
        world.step();
      }
      prefs.wait_for_writes();
      EXPECT_EQ(prefs.save_failure(), "");
      EXPECT_FALSE(world.quit_requested());
      EXPECT_EQ(stored_int(file, "monster_type0"), 9);
      end_fault();
      prefs.set_int("coin", 7);
      world.step();
      prefs.wait_for_writes();
      EXPECT_EQ(stored_int(file, "coin"), 7);
      for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(stored_int(file, ("monster_type" + std::to_string(frame)).c_str()), 1) << frame;
      }
      const auto& lines = engine::log_lines();
      EXPECT_NE(std::find(lines.begin(), lines.end(),
                          "the preference store saved again after 5 failed tries"),
                lines.end());
    }
    write_long_game(dir);
  }
}

// While another program holds the write lock, the frames go on stepping
// without touching the file: the writer's thread makes (and retries) the
// commits, reads see every new value at once, and the frames land in the
// file, the last one whole, once the lock is let go.
TEST_F(PrefsSaveFailureTest, FramesNeverWaitForTheirCommits) {
  const fs::path file = dir.path() / "prefs.db";
  engine::World world(settings_with_retry(dir, 600.0));
  engine::Preferences& prefs = world.prefs();
  ASSERT_EQ(prefs.open_failure(), "");
  auto holder = std::make_unique<SaveHolder>(file);
  EXPECT_TRUE(holder->held());
  watched_thread = std::this_thread::get_id();
  calls_on_watched_thread = 0;
  watching = true;
  for (int frame = 1; frame <= 30; ++frame) {
    prefs.set_int("coin", frame);
    prefs.set_int("monster_type" + std::to_string(frame % 15), frame);
    if (frame == 10) prefs.checkpoint();  // a level's end within the frame
    world.step();
    EXPECT_EQ(prefs.get_int("coin"), frame);
  }
  watching = false;
  EXPECT_EQ(calls_on_watched_thread.load(), 0) << "a frame wrote or locked the file itself";
  prefs.wait_for_writes();
  EXPECT_EQ(stored_int(file, "coin"), 49988788) << "the lock let a commit through";
  EXPECT_EQ(prefs.save_failure(), "");
  holder.reset();
  world.step();
  prefs.wait_for_writes();
  EXPECT_EQ(stored_int(file, "coin"), 30);
  for (int frame = 16; frame <= 30; ++frame) {
    EXPECT_EQ(stored_int(file, ("monster_type" + std::to_string(frame % 15)).c_str()), frame);
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct LinkCase {
  const char* name;
  const char* link;    // in the data folder
  const char* target;  // in a folder beside it
  bool target_is_a_save;
};

const LinkCase kLinks[] = {
    {"a save that points nowhere", "prefs.db", "prefs.db", false},
    {"a save that points at a save elsewhere", "prefs.db", "prefs.db", true},
    {"its log pointing nowhere", "prefs.db-wal", "wal", false},
    {"its shared memory pointing nowhere", "prefs.db-shm", "shm", false},
    {"its journal pointing nowhere", "prefs.db-journal", "journal", false},
    {"the folder lock pointing nowhere", "prefs.lock", "lock", false},
};

// SQLite follows a link and makes the file, its journal and its log where
// the link points, out of the folder lock's reach: a save with a link among
// its files is refused at once, naming it, and nothing is made outside.
TEST(PrefsLinks, SaveThatIsALinkIsRefusedAndNothingIsMadeOutside) {
  engine::set_log_echo(false);
  for (const LinkCase& c : kLinks) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    testing_support::TempDir elsewhere;
    if (c.target_is_a_save) write_long_game(elsewhere);
    const std::vector<std::string> outside = names_in(elsewhere.path());
    const fs::path link = dir.path() / c.link;
    fs::create_symlink(elsewhere.path() / c.target, link);
    {
      engine::World world(settings_with_retry(dir, 600.0));
      engine::Preferences& prefs = world.prefs();
      const std::string failure = prefs.open_failure();
      EXPECT_NE(failure.find((dir.path() / "prefs.db").string() + ": "), std::string::npos)
          << failure;
      EXPECT_NE(failure.find("symbolic link"), std::string::npos) << failure;
      prefs.set_int("coin", 0);
      world.step();
      world.shutdown();
    }
    EXPECT_EQ(names_in(elsewhere.path()), outside);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
  engine::set_log_echo(true);
}

}  // namespace
