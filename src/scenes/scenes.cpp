#include "scenes/scenes.h"

#include "platform/ui.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "scenes/level_data.h"
#include "scenes/level_scene.h"

namespace game {

namespace {
// The first screen: for now it holds the progress store.
void build_start_scene(engine::World& world) {
  auto& manager = world.create_object("GameManager");
  manager.add_component<GameManager>();
}
}  // namespace

std::optional<glm::vec2> locate_button(engine::World& world, const std::string& name) {
  return engine::locate_button(world, name);
}

void register_scenes(engine::World& world) {
  world.register_scene(start_scene_name, start_scene_index, build_start_scene);
  world.register_scene(level_scene_name, level_scene_index, [](engine::World& w) {
    build_level_scene(w, read_level_scene_data(asset_dir_of(w.settings())));
  });
}

}  // namespace game
