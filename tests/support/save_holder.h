#pragma once

#include <filesystem>

struct sqlite3;

namespace testing_support {

// Another program holding the game's save file through SQLite's own file
// locks, until it lets go (or goes out of scope).
class SaveHolder {
 public:
  enum class Hold {
    // The write lock, taken as a writer would (waiting out a commit under
    // way); readers still read.
    write,
    // The whole file, readers shut out too.
    exclusive,
  };

  explicit SaveHolder(const std::filesystem::path& file, Hold hold = Hold::write);
  SaveHolder(const SaveHolder&) = delete;
  SaveHolder& operator=(const SaveHolder&) = delete;
  ~SaveHolder() { let_go(); }

  [[nodiscard]] bool held() const { return held_; }
  void let_go();

 private:
  sqlite3* db_ = nullptr;
  bool held_ = false;
};

}  // namespace testing_support
