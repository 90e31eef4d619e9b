/*
 * Checks a key-value preference store from two sides: through the getters and setters of a running
 * World, and through a separate SQLite connection that reads or alters the same prefs.db. Changes
 * show in memory at once and are expected in the file after a frame step followed by
 * wait_for_writes(), after save(), or when the World is destroyed. The fixture owns a temporary
 * folder and one World, and reopening that World on the same folder stands for a restart. Later
 * tests prepare locked, damaged or inconsistent files first and then check the values, the log
 * lines and what is left on disk.
 */
#include "platform/prefs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/log.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A second, plain SQLite connection on the store's file, to look at what is
// really on disk and to get in the store's way.
class RawFile {
 public:
  // SQLite normally hands back a handle even when opening fails, so the error text can be read
  // from it and the destructor still closes it.
  explicit RawFile(const fs::path& path) {
    if (sqlite3_open(path.string().c_str(), &db_) != SQLITE_OK)
      ADD_FAILURE() << sqlite3_errmsg(db_);
    // The store may be committing on its own connection at the same moment. Waiting up to 1000 ms
    // for its lock keeps a query from failing at once as busy.
    sqlite3_busy_timeout(db_, 1000);
  }
  // The object owns the handle; a copy would close the same one twice.
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  ~RawFile() { sqlite3_close(db_); }

