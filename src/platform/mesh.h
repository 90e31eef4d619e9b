#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

enum class Shape { Box, Cylinder, Capsule, Sphere, Cone, Plane, Diamond };

// A square drawn flat on the top of a mesh (a board's cells), in the
// object's space: centre and extent across x and z.
struct MeshTile {
  glm::vec2 centre{0.0f};
  glm::vec2 size{1.0f};
};

// A simple solid drawn by the renderer at its object's placement: the board,
// the cells' highlight, the units' bodies, the arrows. Switching it off hides
// only the drawing, never the object.
class MeshRenderer : public Component {
 public:
  Shape shape = Shape::Box;
  glm::vec3 size{1.0f};    // extent along the object's axes, before its scale
  glm::vec3 offset{0.0f};  // from the object's origin, in its space
  glm::vec4 color{1.0f};   // linear RGBA
  bool enabled = true;
  // Scenery beyond the field leaves the sun's shadow map alone: its shadows
  // would fall where the map does not reach, and drawing it there costs.
  bool casts_shadow = true;
  std::string label;  // a short text drawn over it (a unit's level), may be empty
  // Drawn on its top, and hidden with it when it is switched off.
  std::vector<MeshTile> tiles;
  glm::vec4 tile_color{1.0f};
};

}  // namespace engine
