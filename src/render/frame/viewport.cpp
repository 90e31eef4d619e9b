/*
 * Fits a picture of a given shape into an area and turns window positions into picture points. The
 * pointer's mapping goes through the same letterbox that places the picture, so the two agree on
 * where the bars lie.
 */
#include "render/frame/viewport.h"

#include <algorithm>
#include <cmath>

namespace render {

glm::ivec2 fit_size(glm::ivec2 area, glm::vec2 picture) {
  // The tighter side decides: a 540 x 960 picture in 1920 x 1080 has scales 3.556 and 1.125, so it
  // becomes 607 x 1080. An empty area counts as one pixel.
  const float scale = std::min(static_cast<float>(std::max(area.x, 1)) / picture.x,
                               static_cast<float>(std::max(area.y, 1)) / picture.y);
  // Rounded down, so the size never spills out of the area.
  return {std::max(1, static_cast<int>(std::floor(picture.x * scale + 1e-3f))),
          std::max(1, static_cast<int>(std::floor(picture.y * scale + 1e-3f)))};
}

Viewport letterbox(glm::ivec2 drawable, glm::vec2 picture) {
  const glm::ivec2 size = fit_size(drawable, picture);
  return {(drawable.x - size.x) / 2, (drawable.y - size.y) / 2, size.x, size.y};
}

glm::vec2 picture_point(glm::vec2 window_point, glm::ivec2 window_size, glm::ivec2 drawable,
                        glm::vec2 picture) {
  const glm::vec2 density(
      static_cast<float>(drawable.x) / static_cast<float>(std::max(window_size.x, 1)),
      static_cast<float>(drawable.y) / static_cast<float>(std::max(window_size.y, 1)));
  const glm::vec2 pixel = window_point * density;
  const Viewport v = letterbox(drawable, picture);
  // The viewport counts rows from the bottom; the pointer from the top.
  const glm::vec2 top_left(static_cast<float>(v.x),
                           static_cast<float>(drawable.y - v.y - v.height));
  return (pixel - top_left) / v.scale(picture);
}

}  // namespace render
