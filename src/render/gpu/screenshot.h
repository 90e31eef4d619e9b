#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// Writes RGBA rows (top to bottom) to a PNG file; false when it cannot.
bool save_png(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& rgba);

}  // namespace render
