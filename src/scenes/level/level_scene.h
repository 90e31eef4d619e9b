#pragma once

#include <memory>
#include <vector>

#include "platform/world.h"
#include "scenes/level/level_data.h"

namespace game {

// Builds the level scene: the battlefield and its camera, the board cells
// with their unit models, the board controller with both rosters and the
// level templates, the interface and the sound player.
void build_level_scene(engine::World& world, const LevelSceneData& data);

// The level templates: each copy's root carries ManageLevel and its direct
// children are the level's enemy units, a boss level's champion among them.
[[nodiscard]] std::vector<engine::Template> make_level_templates(
    const std::vector<LevelSpec>& levels, std::shared_ptr<const UnitsSpec> units);

// The template of one line-up; `number` is the level as the player reads it.
[[nodiscard]] engine::Template make_level_template(const LevelSpec& level, int number,
                                                   std::shared_ptr<const UnitsSpec> units);

}  // namespace game
