#include "support/save_holder.h"

#include <sqlite3.h>

namespace testing_support {

SaveHolder::SaveHolder(const std::filesystem::path& file, Hold hold) {
  // The plain file system, past any fault layer a test put in front of it.
  const int flags =
      hold == Hold::write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3_open_v2(file.string().c_str(), &db_, flags, "unix");
  if (hold == Hold::write) {
    // The game's own commit may be under way.
    sqlite3_busy_timeout(db_, 60'000);
    held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  } else {
    held_ = sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                         nullptr) == SQLITE_OK;
  }
}

void SaveHolder::let_go() {
  if (db_ == nullptr) return;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db_);
  db_ = nullptr;
}

}  // namespace testing_support
