#pragma once

#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace game {

// The bar's fill follows health over the starting health.
void show_health(const engine::Ref<engine::UiImage>& bar, int health, int max_health);

// A fallen unit's bar: emptied, its own object and the unit's canvas hidden.
void hide_health_bar(const engine::Ref<engine::UiImage>& bar,
                     const engine::Ref<engine::SceneObject>& canvas);

// A fallen unit leaves the crowd: the living walk over it.
void leave_crowd(const engine::Ref<engine::NavAgent>& agent);

}  // namespace game
