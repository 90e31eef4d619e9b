/*
 * Both components run on a countdown: `left_` above zero means active, a call to show() or shake()
 * refills it, and update() drains it by the frame time. The resting position and panel alpha are
 * taken only when idle, so a restart halfway does not mistake a shifted or faded value for the
 * resting one.
 */
#include "aids/toast.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/texts.h"
#include "platform/world.h"

namespace game {

void Shake::shake() {
  auto* rect = object().get_component<engine::RectTransform>();
  if (rect == nullptr) return;
  if (!shaking()) home_ = rect->anchored_position;
  left_ = seconds;
}

void Shake::update() {
  if (!shaking()) return;
  auto* rect = object().get_component<engine::RectTransform>();
  if (rect == nullptr) return;
  left_ = std::max(0.0f, left_ - world().delta_time());
  // Three swings that die away.
  const float t = 1.0f - left_ / seconds;
  // At 0.075 s, t is 0.25, the sine is -1 and the default shift is -7.5 points. At the end t is 1,
  // which puts the element exactly home.
  const float swing = std::sin(t * 6.0f * 3.14159265f) * (1.0f - t);
  rect->anchored_position = home_ + glm::vec2(amplitude * swing, 0.0f);
}

void Toast::show(const std::string& message) {
  // In the log too, so a run without a window tells what the player was told.
  engine::log("toast: " + message);
  if (!label || !panel) return;
  if (left_ <= 0.0f) panel_alpha_ = panel->color.w;
  label->text = engine::tr(message);
  left_ = seconds;
  object().set_active(true);
  label->color.w = 1.0f;
  panel->color.w = panel_alpha_;
  if (auto* wobble = object().get_component<Shake>()) wobble->shake();
}

void Toast::update() {
  if (!label || !panel || left_ <= 0.0f) return;
  left_ = std::max(0.0f, left_ - world().delta_time());
  // Opaque until the last 0.4 s; with 0.1 s left the alpha is a quarter.
  const float shown = std::clamp(left_ / fade_seconds, 0.0f, 1.0f);
  label->color.w = shown;
  panel->color.w = panel_alpha_ * shown;
  if (left_ <= 0.0f) {
    // Restored before hiding, since the next show() reads this alpha as the resting one.
    panel->color.w = panel_alpha_;
    label->color.w = 1.0f;
    object().set_active(false);
  }
}

std::string Toast::message() const { return left_ > 0.0f && label ? label->text : std::string(); }

}  // namespace game
