/*
 * Hands the world the name, build index and builder function of the splash, level and menu scenes,
 * and forwards button lookups to the engine.
 */
#include "scenes/scenes.h"

#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"
#include "scenes/level/level_scene.h"
#include "scenes/start/start_scenes.h"

namespace game {

std::optional<glm::vec2> locate_button(engine::World& world, const std::string& name) {
  return engine::locate_button(world, name);
}

void register_scenes(engine::World& world) {
  world.register_scene(splash_scene_name, splash_scene_index, build_splash_scene);
  // The level data is read when the builder runs, not at registration.
  world.register_scene(level_scene_name, level_scene_index, [](engine::World& w) {
    build_level_scene(w, read_level_scene_data(asset_dir_of(w.settings())));
  });
  world.register_scene(menu_scene_name, menu_scene_index, build_menu_scene);
}

}  // namespace game