  // A failing statement marks the test as failed but does not stop it, so the statements after it
  // still run. SQLite allocates the message, and freeing it is harmless when it stayed null.
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error != nullptr ? error : "?");
    }
    sqlite3_free(error);
  }

  // "kind:value" of a key as the file holds it, or nothing.
  [[nodiscard]] std::optional<std::string> row(const std::string& key) {
    sqlite3_stmt* statement = nullptr;
    // quote() writes the value as an SQL literal, so its storage type shows as well: the integer 5
    // under kind int gives int:5, while the text 7 under kind string gives string:'7'.
    if (sqlite3_prepare_v2(db_, "SELECT kind || ':' || quote(value) FROM prefs WHERE key = ?1", -1,
                           &statement, nullptr) != SQLITE_OK) {
      // A query that cannot be prepared, for instance because the table is absent, gives the same
      // empty result as a missing key.
      return std::nullopt;
    }
    // Binding with an explicit length matches keys that are empty or contain a NUL byte in full.
    sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    std::optional<std::string> found;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      // The text belongs to the statement, so it is copied into the result before the statement is
      // finalized.
      found = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return found;
  }

  // Returns -1 when the count cannot be read, so a failed query is not mistaken for an empty
  // table.
  [[nodiscard]] int row_count() {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM prefs", -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Counts lines, not occurrences: a line that holds the text twice adds one.
int log_lines_containing(const std::string& part) {
  int count = 0;
  for (const auto& line : engine::log_lines()) {
    if (line.find(part) != std::string::npos) ++count;
  }
  return count;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SQLite can leave -wal and -shm files beside a database. They are filtered out so that one
// database moved aside counts as one copy. A folder moved aside counts too, since the entry type
// is not checked.
std::vector<fs::path> damaged_copies(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("prefs.db.damaged-") && !name.ends_with("-wal") &&
        !name.ends_with("-shm")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::set_log_echo(false);
    // Cleared before the store opens, so that lines logged while opening are still there for the
    // tests that count them.
    engine::clear_log();
    open();
  }
  void TearDown() override { engine::set_log_echo(true); }

  // An empty argument selects the fixture's own folder. The old World is destroyed first; a plain
  // assignment would build the new one while the old still had the file open. The prefs pointer is
  // fetched anew because the old one dies with its World.
  void open(const std::string& data_dir = "") {
    world.reset();
    world = std::make_unique<engine::World>(
        testing_support::headless_settings(data_dir.empty() ? dir.str() : data_dir));
    prefs = &world->prefs();
  }
  // Quits the game (which commits what is queued) and starts it again.
  void reopen() { open(); }
  [[nodiscard]] fs::path file() const { return dir.path() / "prefs.db"; }

  // Members are destroyed in reverse order, so the World closes its file before the folder object
  // goes away. Keep dir declared ahead of world.
  TempDir dir;
  std::unique_ptr<engine::World> world;
  // Borrowed from world, so it dangles after world.reset() until open() runs again.
  engine::Preferences* prefs = nullptr;
};

TEST_F(PrefsTest, MissingKeysReadAsZeroEmptyOrTheFallback) {
  EXPECT_FALSE(prefs->has_key("coin"));
  EXPECT_EQ(prefs->get_int("coin"), 0);
  EXPECT_EQ(prefs->get_int("coin", 4), 4);
  EXPECT_EQ(prefs->get_float("coin"), 0.0f);
  EXPECT_EQ(prefs->get_float("coin", 1.5f), 1.5f);
  EXPECT_EQ(prefs->get_string("name_server"), "");
  EXPECT_EQ(prefs->get_string("name_server", "none"), "none");
  // A read that gave a fallback must not have created the key, not even once a frame has ended.
  world->step();
  EXPECT_FALSE(prefs->has_key("coin"));
}

// A key reads only as the kind it was last written with; the other getters
// give their fallback. Rewriting with another kind replaces the key.
TEST_F(PrefsTest, KeyReadsOnlyAsTheKindLastWritten) {
  prefs->set_int("as_int", 5);
  prefs->set_float("as_float", 2.5f);
  prefs->set_string("as_string", "7");
  prefs->set_string("changed", "first a string");
  prefs->set_int("changed", 9);

  // The first pass reads the values just set. The reopen at its end makes the second pass read
  // what was loaded from the file, with the same expectations.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "in memory" : "after a restart");
    EXPECT_EQ(prefs->get_int("as_int", -1), 5);
    EXPECT_EQ(prefs->get_float("as_int", -1.0f), -1.0f);
    EXPECT_EQ(prefs->get_string("as_int", "x"), "x");

    EXPECT_EQ(prefs->get_int("as_float", -1), -1);
    EXPECT_EQ(prefs->get_float("as_float", -1.0f), 2.5f);
    EXPECT_EQ(prefs->get_string("as_float", "x"), "x");

    EXPECT_EQ(prefs->get_int("as_string", -1), -1);
    EXPECT_EQ(prefs->get_float("as_string", -1.0f), -1.0f);
    EXPECT_EQ(prefs->get_string("as_string", "x"), "7");

    EXPECT_EQ(prefs->get_int("changed"), 9);
    EXPECT_EQ(prefs->get_string("changed", "x"), "x");
    for (const char* key : {"as_int", "as_float", "as_string", "changed"}) {
      EXPECT_TRUE(prefs->has_key(key)) << key;
    }
    world->step();
    reopen();
  }
  RawFile raw(file());
  EXPECT_EQ(raw.row("as_int"), "int:5");
  EXPECT_EQ(raw.row("as_float"), "float:2.5");
  EXPECT_EQ(raw.row("as_string"), "string:'7'");
  EXPECT_EQ(raw.row("changed"), "int:9");
}

