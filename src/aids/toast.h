#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

// A short sideways shake of an interface element, back to its place after.
class Shake : public engine::Component {
 public:
  static constexpr float seconds = 0.3f;
  float amplitude = 10.0f;  // points

  void shake();
  void update() override;
  [[nodiscard]] bool shaking() const { return left_ > 0.0f; }

 private:
  float left_ = 0.0f;
  glm::vec2 home_{0.0f};
};

// A one-line message over the board that says why an action did nothing; it
// shakes as it comes and fades after a moment.
class Toast : public engine::Component {
 public:
  static constexpr float seconds = 1.6f;
  static constexpr float fade_seconds = 0.4f;

  engine::Ref<engine::UiImage> panel;
  engine::Ref<engine::UiText> label;

  // Also writes "toast: " and the message to the log.
  void show(const std::string& message);
  void update() override;
  // The message on screen, empty when none is.
  [[nodiscard]] std::string message() const;

 private:
  float left_ = 0.0f;
  float panel_alpha_ = 1.0f;
};

// The messages of the actions that do nothing.
inline constexpr const char* toast_board_full = "Board is full";
inline constexpr const char* toast_not_equal = "Only equal units merge";
inline constexpr const char* toast_off_board = "Drop units on the board";

}  // namespace game
