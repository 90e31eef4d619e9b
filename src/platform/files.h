#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Settings;

// The application's persistent data folder (where the preference store also
// lives), ending with a path separator so that a file name can be appended
// as it is. The folder is created when missing.
[[nodiscard]] std::string persistent_data_path(const Settings& settings);

[[nodiscard]] bool file_exists(const std::string& path);

// A whole file; nothing when it cannot be read or holds more than max_bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_all_bytes(const std::string& path,
                                                                      std::size_t max_bytes);

// Replaces a file's content through a temporary file beside it (the name
// with ".part" added), renamed over the old one, so a crash leaves the old
// file or the new one, never half of either. Returns an error text, empty
// when written.
[[nodiscard]] std::string write_all_bytes(const std::string& path,
                                          std::span<const std::uint8_t> bytes);

// Whether a file of this name (no folder), and the temporary file
// write_all_bytes() writes it through, fit the file systems' limit of 255
// bytes to a name.
[[nodiscard]] bool fits_file_name(std::string_view name);

}  // namespace engine