TEST_F(PrefsTest, ValuesComeBackExactlyAfterARestart) {
  // The length of 3 is needed: built from the bare literal, the string would end at the NUL and
  // hold only "a".
  const std::string with_nul("a\0b", 3);
  // Pasted into SQL text, this key would end the quoted literal and drop the table. Reading it
  // back, along with the row count at the end, shows it was handled as data.
  const std::string hostile_key = "x'); DROP TABLE prefs; --";
  const float tiny = std::numeric_limits<float>::denorm_min();
  prefs->set_int("min", INT_MIN);
  prefs->set_int("max", INT_MAX);
  prefs->set_float("negative_zero", -0.0f);
  prefs->set_float("tiny", tiny);
  prefs->set_float("infinite", -std::numeric_limits<float>::infinity());
  prefs->set_float("not_a_number", std::numeric_limits<float>::quiet_NaN());
  prefs->set_float("third", 1.0f / 3.0f);
  prefs->set_string("with_nul", with_nul);
  prefs->set_string("text", "caf\xc3\xa9 \"quoted\" 'single'");
  prefs->set_string("empty", "");
  prefs->set_int(hostile_key, 3);
  prefs->set_int(with_nul, 4);
  prefs->set_int("", 5);
  world->step();
  reopen();

  EXPECT_EQ(prefs->get_int("min"), INT_MIN);
  EXPECT_EQ(prefs->get_int("max"), INT_MAX);
  // Negative zero compares equal to zero, so only the sign bit tells them apart. The positive
  // fallback makes a missing key fail here too.
  EXPECT_TRUE(std::signbit(prefs->get_float("negative_zero", 1.0f)));
  EXPECT_EQ(prefs->get_float("tiny"), tiny);
  EXPECT_EQ(prefs->get_float("infinite"), -std::numeric_limits<float>::infinity());
  // NaN is unequal even to itself, so an equality check could not pass.
  EXPECT_TRUE(std::isnan(prefs->get_float("not_a_number")));
  EXPECT_EQ(prefs->get_float("third"), 1.0f / 3.0f);
  EXPECT_EQ(prefs->get_string("with_nul"), with_nul);
  EXPECT_EQ(prefs->get_string("text"), "caf\xc3\xa9 \"quoted\" 'single'");
  EXPECT_TRUE(prefs->has_key("empty"));
  EXPECT_EQ(prefs->get_string("empty", "x"), "");
  EXPECT_EQ(prefs->get_int(hostile_key), 3);
  EXPECT_EQ(prefs->get_int(with_nul), 4);
  // The key "a\0b" was written, "a" was not; a store that cut keys at the NUL would return 4 here.
  EXPECT_EQ(prefs->get_int("a"), 0);
  EXPECT_EQ(prefs->get_int(""), 5);
  EXPECT_EQ(RawFile(file()).row_count(), 13);
}

