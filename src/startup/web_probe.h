#pragma once

#include <cstddef>
#include <string>

namespace engine {
class World;
}

namespace game {

// The characters the synchronous probe keeps from the start of a page.
inline constexpr std::size_t probe_characters = 80;

// The one synchronous connectivity probe of the first screens: a plain GET of
// `resource` that holds the frame for at most net.probe_timeout_seconds (2 by
// default). It reads only the start of the page, so a large or slow home page
// still counts as a connection once its first 80 bytes are in. With a status
// of 200 to 298 the result is those bytes (all of a shorter body), padded
// with NUL characters to exactly 80; any other status gives the empty
// string, and so does every failure (no network, a refused or broken
// connection, a time-out, an error status).
[[nodiscard]] std::string get_html_from_uri(engine::World& world, const std::string& resource);

}  // namespace game
