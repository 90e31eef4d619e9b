#pragma once

#include <cstddef>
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

// The words after the identifier in the names of the promoted game's two
// cached pictures.
inline constexpr std::string_view picture_words[] = {"icon", "start"};

// An application identifier of the usual package-name form: two or more
// dot-separated parts of ASCII letters, digits and underscores, each starting
// with a letter ("com.quorvel.tessarium"), short enough that the cached
// pictures' file names made from it fit a file name. The identifier goes into
// file names and web addresses, so nothing else is accepted.
[[nodiscard]] bool is_application_identifier(std::string_view identifier);

// The promoted game's name as the panel shows it: a feed may send any
// length, so at most max_shown_name characters, cut between two UTF-8
// characters with an ellipsis after the cut.
inline constexpr std::size_t max_shown_name = 64;
[[nodiscard]] std::string shown_name(std::string_view name);

}  // namespace game