// What reads the store once and keeps it (the price labels, the music's
// switches) reads again when the revision moves: it must move with every
// change a read would see, and only then.
TEST_F(PrefsTest, TheRevisionMovesWithEveryChangeAReadWouldSee) {
  prefs->set_int("coin", 5);
  prefs->set_string("name_server", "north");
  // The cases run in order and build on each other: level_general is added, then deleted, then
  // deleted again when it is already gone, which must not count as a change.
  const struct {
    const char* what;
    std::function<void()> change;
    bool seen;
  } cases[] = {
      {"the same integer again", [this] { prefs->set_int("coin", 5); }, false},
      {"another integer", [this] { prefs->set_int("coin", 6); }, true},
      {"the same string again", [this] { prefs->set_string("name_server", "north"); }, false},
      {"another kind under the key", [this] { prefs->set_float("coin", 6.0f); }, true},
      {"a new key", [this] { prefs->set_int("level_general", 2); }, true},
      {"a key deleted", [this] { prefs->delete_key("level_general"); }, true},
      {"a missing key deleted", [this] { prefs->delete_key("level_general"); }, false},
      {"a frame's end", [this] { world->step(); }, false},
      {"everything deleted", [this] { prefs->delete_all(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t before = prefs->revision();
    c.change();
    // Only equality is compared, so the test does not fix by how much or in which direction the
    // revision moves.
    EXPECT_EQ(prefs->revision() != before, c.seen);
  }
  // Two stores of the program never share a revision, so what was kept from
  // one is never taken for the other's.
  prefs->set_int("coin", 7);
  const std::uint64_t first = prefs->revision();
  TempDir other_dir;
  engine::World other(testing_support::headless_settings(other_dir.str()));
  EXPECT_NE(other.prefs().revision(), first);
  other.prefs().set_int("coin", 7);
  EXPECT_NE(other.prefs().revision(), first);
  // The same file with the same values, but a new store object: its revision must still differ
  // from the one noted before.
  reopen();
  EXPECT_EQ(prefs->get_int("coin"), 7);
  EXPECT_NE(prefs->revision(), first);
}

TEST_F(PrefsTest, WritesReachTheFileAtTheEndOfTheFrameOrOnSave) {
  prefs->set_int("coin", 10);
  EXPECT_EQ(prefs->get_int("coin"), 10);
  {
    RawFile raw(file());
    // The second connection sees committed data only, so the value is readable in memory while its
    // row does not exist yet.
    EXPECT_EQ(raw.row("coin"), std::nullopt);
    world->step();
    prefs->wait_for_writes();
    EXPECT_EQ(raw.row("coin"), "int:10");

    prefs->set_int("coin", 11);
    prefs->set_string("version", "1.2");
    EXPECT_EQ(raw.row("coin"), "int:10");
    // Here the rows are checked straight after the call, with no step or wait between, so save()
    // has to return with the commit done.
    prefs->save();
    EXPECT_EQ(raw.row("coin"), "int:11");
    EXPECT_EQ(raw.row("version"), "string:'1.2'");
  }
  // Quitting commits what the last frame queued.
  prefs->set_int("coin", 12);
  // No frame is stepped after the last set, so the row can only come from the World's destruction.
  world.reset();
  EXPECT_EQ(RawFile(file()).row("coin"), "int:12");
}

TEST_F(PrefsTest, DeletesTakeEffectAtOnceAndReachTheFileAtTheEndOfTheFrame) {
  prefs->set_int("a", 1);
  prefs->set_int("b", 2);
  prefs->set_string("c", "three");
  world->step();
  prefs->wait_for_writes();

  prefs->delete_key("a");
  prefs->delete_key("never_written");
  EXPECT_FALSE(prefs->has_key("a"));
  EXPECT_EQ(prefs->get_int("a", -1), -1);
  {
    RawFile raw(file());
    // The key is already gone for readers, but its row stays until the frame ends.
    EXPECT_EQ(raw.row("a"), "int:1");
    world->step();
    prefs->wait_for_writes();
    EXPECT_EQ(raw.row("a"), std::nullopt);
    EXPECT_EQ(raw.row("b"), "int:2");
  }

  // Written again after delete_all in the same frame: only that one is left.
  prefs->delete_all();
  EXPECT_FALSE(prefs->has_key("b"));
  EXPECT_FALSE(prefs->has_key("c"));
  prefs->set_int("level_general", 3);
  world->step();
  reopen();
  EXPECT_FALSE(prefs->has_key("b"));
  EXPECT_FALSE(prefs->has_key("c"));
  EXPECT_EQ(prefs->get_int("level_general"), 3);
  // One row shows that the order of the two calls was kept: a delete_all applied after the insert
  // would leave 0, and one that never reached the file would leave b and c as well.
  EXPECT_EQ(RawFile(file()).row_count(), 1);

  // A key deleted and written again in one frame keeps the new value.
  prefs->delete_key("level_general");
  prefs->set_int("level_general", 4);
  world->step();
  reopen();
  EXPECT_EQ(prefs->get_int("level_general"), 4);
}

TEST_F(PrefsTest, MissingDataFolderIsCreatedWithItsParents) {
  const fs::path nested = dir.path() / "one" / "two" / "three";
  open(nested.string());
  prefs->set_int("coin", 1);
  world->step();
  prefs->wait_for_writes();
  EXPECT_EQ(RawFile(nested / "prefs.db").row("coin"), "int:1");
}

// Rows that no write of the game makes are left out of the values and left
// alone in the file; the rest of the store loads.
TEST_F(PrefsTest, RowsThatHoldNoValidValueAreSkippedAndKept) {
  // The World is closed while the rows go in, so the next open has to load them from the file.
  world.reset();
  {
    RawFile raw(file());
    // Four of the six rows are unusable: 4294967296 is 2^32 and does not fit a 32-bit int, bool is
    // no known kind, and two values have the wrong storage type. An integer under kind float is
    // accepted and reads as 2.0.
    raw.exec(
        "INSERT INTO prefs VALUES ('good', 'int', 3), ('too_big', 'int', 4294967296), "
        "('unknown_kind', 'bool', 1), ('text_as_int', 'int', 'abc'), "
        "('blob_as_string', 'string', x'00ff'), ('int_as_float', 'float', 2)");
  }
  engine::clear_log();
  open();
  EXPECT_EQ(prefs->get_int("good"), 3);
  EXPECT_EQ(prefs->get_float("int_as_float"), 2.0f);
  // The key is there, its value reads as the fallback of every kind.
  for (const char* key : {"too_big", "unknown_kind", "text_as_int", "blob_as_string"}) {
    EXPECT_TRUE(prefs->has_key(key)) << key;
    EXPECT_EQ(prefs->get_int(key, -1), -1) << key;
    EXPECT_EQ(prefs->get_string(key, "fallback"), "fallback") << key;
  }
  EXPECT_EQ(log_lines_containing("skipped 4 entries"), 1);
  // A skipped key can still be overwritten, and this commit must leave the other skipped rows as
  // they were.
  prefs->set_int("too_big", 1);
  world->step();
  prefs->wait_for_writes();
  RawFile raw(file());
  EXPECT_EQ(raw.row("too_big"), "int:1");
  EXPECT_EQ(raw.row("unknown_kind"), "bool:1");
  prefs->delete_key("text_as_int");
  world->step();
  prefs->wait_for_writes();
  EXPECT_FALSE(prefs->has_key("text_as_int"));
  EXPECT_EQ(raw.row("text_as_int"), std::nullopt) << "deleted from the file too";
}

// Another program holding the file makes commits fail. The game goes on with
// its values, one line says so, and the queue lands once the file is free.
TEST_F(PrefsTest, FailedCommitIsLoggedOnceKeptAndRetriedUntilItLands) {
  prefs->set_int("coin", 1);
  world->step();
  prefs->wait_for_writes();
  engine::clear_log();
  {
    RawFile blocker(file());
    // The exclusive transaction keeps other connections from writing until it ends. The rollback
    // below also discards the blocker row, so it never becomes part of the store.
    blocker.exec("BEGIN EXCLUSIVE");
    blocker.exec("INSERT INTO prefs VALUES ('blocker', 'int', 1)");

    prefs->set_int("coin", 2);
    prefs->set_string("name_server", "Other Game");
    world->step();
    // By now the first commit has failed with coin 2 still queued. The later delete and set must
    // win over it, so that 3 is what finally lands.
    prefs->delete_key("coin");
    prefs->set_int("coin", 3);
    world->run_frames(3);
    prefs->save();

    EXPECT_EQ(log_lines_containing("could not save"), 1);
    EXPECT_EQ(log_lines_containing("saved again"), 0);
    EXPECT_EQ(prefs->get_int("coin"), 3);
    EXPECT_EQ(prefs->get_string("name_server"), "Other Game");
    blocker.exec("ROLLBACK");
  }
  // Nothing new was set since the lock went away, so this frame has to retry the old queue. The 5
  // failures are one step, three frames and one save.
  world->step();
  prefs->wait_for_writes();
  EXPECT_EQ(log_lines_containing("saved again after 5 failed tries"), 1);
  {
    RawFile raw(file());
    EXPECT_EQ(raw.row("coin"), "int:3");
    EXPECT_EQ(raw.row("name_server"), "string:'Other Game'");
  }
  // Nothing more to write: no further commit and no further line.
  const auto lines = engine::log_lines().size();
  world->run_frames(2);
  EXPECT_EQ(engine::log_lines().size(), lines);
}

// One way to spoil the store's file. make receives the path where prefs.db belongs and puts
// something unusable there; its lambdas capture nothing, so they convert to a plain function
// pointer.
struct DamagedCase {
  const char* name;
  void (*make)(const fs::path& file);
};

// Builds a valid store large enough to damage in the middle: 2000 rows of 200 characters give at
// least 400,000 bytes. The DELETE journal mode keeps the content in the main file instead of a
// separate -wal file.
void write_store_with_rows(const fs::path& file) {
  RawFile raw(file);
  raw.exec("PRAGMA journal_mode=DELETE");
  raw.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)");
  raw.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO prefs SELECT 'key' || i, 'string', printf('%.200c', 'v') FROM n");
}

const DamagedCase kDamagedCases[] = {
    {"garbage bytes",
     [](const fs::path& file) {
       std::ofstream out(file, std::ios::binary);
       // The formula gives the same bytes on every run. The first is 0, so the file does not begin
       // with SQLite's header text.
       for (int i = 0; i < 5000; ++i) out.put(static_cast<char>((i * 7919) % 251));
     }},
    {"a folder in its place",
     [](const fs::path& file) {
       fs::create_directory(file);
       std::ofstream(file / "inside.txt") << "kept";
     }},
    {"another table layout",
     [](const fs::path& file) {
       RawFile raw(file);
       raw.exec("CREATE TABLE prefs(id INTEGER PRIMARY KEY, name TEXT)");
       raw.exec("INSERT INTO prefs VALUES (1, 'x')");
     }},
    {"another program's database",
     [](const fs::path& file) {
       // A healthy database, only without a prefs table: it must be moved aside rather than have
       // the game's table added to it.
       RawFile raw(file);
       raw.exec("CREATE TABLE scores(points INTEGER)");
     }},
    {"damaged pages",
     [](const fs::path& file) {
       write_store_with_rows(file);
       std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
       // Overwrites bytes 12288 to 28671. The start of the file with SQLite's header stays intact,
       // so the damage shows only when later pages are read.
       io.seekp(4096 * 3);
       for (int i = 0; i < 4096 * 4; ++i) io.put(static_cast<char>(0xA5));
     }},
    {"emptied to zero bytes", [](const fs::path& file) { std::ofstream(file, std::ios::binary); }},
    {"cut short",
     [](const fs::path& file) {
       write_store_with_rows(file);
       fs::resize_file(file, fs::file_size(file) / 2);
     }},
};

TEST_F(PrefsTest, UnreadableFileIsMovedAsideAndTheGameStartsEmpty) {
  for (const auto& damaged : kDamagedCases) {
    SCOPED_TRACE(damaged.name);
    // The World lets go of its files before the folder is wiped. Starting each case from an empty
    // folder is what makes exactly one copy the right count.
    world.reset();
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    damaged.make(file());
    const bool was_file = fs::is_regular_file(file());
    // Taken before the store opens, to prove later that the copy moved aside is byte for byte the
    // same.
    const std::string bytes = was_file ? read_bytes(file()) : "";

    engine::clear_log();
    open();
    ASSERT_EQ(log_lines_containing("moved to"), 1);
    EXPECT_EQ(log_lines_containing("could not be read"), 1);
    const auto copies = damaged_copies(dir.path());
    // This has to stop the test on failure, because the lines below index copies[0].
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(engine::log_lines().back().find(copies[0].string()), std::string::npos);
    if (was_file) {
      EXPECT_EQ(read_bytes(copies[0]), bytes);
    } else {
      EXPECT_EQ(read_bytes(copies[0] / "inside.txt"), "kept");
    }

    EXPECT_FALSE(prefs->has_key("key1"));
    EXPECT_FALSE(prefs->has_key("x"));
    prefs->set_int("coin", 7);
    world->step();
    engine::clear_log();
    // The second start must log nothing: the replacement store is sound and is not moved aside in
    // its turn.
    reopen();
    EXPECT_EQ(prefs->get_int("coin"), 7);
    EXPECT_TRUE(engine::log_lines().empty());
  }
}

TEST_F(PrefsTest, EveryDamagedFileIsKeptEvenWithinTheSameSecond) {
  for (int round = 0; round < 3; ++round) {
    world.reset();
    // From the second round on, this overwrites the fresh store that the previous open() created
    // in place of the damaged file.
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << "not a store, round " << round;
    open();
  }
  const auto copies = damaged_copies(dir.path());
  ASSERT_EQ(copies.size(), 3u);
  std::vector<std::string> contents;
  for (const auto& copy : copies) contents.push_back(read_bytes(copy));
  // Directory iteration has no fixed order, so the contents are sorted before they are compared.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"not a store, round 0", "not a store, round 1",
                                                "not a store, round 2"}));
}

