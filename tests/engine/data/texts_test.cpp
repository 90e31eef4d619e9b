/*
 * Checks how the game picks its language, whether the shipped translation tables are complete, and
 * how texts are looked up and filled in. The table tests read the real files under assets/lang, so
 * editing a translation can make them fail. English texts serve as the keys, which is why a text
 * without a translation can still be shown as it is. Tests that switch the language go through a
 * fixture, since the language in use is state shared by the whole program.
 */
#include "platform/texts.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/json.h"
#include "platform/log.h"
#include "support/test_world.h"

namespace {

const std::string asset_dir = std::string(CADRE_SOURCE_DIR) + "/assets";

class TextsTest : public ::testing::Test {
 protected:
  const testing_support::EnglishAfterwards english;
};

// A file that cannot be parsed is recorded as a failure, but the test goes on with a null value.
// Callers therefore assert that they got an object before they use it.
engine::Json table_of(std::string_view code) {
  const engine::JsonParse parsed =
      engine::Json::parse_file(asset_dir + "/lang/" + std::string(code) + ".json");
  EXPECT_TRUE(parsed.ok()) << code << ": " << parsed.error;
  return parsed.value;
}

// The numbered places of a text ("{0}", "{1}"), each as often as it is used.
std::multiset<std::string> places(const std::string& text) {
  // A multiset ignores order but keeps counts: a translation may turn "{0} {1}" into "{1} {0}",
  // but may not use {0} twice where the English text has it once.
  std::multiset<std::string> found;
  // Written as at + 2 < size because size is unsigned: for a text shorter than two characters,
  // size - 2 would wrap to a huge number.
  for (std::size_t at = 0; at + 2 < text.size(); ++at) {
    if (text[at] == '{' && text[at + 1] >= '0' && text[at + 1] <= '9' && text[at + 2] == '}') {
      found.insert(text.substr(at, 3));
    }
  }
  return found;
}

TEST(LocaleLanguage, TheVariablesAreReadInTheCLibrarysOrder) {
  // A null pointer stands for a variable that is not set. The columns are in order of precedence.
  struct Row {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* language;
  };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
      {"es_ES.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "es"},
      // An empty variable counts as not set.
      {"", "", "pt_BR.UTF-8", "pt-BR"},
      // The first one set decides, even when it names no language of the game.
      {"C", nullptr, "de_DE.UTF-8", "en"},
      {"POSIX", "fr_FR", nullptr, "en"},
      {nullptr, "C.UTF-8", "es_ES", "en"},
      {nullptr, nullptr, "ja_JP.UTF-8", "en"},
      {nullptr, nullptr, "de_AT.UTF-8", "de"},
      {nullptr, nullptr, "de_CH", "de"},
      {nullptr, nullptr, "pt_PT.UTF-8", "pt-BR"},
      {nullptr, nullptr, "es_MX", "es"},
      {nullptr, nullptr, "fr_CA.ISO-8859-1@euro", "fr"},
      {nullptr, nullptr, "fr", "fr"},
      {nullptr, nullptr, "english", "en"},
      {nullptr, nullptr, "en_GB.UTF-8", "en"},
  };
  for (const Row& row : rows) {
    // Unset variables are printed as "-", since streaming a null character pointer is undefined.
    EXPECT_EQ(engine::environment_language(row.lc_all, row.lc_messages, row.lang), row.language)
        << (row.lc_all ? row.lc_all : "-") << " " << (row.lc_messages ? row.lc_messages : "-")
        << " " << (row.lang ? row.lang : "-");
  }
}

TEST(LanguageTables, EveryTableHasEveryEnglishTextWithItsPlaces) {
  const engine::Json english = table_of("en");
  ASSERT_TRUE(english.is_object());
  ASSERT_GT(english.size(), 0u);
  for (const auto& [key, value] : english.members()) {
    EXPECT_EQ(value.as_string(), key) << "the English table gives each text as it is";
  }
  for (const std::string_view code : engine::languages()) {
    const engine::Json table = table_of(code);
    ASSERT_TRUE(table.is_object()) << code;
    for (const auto& [key, value] : english.members()) {
      // Stops the test at the first missing key, because the lines below read the entry.
      ASSERT_TRUE(table.has(key)) << code << " lacks \"" << key << "\"";
      ASSERT_TRUE(table[key].is_string()) << code << ": \"" << key << "\"";
      const std::string words = table[key].as_string();
      EXPECT_FALSE(words.empty()) << code << ": \"" << key << "\"";
      EXPECT_EQ(places(words), places(key)) << code << ": \"" << words << "\"";
    }
    // The opposite direction finds entries left behind after an English text was reworded or
    // removed.
    for (const auto& [key, value] : table.members()) {
      EXPECT_TRUE(english.has(key)) << code << " translates \"" << key << "\", no English text";
    }
  }
}

TEST_F(TextsTest, TextsShowInTheLanguageUsedAndUnknownOnesStayEnglish) {
  EXPECT_EQ(engine::current_language(), "en");
  EXPECT_EQ(engine::tr("SETTINGS"), "SETTINGS");
  ASSERT_TRUE(engine::use_language(asset_dir, "de"));
  EXPECT_EQ(engine::current_language(), "de");
  EXPECT_EQ(engine::tr("SETTINGS"), "EINSTELLUNGEN");
  // The text is looked up with its place still open and the value is put in afterwards. The space
  // in "LEVEL 12" comes from the German table; English gives "LEVEL12".
  EXPECT_EQ(engine::tr("LEVEL{0}", {"12"}), "LEVEL 12");
  EXPECT_EQ(engine::tr("not a text of the game"), "not a text of the game");
  ASSERT_TRUE(engine::use_language(asset_dir, "pt-BR"));
  EXPECT_EQ(engine::tr("Sound"), "Som");
  ASSERT_TRUE(engine::use_language(asset_dir, "en"));
  EXPECT_EQ(engine::tr("LEVEL{0}", {"12"}), "LEVEL12");
}

TEST_F(TextsTest, AnUnknownLanguageOrAnUnreadableTableLeavesTheTextsEnglish) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.str() + "/lang");
  // The French table breaks off inside a string, and the Spanish one is valid JSON but a list. No
  // German table is written to this folder, for the last row below.
  std::ofstream(dir.str() + "/lang/fr.json") << "{\"SETTINGS\": \"RÉGL";
  std::ofstream(dir.str() + "/lang/es.json") << "[\"SETTINGS\"]";
  ASSERT_TRUE(engine::use_language(asset_dir, "de"));

  struct Row {
    std::string folder;
    std::string code;
    std::string log_part;
  };
  // The "DE" row shows that codes are compared with their case: "de" is a language, "DE" is not.
  const Row rows[] = {
      {asset_dir, "xx", "texts: no language xx; the texts stay English"},
      {asset_dir, "DE", "texts: no language DE"},
      {dir.str(), "fr", "texts: cannot read " + dir.str() + "/lang/fr.json"},
      {dir.str(), "es", "(not an object); the texts stay English"},
      {dir.str(), "de", "texts: cannot read " + dir.str() + "/lang/de.json"},
  };
  for (const Row& row : rows) {
    // Cleared for each row, so that a line logged by an earlier row cannot satisfy this one.
    engine::clear_log();
    // Starts from German each time. A failed switch must then really go back to English; merely
    // keeping the language would show.
    ASSERT_TRUE(engine::use_language(asset_dir, "de"));
    EXPECT_FALSE(engine::use_language(row.folder, row.code)) << row.code;
    EXPECT_EQ(engine::current_language(), "en") << row.code;
    EXPECT_EQ(engine::tr("SETTINGS"), "SETTINGS") << row.code;
    bool logged = false;
    for (const std::string& line : engine::log_lines()) {
      logged = logged || line.find(row.log_part) != std::string::npos;
    }
    EXPECT_TRUE(logged) << row.log_part;
  }
}

TEST(FillPlaces, PlacesTakeTheirValuesInAnyOrder) {
  // The digit is an index into the values, not a running count: {1} takes "b" and {0} takes "a".
  EXPECT_EQ(engine::fill_places("{1} of {0}", {"a", "b"}), "b of a");
  EXPECT_EQ(engine::fill_places("{0}{0}", {"x"}), "xx");
  // A place without a value, and braces that are no place, stay as written.
  EXPECT_EQ(engine::fill_places("{0} {2} {x} {", {"a"}), "a {2} {x} {");
  // A value is never read as a pattern.
  EXPECT_EQ(engine::fill_places("{0}", {"{0}"}), "{0}");
}

}  // namespace
