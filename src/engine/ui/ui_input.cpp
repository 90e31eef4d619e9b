/*
 * Follows a pointer press from down to release and clicks a button only when the release lands on
 * the one pressed. The system remembers that button between calls and repeats the hit test against
 * the current layout.
 */
#include "engine/ui/ui_local.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

void UiButton::bind(Component& component, std::string operation_name) {
  target = Ref<Component>(&component);
  operation = std::move(operation_name);
}

void UiButton::awake() { world().service<UiSystem>(); }

void EventSystem::awake() { world().service<UiSystem>(); }

void UiButton::click() {
  ++clicks_;
  if (on_click) {
    auto action = on_click;  // the action may rebind the button
    action();
  }
  // Read after the callback, so an operation bound by it already applies to this click.
  if (operation.empty()) return;
  if (Component* bound = target.get()) {
    if (!bound->call(operation)) {
      log("button " + object().name + ": no operation named " + operation);
    }
  } else {
    log("button " + object().name + ": nothing bound for " + operation);
  }
}

bool is_point_over_ui(World& world, glm::vec2 screen_point) {
  const auto nodes = screen_ui(world);
  return ui_detail::topmost_at(nodes, screen_point) != nullptr;
}

bool is_pointer_over_ui(World& world) {
  return is_point_over_ui(world, world.input().pointer_position());
}

void UiSystem::on_input() {
  Input& input = world().input();
  const glm::vec2 at = input.pointer_position();

  if (input.pointer_down()) {
    // A new press drops an earlier hold without clicking it.
    if (UiButton* previous = held_.get()) previous->pressed_ = false;
    held_.reset();
    UiButton* button = ui_detail::button_at(world(), at);
    if (button != nullptr && button->interactable) {
      held_ = Ref<UiButton>(button);
      button->pressed_ = true;
    }
    return;
  }

  UiButton* held = held_.get();
  if (held == nullptr) return;
  if (input.pointer_up()) {
    held->pressed_ = false;
    held_.reset();
    // Tested again because the pointer may have slid off, or the button been disabled, since the
    // press.
    if (ui_detail::button_at(world(), at) == held && held->interactable) held->click();
    return;
  }
  // Neither released nor held: the press was lost, so it ends without a click.
  if (!input.pointer_held()) {
    held->pressed_ = false;
    held_.reset();
    return;
  }
  // Sliding off keeps the hold, so sliding back shows the button pressed again.
  held->pressed_ = ui_detail::button_at(world(), at) == held;
}

}  // namespace engine
