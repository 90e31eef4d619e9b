#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

// The cross-promotion feed: one JSON object naming the promoted game. Members
// are read by their exact names; a missing member, or one that is not a
// string, leaves its field empty.
struct Data {
  std::string Active;      // the promotion is on when exactly "yes"
  std::string Name;        // the promoted game's display name
  std::string ImageIcon;   // address of the icon picture
  std::string ImageStart;  // address of the start picture
  std::string IdGame;      // the promoted game's store identifier (its package name)
};

// The feed's record, or nothing when the text is not one JSON object.
[[nodiscard]] std::optional<Data> read_data(std::string_view text);

// An application identifier of the usual package-name form: two or more
// dot-separated parts of ASCII letters, digits and underscores, each starting
// with a letter, 255 characters at most ("com.quorvel.tessarium"). The
// identifier goes into file names and web addresses, so nothing else is
// accepted.
[[nodiscard]] bool is_application_identifier(std::string_view identifier);

}  // namespace game
