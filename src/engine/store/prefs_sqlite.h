#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include "engine/store/prefs_checkpointer.h"
#include "platform/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The preference store on SQLite: one file `prefs.db` in the data folder,
// table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value) with kind
// 'int', 'float' or 'string'.
//
// Every value is held in memory (loaded when the store opens), so reads never
// touch the disk. Writes change that copy and are queued; the queue is
// committed as one transaction at the end of every frame that wrote, on quit,
// and at once by save(). A commit that fails keeps the queue and is tried
// again the next frame, while the game goes on with the values in memory.
//
// A key reads only as the kind it was last written with: get_int of a key
// holding a string or a float gives the fallback, and so on for each kind.
// has_key is true whatever the kind, and writing a key with another kind
// replaces it.
//
// A file that opens but is not a store (not a database, empty, damaged,
// another table layout, a folder in its place) is renamed to
// `prefs.db.damaged-<UTC time>` beside it, kept, and the game starts with an
// empty store. A store whose only damage is its key index gets the table
// rebuilt instead. A file that cannot be opened or read at all (locked, no
// permission, an I/O error, a full disk, a read-only folder) is tried again
// for `prefs.open_retry_seconds` (5); if it stays shut the store writes
// nothing and open_failure() says why, so the game stops instead of laying
// first-run values over a save it never read.
//
// While it is open the store holds an advisory lock on `prefs.lock` in the
// data folder: a second copy of the game on the same folder fails to open
// at once, since two copies would each save their own board over the other's.
class SqlitePreferences final : public Preferences {
 public:
  SqlitePreferences(World& world, std::string data_dir);
  ~SqlitePreferences() override;

  [[nodiscard]] int get_int(const std::string& key, int fallback) override;
  void set_int(const std::string& key, int value) override;
  [[nodiscard]] float get_float(const std::string& key, float fallback) override;
  void set_float(const std::string& key, float value) override;
  [[nodiscard]] std::string get_string(const std::string& key,
                                       const std::string& fallback) override;
  void set_string(const std::string& key, const std::string& value) override;
  [[nodiscard]] bool has_key(const std::string& key) override;
  void delete_key(const std::string& key) override;
  void delete_all() override;
  void save() override;
  [[nodiscard]] std::string open_failure() const override { return failure_; }
  void checkpoint() override;
  void wait_for_checkpoints() override;

  void on_end_of_frame() override;
  void on_shutdown() override;

  [[nodiscard]] const std::string& file_path() const { return path_; }
  // Whether writes are queued that the file does not hold yet.
  [[nodiscard]] bool has_unsaved_writes() const { return wipe_pending_ || !pending_.empty(); }

 private:
  // std::monostate: a row the file holds whose value cannot be read. The key
  // is there (has_key, delete_key) but reads as the fallback of every kind.
  using Value = std::variant<int, float, std::string, std::monostate>;
  using Values = std::unordered_map<std::string, Value>;
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  // in_use: another copy of the game holds the data folder.
  enum class OpenResult { opened, damaged, unavailable, in_use };

  // Opens the file, moving a damaged one aside. `busy_ms` is how long it may
  // wait for another program using the file.
  OpenResult open_store(std::string& why, int busy_ms);
  // One try at opening the store, in stages: the file itself, the
  // connection and its integrity, the table's layout, the values, and the
  // journal that commits frames whole.
  OpenResult try_open(std::string& why, std::optional<Values>& loaded, int busy_ms);
  OpenResult check_file(std::string& why);
  OpenResult check_layout(std::string& why, bool& has_table);
  OpenResult read_values(std::string& why, std::optional<Values>& loaded);
  OpenResult start_writing(std::string& why, bool has_table);
  // Closes the connection after `code` failed, with the reason in `why`.
  OpenResult failed(int code, std::string& why);
  OpenResult take_folder_lock(std::string& why);
  OpenResult check_integrity(std::string& why);
  bool load_rows(Values& loaded, int& skipped, std::string& why, int& code);
  bool prepare_statements(std::string& why, int& code);
  bool move_aside(std::string& aside, std::string& why);
  void close_database();

  void queue(const std::string& key, Value value);
  void commit();
  void write_checkpoint();
  void log_checkpoint_failure(const std::string& why);
  bool write_queue(std::string& why);
  void note_failure(const std::string& why);
  void note_recovery();

  std::string dir_;
  std::string path_;
  std::string failure_;
  int lock_fd_ = -1;
  sqlite3* db_ = nullptr;
  Statement begin_;
  Statement commit_;
  Statement rollback_;
  Statement upsert_;
  Statement remove_;
  Statement clear_;

  Values values_;
  // Queued writes in key order; an empty optional deletes the key.
  std::map<std::string, std::optional<Value>> pending_;
  // delete_all() since the last commit: the file is emptied before the queue.
  bool wipe_pending_ = false;
  bool checkpoint_due_ = false;
  // Copies the log into the file for checkpoints asked for within a frame;
  // none where the store is not on a write-ahead log.
  std::unique_ptr<PrefsCheckpointer> checkpointer_;
  int failed_attempts_ = 0;
};

}  // namespace engine