// A store whose key index lost an entry: every row still reads, and without
// a rebuild the next write of that key would add a second row for it.
TEST_F(PrefsTest, DamagedIndexIsRebuiltAndEveryKeyKeepsOneRow) {
  prefs->set_int("coin", 49988788);
  for (int cell = 0; cell < 15; ++cell) prefs->set_int("monster_type" + std::to_string(cell), 3);
  world.reset();
  {
    // Hide the index, add a row it never learns of, then show it again.
    RawFile raw(file());
    raw.exec("PRAGMA journal_mode=DELETE");
    raw.exec("PRAGMA writable_schema=ON");
    // Without PRIMARY KEY in the table's definition, SQLite no longer expects the automatic index
    // that goes with it. writable_schema is what allows this edit of sqlite_master.
    raw.exec(
        "UPDATE sqlite_master SET sql = 'CREATE TABLE prefs(key TEXT, kind TEXT NOT NULL, value)' "
        "WHERE name = 'prefs'");
    // Saves the schema row of the index, which records where its pages start, so that the same
    // index can be put back later.
    raw.exec("CREATE TABLE hidden AS SELECT * FROM sqlite_master WHERE type = 'index'");
    raw.exec("DELETE FROM sqlite_master WHERE type = 'index'");
  }
  {
    // Each stage uses a new connection, because an open one goes on working with the schema it has
    // already loaded.
    RawFile raw(file());
    raw.exec("INSERT INTO prefs VALUES ('level_general', 'int', 211)");
  }
  {
    RawFile raw(file());
    raw.exec("PRAGMA writable_schema=ON");
    raw.exec(
        "UPDATE sqlite_master SET sql = "
        "'CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)' WHERE name = "
        "'prefs'");
    // The index is back with its 16 old entries, while the table now has 17 rows.
    raw.exec("INSERT INTO sqlite_master SELECT * FROM hidden");
  }
  {
    RawFile raw(file());
    raw.exec("DROP TABLE hidden");
  }

  engine::clear_log();
  open();
  EXPECT_EQ(log_lines_containing("damaged index"), 1) << engine::log_lines().front();
  // The file must be repaired in place; moving it aside would lose the values.
  EXPECT_TRUE(damaged_copies(dir.path()).empty());
  EXPECT_EQ(prefs->get_int("level_general"), 211);
  EXPECT_EQ(prefs->get_int("coin"), 49988788);
  prefs->set_int("level_general", 212);
  prefs->set_int("coin", 49988790);
  world->step();
  world.reset();

  RawFile raw(file());
  // 15 monster_type keys, coin and level_general make 17. An eighteenth row would be a duplicate
  // of level_general, added because the index did not know the first.
  EXPECT_EQ(raw.row_count(), 17);
  EXPECT_EQ(raw.row("level_general"), "int:212");
  EXPECT_EQ(raw.row("monster_type14"), "int:3");
  engine::clear_log();
  open();
  EXPECT_EQ(prefs->get_int("level_general"), 212);
  // A silent second start shows that the rebuilt index was stored in the file and not only used
  // for one run.
  EXPECT_TRUE(engine::log_lines().empty()) << engine::log_lines().front();
}

}  // namespace
