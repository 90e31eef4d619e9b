/*
 * Runs the game with --help and holds its output against two lists the program itself provides:
 * the flags of app::understood_flags() and the rows of engine::settings_table(). The settings are
 * also checked from the code's side: the sources under src and app are scanned for keys read as
 * literals, and one without a table row fails. The scan works on plain text, so it finds only keys
 * written out right after one of the given markers.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/command_line.h"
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

// The string literals that follow each marker (which ends with the opening
// quote) in the C++ files under the folders, when they are made only of the
// characters allowed.
std::set<std::string> literals_after(std::initializer_list<const char*> folders,
                                     std::initializer_list<std::string_view> markers,
                                     std::string_view allowed) {
  // A set, so a key read in several places, or matched by two markers, counts once.
  std::set<std::string> found;
  for (const char* folder : folders) {
    const auto root = std::filesystem::path(CADRE_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto extension = entry.path().extension();
      if (extension != ".cpp" && extension != ".h") continue;
      const std::string text = text_of(entry.path());
      for (const std::string_view marker : markers) {
        // The search resumes one character after the last hit, not after its literal, so no later
        // occurrence is skipped.
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
          const auto start = at + marker.size();
          // With no closing quote, end is npos and substr takes the rest of the text, which then
          // has to pass the same character check.
          const auto end = text.find('"', start);
          const std::string literal = text.substr(start, end - start);
          // An empty literal holds no forbidden character either, so it needs its own test. One
          // character outside the allowed set drops the whole literal, not just that character.
          if (!literal.empty() && literal.find_first_not_of(allowed) == std::string::npos) {
            found.insert(literal);
          }
        }
      }
    }
  }
  return found;
}

TEST(Help, ListsEveryFlagTheProgramUnderstandsOneALine) {
  const auto run = run_program(game_program(), {"--help"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::set<std::string> listed;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // For "  --headless ..." the next space is at 12, so substr(2, 10) gives "--headless". A flag
    // that ends its line has no such space, and the rest of the line is taken.
    if (line.starts_with("  --")) listed.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  std::set<std::string> understood;
  for (const std::string& flag : app::understood_flags()) {
    // Flags without the two dashes are left out, since the loop above gathers only lines that
    // start with them.
    if (flag.starts_with("--")) understood.insert(flag);
  }
  // Two empty sets would compare equal, so an empty list must fail here.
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
  const std::set<std::string> read =
      literals_after({"src", "app"},
                     {".get(\"", ".get_number(\"", ".get_flag(\"", ".address(\"", " get(\"",
                      " get_number(\"", " get_flag(\"", "(settings, \"", "setting(s, \""},
                     "abcdefghijklmnopqrstuvwxyz_.");
  // If the scan found nothing, the loop below would pass without checking a key.
  ASSERT_FALSE(read.empty());
  for (const std::string& key : read) {
    EXPECT_TRUE(tabled.contains(key)) << key << " is read but has no row in settings_table()";
  }
}

}  // namespace
