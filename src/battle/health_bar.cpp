/*
 * Keeps a unit's bar in step with its health and takes bar and agent out of play once it falls.
 */
#include "battle/health_bar.h"

namespace game {

void show_health(const engine::Ref<engine::UiImage>& bar, int health, int max_health) {
  if (bar && max_health != 0) {
    // Both casts matter: 30 of 120 fills 0.25, where integer division would give 0.
    bar->fill_amount = static_cast<float>(health) / static_cast<float>(max_health);
  }
}

void hide_health_bar(const engine::Ref<engine::UiImage>& bar,
                     const engine::Ref<engine::SceneObject>& canvas) {
  if (bar) {
    bar->fill_amount = 0.0f;
    bar->object().set_active(false);
  }
  if (canvas) canvas->set_active(false);
}

void leave_crowd(const engine::Ref<engine::NavAgent>& agent) {
  if (!agent) return;
  agent->obstacle = false;
  agent->set_enabled(false);
}

}  // namespace game
