#pragma once

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <glm/glm.hpp>
#include <stb_image.h>

namespace testing_support {

// A screenshot the window wrote, read back for its pixels.
class WindowPicture {
 public:
  explicit WindowPicture(const std::filesystem::path& path) {
    unsigned char* data = stbi_load(path.string().c_str(), &width, &height, nullptr, 3);
    if (data == nullptr) return;
    pixels.assign(data,
                  data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    stbi_image_free(data);
  }
  [[nodiscard]] bool loaded() const { return !pixels.empty(); }

  // The mean colour (0..255) of the pixels within `radius` of a point.
  [[nodiscard]] glm::vec3 at(glm::vec2 p, int radius = 2) const {
    glm::vec3 sum(0.0f);
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        const int x = static_cast<int>(std::lround(p.x)) + dx;
        const int y = static_cast<int>(std::lround(p.y)) + dy;
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const unsigned char* px =
            &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                    3];
        sum += glm::vec3(px[0], px[1], px[2]);
        ++n;
      }
    }
    return n == 0 ? glm::vec3(0.0f) : sum / static_cast<float>(n);
  }

  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

inline std::string describe(glm::vec3 c) {
  // '(' as a character: g++ 12 at -O3 warns falsely (-Wrestrict) on a string
  // literal put in front of a temporary string.
  return '(' + std::to_string(static_cast<int>(c.x)) + ", " +
         std::to_string(static_cast<int>(c.y)) + ", " + std::to_string(static_cast<int>(c.z)) + ')';
}

}  // namespace testing_support
