#pragma once

#include <string>

#include "platform/object.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"

namespace game {

// A boss level's champion: the melee model of its level, a head taller, with
// more health and a harder blow, crowned and caped, and a Champion that
// keeps the top bar on its health. Null, with a log line, for a level the
// data does not describe.
engine::SceneObject* build_champion_model(engine::World& world, engine::SceneObject* parent,
                                          const UnitKindSpec& kind, int level,
                                          const std::string& name, const std::string& title);

// The champion's bar at the top of the screen and the banner that opens a
// boss level, on a canvas of their own ("canvas_champion"), hidden until a
// champion shows them.
void build_champion_bar(engine::World& world);

}  // namespace game
