/*
 * Checks the asset folder first, then each listed file for presence and for parsing as JSON,
 * gathering a line per failure rather than stopping at the first.
 */
#include "scenes/game_data.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/json.h"

namespace game {

namespace {
constexpr std::array<const char*, 4> data_files{"board.json", "units.json", "levels.json",
                                                "ui.json"};
}  // namespace

std::vector<std::string> unreadable_game_data(const std::string& asset_dir) {
  std::vector<std::string> problems;
  std::error_code error;
  if (!std::filesystem::is_directory(asset_dir, error)) {
    problems.push_back(asset_dir + ": no such folder" +
                       (error ? " (" + error.message() + ")" : std::string()));
    // Without the folder each file would be missing too, so this one line stands for them all.
    return problems;
  }
  for (const char* name : data_files) {
    const std::string path = asset_dir + "/" + name;
    if (!std::filesystem::exists(path, error)) {
      problems.push_back(path + ": no such file");
      continue;
    }
    const engine::JsonParse parsed = engine::Json::parse_file(path);
    if (!parsed.ok()) problems.push_back(parsed.error);
  }
  return problems;
}

}  // namespace game
