#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/json.h"

namespace {

const std::string asset_dir = std::string(CADRE_SOURCE_DIR) + "/assets";

// Labels whose laid-out text the game writes over before anyone sees it.
const std::set<std::string> written_over = {"LEVEL1", "YOU 0", "0 ENEMY", "English"};

// Every word the layout files give a label is a text of the English table,
// so each language translates it; numbers and the texts written over at
// start need none.
TEST(LanguageTables, EveryLaidOutTextIsInTheEnglishTable) {
  const engine::JsonParse english = engine::Json::parse_file(asset_dir + "/lang/en.json");
  ASSERT_TRUE(english.ok()) << english.error;
  int texts = 0;
  std::function<void(const engine::Json&, const std::string&)> walk = [&](const engine::Json& node,
                                                                          const std::string& file) {
    if (node.is_array()) {
      for (const engine::Json& item : node.items()) walk(item, file);
      return;
    }
    if (!node.is_object()) return;
    if (node["text"].is_object()) {
      const std::string words = node["text"].get_string("text");
      int letters = 0;
      for (const char c : words) letters += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (letters >= 2 && !written_over.contains(words)) {
        ++texts;
        EXPECT_TRUE(english.value.has(words))
            << file << ": \"" << words << "\" is in no language table";
      }
    }
    for (const auto& [key, value] : node.members()) walk(value, file);
  };
  for (const char* file : {"ui.json", "start.json"}) {
    const engine::JsonParse layout = engine::Json::parse_file(asset_dir + "/" + file);
    ASSERT_TRUE(layout.ok()) << file << ": " << layout.error;
    walk(layout.value, file);
  }
  EXPECT_GT(texts, 30);
}

}  // namespace
