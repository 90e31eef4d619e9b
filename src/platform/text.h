#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

// A floating text in the scene (the "5$" over a hit unit), drawn by the
// renderer at its object, offset by its layout position.
class TextMesh final : public Component {
 public:
  TextMesh();
  ~TextMesh() override;

  std::string text;
  glm::vec2 anchored_position{0.0f};  // layout offset; x is horizontal
  glm::vec4 color{1.0f};
  float size = 1.0f;
};

}  // namespace engine
