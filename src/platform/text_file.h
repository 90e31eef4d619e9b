#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine {

// The largest script or settings file the game reads: far above any real
// one, small enough that a wrong path cannot eat the machine's memory.
inline constexpr std::size_t max_text_file_bytes = 1024 * 1024;

// Reads a whole file into `text`. Only a regular file of at most `max_bytes`
// is read; a folder, a device, a pipe or a longer file is refused at once,
// without waiting on it. Returns an error text naming the file, or nothing.
[[nodiscard]] std::optional<std::string> read_text_file(
    const std::string& path, std::string& text, std::size_t max_bytes = max_text_file_bytes);

}  // namespace engine
