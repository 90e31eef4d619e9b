#pragma once

#include "platform/world.h"
#include "scenes/ui_builder.h"

namespace game {

// The player's aids on the level scene, over the interface of the layout's
// "canvas_aids": the first-run guide, the battle speed switch, the army
// strength bar, the failure toasts, the merge preview, the prices on the
// advert buttons and the earnings written as coins. Buttons are bound later
// with the rest of the layout.
void build_player_aids(engine::World& world, const BuiltUi& built);

}  // namespace game
