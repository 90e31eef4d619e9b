#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

// The detail the renderer paints into a flat ground surface (the field, the
// land round it), from the surface's place in the world: the same spot
// always looks the same, and nothing of it is in the scene's data.
enum class GroundPattern : std::uint8_t { Plain, Grass, Sand, Snow, Cobbles };

// On an object whose MeshRenderer lies flat on the ground: the pattern its
// top shows over its colour. A board's tiles keep their plain look.
class GroundDetail : public Component {
 public:
  GroundPattern pattern = GroundPattern::Plain;
  float strength = 1.0f;  // 0 flat, 1 as designed
  bool mown = false;      // a wide field's stripes under the pattern
};

// On the main camera's object: the sky behind the world, a gradient from the
// top of the picture to the horizon (authored sRGB colours). Without one the
// renderer's own shows.
class Sky : public Component {
 public:
  glm::vec3 top{0.48f, 0.70f, 0.90f};
  glm::vec3 horizon{0.77f, 0.89f, 0.96f};
};

}  // namespace engine
