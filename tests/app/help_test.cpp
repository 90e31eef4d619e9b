#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/settings_table.h"
#include "support/process.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every match of the pattern's first group in the C++ files under the folders.
std::set<std::string> found_in_sources(std::initializer_list<const char*> folders,
                                       const std::regex& pattern) {
  std::set<std::string> found;
  for (const char* folder : folders) {
    const auto root = std::filesystem::path(CADRE_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string text = text_of(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        found.insert((*it)[1]);
      }
    }
  }
  return found;
}

TEST(Help, ListsEveryFlagTheProgramUnderstandsOneALine) {
  const auto run = run_program(game_program(), {"--help"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::set<std::string> listed;
  const std::regex flag_line(R"(^  (--[a-z-]+))");
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (std::smatch m; std::regex_search(line, m, flag_line)) listed.insert(m[1]);
  }
  const std::set<std::string> understood =
      found_in_sources({"app"}, std::regex(R"re((?:flag|args\[i\]) == "(--[a-z-]+)")re"));
  ASSERT_FALSE(understood.empty());
  EXPECT_EQ(listed, understood);
}

TEST(Help, ListsEverySettingTheProgramReadsWithItsDefault) {
  const auto run = run_program(game_program(), {"--help"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::set<std::string> tabled;
  for (const engine::SettingRow& row : engine::settings_table()) {
    tabled.insert(std::string(row.key));
    const std::string shown = std::string(row.key) + " = " + std::string(row.fallback);
    EXPECT_NE(run.output.find(shown), std::string::npos) << shown;
    EXPECT_FALSE(row.meaning.empty()) << row.key;
  }
  // A key given as a literal to a settings read, or to a helper that takes the
  // settings and a key.
  const std::regex key_read(
      R"re((?:\b(?:get|get_number|address)\(|\w\(settings, )"([a-z_]+(?:\.[a-z_]+)*)")re");
  const std::set<std::string> read = found_in_sources({"src", "app"}, key_read);
  ASSERT_FALSE(read.empty());
  for (const std::string& key : read) {
    EXPECT_TRUE(tabled.contains(key)) << key << " is read but has no row in settings_table()";
  }
}

}  // namespace
