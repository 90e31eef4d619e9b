/*
 * Turns the feed's text into a record and vets two values taken from it: the identifier, by length
 * and form, and the name, by length.
 */
#include "promotion/promotion_feed.h"

#include "platform/files.h"
#include "platform/json.h"
#include "platform/package_name.h"

namespace game {

std::optional<Data> read_data(std::string_view text) {
  const engine::JsonParse parsed = engine::Json::parse(text);
  if (!parsed.ok() || !parsed.value.is_object()) return std::nullopt;
  const engine::Json& feed = parsed.value;
  Data data;
  data.Active = feed.get_string("Active");
  data.Name = feed.get_string("Name");
  data.ImageIcon = feed.get_string("ImageIcon");
  data.ImageStart = feed.get_string("ImageStart");
  data.IdGame = feed.get_string("IdGame");
  return data;
}

bool is_application_identifier(std::string_view identifier) {
  if (identifier.empty()) return false;
  // The file-name limit is tested with each word attached, so the longer one, "start", decides.
  for (const std::string_view word : picture_words) {
    if (!engine::fits_file_name(std::string(identifier) + std::string(word))) return false;
  }
  return engine::is_package_name(identifier);
}

std::string shown_name(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    if ((static_cast<unsigned char>(name[i]) & 0xC0u) == 0x80u) continue;
    // Tested only when another character begins: 64 characters come back whole, while 65 become
    // the first 64 and the ellipsis.
    if (characters == max_shown_name) return std::string(name.substr(0, i)) + "\u2026";
    ++characters;
  }
  return std::string(name);
}

}  // namespace game
