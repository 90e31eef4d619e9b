#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/settings.h"
#include "platform/world.h"

namespace testing_support {

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A whole file's text; empty when it cannot be read.
[[nodiscard]] std::string read_all(const std::filesystem::path& path);

// Puts the interface back in English when it goes: the language is the
// whole program's, and the tests after one that changes it read English.
class EnglishAfterwards {
 public:
  EnglishAfterwards() = default;
  EnglishAfterwards(const EnglishAfterwards&) = delete;
  EnglishAfterwards& operator=(const EnglishAfterwards&) = delete;
  ~EnglishAfterwards();
};

// A loopback port nothing listens on (one the system just handed out and
// took back).
int unused_port();

// Headless settings over a data folder, fixed step 1/60 s, seed 1; the
// content server's address is a loopback port nothing listens on.
engine::Settings headless_settings(const std::string& data_dir, std::uint64_t seed = 1);

// A headless world with the game's scenes registered (nothing loaded yet).
std::unique_ptr<engine::World> make_game_world(const std::string& data_dir, std::uint64_t seed = 1);

}  // namespace testing_support
