#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

enum class Shape { Box, Cylinder, Capsule, Sphere, Cone, Plane, Diamond };

// A simple solid drawn by the renderer at its object's placement: the board,
// the cells' highlight, the units' bodies, the arrows. Switching it off hides
// only the drawing, never the object.
class MeshRenderer : public Component {
 public:
  Shape shape = Shape::Box;
  glm::vec3 size{1.0f};      // extent along the object's axes, before its scale
  glm::vec3 offset{0.0f};    // from the object's origin, in its space
  glm::vec4 color{1.0f};     // linear RGBA
  bool enabled = true;
  std::string label;         // a short text drawn over it (a unit's level), may be empty
};

}  // namespace engine
