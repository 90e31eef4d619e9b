#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/figure.h"
#include "render/frame/frame.h"

namespace render {

// A fighter as the interface shows it on cards, unlock panels and buy
// buttons: standing in its gear, seen from the front and a little to its
// side, lit by the world's material. The GPU draws each one once into a
// picture of `portrait_pixels` texels and keeps it, so a frame only names
// it and costs a quad.
struct Portrait {
  engine::Figure::Build build = engine::Figure::Build::Melee;
  engine::Figure::Side side = engine::Figure::Side::Player;
  std::vector<std::string> gear;
  // The same for every portrait that looks the same: the GPU's cache key.
  std::string key;
};

inline constexpr glm::ivec2 portrait_pixels{192, 240};

[[nodiscard]] Portrait portrait_of(const engine::Figure& figure);
[[nodiscard]] std::string portrait_key(const engine::Figure& figure);

// The portrait's scene: the figure's parts, a camera fitted round them with
// a small margin for a picture of `portrait_pixels`, and a sun from the
// front so the face and the tunic are lit.
[[nodiscard]] Frame portrait_frame(const Portrait& portrait);

}  // namespace render
