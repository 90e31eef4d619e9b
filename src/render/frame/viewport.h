#pragma once

#include <glm/glm.hpp>

namespace render {

// Where the picture goes in the window's drawable, in pixels from the
// bottom left (as GL counts).
struct Viewport {
  int x = 0;
  int y = 0;
  int width = 540;
  int height = 960;

  // Output pixels per point of the picture.
  [[nodiscard]] float scale(glm::vec2 picture) const {
    return static_cast<float>(height) / picture.y;
  }
};

// The largest rectangle of the picture's shape centred in a drawable of
// that size: bars left and right in a wide window, above and below in a
// tall one.
Viewport letterbox(glm::ivec2 drawable, glm::vec2 picture);

// A pointer position in window coordinates (origin top left) as a point
// of the picture, for a window whose drawable may have more pixels than
// its coordinates (high-density screens). Points in the bars fall outside
// the picture's rectangle.
glm::vec2 picture_point(glm::vec2 window_point, glm::ivec2 window_size, glm::ivec2 drawable,
                        glm::vec2 picture);

// The largest size of the picture's shape that fits an area, in whole pixels.
glm::ivec2 fit_size(glm::ivec2 area, glm::vec2 picture);

}  // namespace render
