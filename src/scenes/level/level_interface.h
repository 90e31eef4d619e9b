#pragma once

#include "platform/mesh.h"
#include "platform/world.h"
#include "scenes/ui_builder.h"

namespace game {

class UiManager;
struct UnitsSpec;

// The level scene's interface: UiManager with every panel of the layout,
// the settings, the reward wheel, the collection cards and the unlock
// panels, each button bound to the operation it calls.
UiManager& build_level_interface(engine::World& world, const UiLayout& layout,
                                 const UnitsSpec& units, engine::MeshRenderer& board_mesh);

}  // namespace game
