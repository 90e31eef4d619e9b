#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/store/prefs_committer.h"
#include "platform/prefs.h"

struct sqlite3;

namespace engine {

// The preference store on SQLite: one file `prefs.db` in the data folder,
// table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value) with kind
// 'int', 'float' or 'string'.
//
// Every value is held in memory (loaded when the store opens), so reads never
// touch the disk and see every write at once. Writes change that copy and
// are queued; the end of every frame that wrote hands its queue, as one
// transaction's worth, to the store's writer (PrefsCommitter), which commits
// the frames in order on a thread and a connection of its own: no frame
// waits for SQLite. save() hands the queue over at once (and, between
// frames, waits for it to be committed); quitting waits for every frame
// handed over. A commit that fails (another program holding the file, a
// full disk, an I/O error) keeps its frames and is tried again once for
// every later frame, while the game goes on with the values in memory. If
// the commits still fail `prefs.open_retry_seconds` after the first failure,
// the store gives up: the next frame's end learns it, save_failure() says
// why and the world is asked to quit, with everything committed before the
// first failure in the file. A commit that succeeds within that time saves
// every frame held, so the moments of failure cost nothing.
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
// first-run values over a save it never read. A file that opens only for
// reading counts as one that cannot be opened.
//
// The save stays in the data folder: a `prefs.db` (or its -wal, -shm or
// -journal, or `prefs.lock`) that is a symbolic link is refused at once, as
// SQLite would follow it and make or write files outside the folder.
//
// A new store is built under `prefs.db.new` beside the real name, with its
// table and its journal mode set, and renamed into place only when whole, so
// a game killed while making it leaves either no store or a whole one. The
// next start removes what a cut-short build left behind, and an empty
// `prefs.db` with a rollback journal (a store cut short by an older version
// of the game) counts as a store never made.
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
  [[nodiscard]] std::string save_failure() const override { return save_failure_; }
  void checkpoint() override;
  void wait_for_checkpoints() override;
  void wait_for_writes() override;

  void time_frames(bool on) override;
  [[nodiscard]] double frame_seconds() const override;

  void on_end_of_frame() override;
  void on_shutdown() override;

  [[nodiscard]] const std::string& file_path() const { return path_; }
  // Whether writes are queued or handed over that the file does not hold yet.
  [[nodiscard]] bool has_unsaved_writes() const;

 private:
  // std::monostate: a row the file holds whose value cannot be read. The key
  // is there (has_key, delete_key) but reads as the fallback of every kind.
  using Value = PrefsChanges::Value;
  using Values = std::unordered_map<std::string, Value>;
  // in_use: another copy of the game holds the data folder; refused: the
  // save is not a plain file of the folder. Neither is tried again.
  enum class OpenResult { opened, damaged, unavailable, in_use, refused };

  // Opens the file, moving a damaged one aside. `busy_ms` is how long it may
  // wait for another program using the file.
  OpenResult open_store(std::string& why, int busy_ms);
  // One try at opening the store, in stages: the file itself, the
  // connection and its integrity, the table's layout, the values, and the
  // journal that commits frames whole.
  OpenResult try_open(std::string& why, std::optional<Values>& loaded, int busy_ms);
  OpenResult check_file(std::string& why);
  OpenResult refuse_links(std::string& why);
  void clear_unmade_store();
  OpenResult create_store(std::string& why);
  OpenResult check_layout(std::string& why, bool& has_table);
  OpenResult read_values(std::string& why, std::optional<Values>& loaded);
  OpenResult start_writing(std::string& why, bool has_table);
  // Closes the connection after `code` failed, with the reason in `why`.
  OpenResult failed(int code, std::string& why);
  OpenResult take_folder_lock(std::string& why);
  OpenResult check_integrity(std::string& why);
  bool load_rows(Values& loaded, int& skipped, std::string& why, int& code);
  bool move_aside(std::string& aside, std::string& why);
  void close_database();

  void queue(const std::string& key, Value value);
  // Hands the queue over (with a checkpoint due, if any): `wait`, until it is
  // tried; `patient`, the try may wait a while for the file.
  void hand_over(bool wait, bool patient = false);
  // Logs what the writer reported, and gives up with it.
  void take_report();
  void log_checkpoint_failure(const std::string& why);

  std::string dir_;
  std::string path_;
  std::string failure_;
  std::string save_failure_;
  int lock_fd_ = -1;
  // The connection while the store opens; the writer takes it then.
  sqlite3* db_ = nullptr;
  std::unique_ptr<PrefsCommitter> writer_;

  Values values_;
  // This frame's writes, not handed over yet.
  PrefsChanges queue_;
  bool checkpoint_due_ = false;
  // How long commits may keep failing before the store gives up.
  double retry_seconds_ = 0.0;
  bool timing_ = false;
  std::chrono::steady_clock::duration frame_time_{};
};

}  // namespace engine
