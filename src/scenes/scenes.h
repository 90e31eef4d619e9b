#pragma once

#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace engine {
class World;
}

namespace game {

// Scene names and build indices the game loads.
inline constexpr const char* splash_scene_name = "splash";
inline constexpr int splash_scene_index = 0;
inline constexpr const char* level_scene_name = "levels";
inline constexpr int level_scene_index = 1;
inline constexpr const char* menu_scene_name = "menu";
inline constexpr int menu_scene_index = 2;

// Registers every scene of the game with the world.
void register_scenes(engine::World& world);

// The on-screen centre of a clickable button of the running scene, found by
// its object name; nothing when no such button is shown.
std::optional<glm::vec2> locate_button(engine::World& world, const std::string& name);

}  // namespace game
