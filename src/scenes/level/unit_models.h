#pragma once

#include <string>

#include "platform/object.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"

namespace game {

// A melee model of a level: its body, Monster, animator, navigation agent,
// attack sound source and health bar. Null, with a log line, for a level the
// data does not describe.
engine::SceneObject* build_monster_model(engine::World& world, engine::SceneObject* parent,
                                         const UnitKindSpec& kind, int level, bool is_enemy,
                                         const std::string& name);

// An archer model of a level: its body, Warrior, animator and health bar.
engine::SceneObject* build_warrior_model(engine::World& world, engine::SceneObject* parent,
                                         const UnitKindSpec& kind, int level, bool is_enemy,
                                         const std::string& name);

}  // namespace game
