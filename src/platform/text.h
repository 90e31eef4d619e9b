#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

// What a floating text stands for, where the renderer draws more than the
// words: coins fly from a paid hit's text up to the purse.
enum class TextRole { Plain, PaidHit };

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
  TextRole role = TextRole::Plain;
};

}  // namespace engine
