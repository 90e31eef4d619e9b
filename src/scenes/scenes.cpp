#include "scenes/scenes.h"

#include "platform/ui.h"
#include "platform/world.h"
#include "interface/sound_manager.h"
#include "progress/game_manager.h"
#include "scenes/level_data.h"
#include "scenes/level_scene.h"
#include "scenes/rating_scene.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_layout.h"
#include "startup/start_screen.h"

namespace game {

namespace {
// The first screen holds the singletons that live through the whole run and
// opens the level scene.
void build_start_scene(engine::World& world) {
  auto& manager = world.create_object("GameManager");
  manager.add_component<GameManager>();
  world.create_object("SoundManager").add_component<SoundManager>()->sounds = named_sounds();
  build_remote_ads(world, read_ui_layout(asset_dir_of(world.settings())).remote_ads);
  build_rate_box(world);
  world.create_object("StartScreen").add_component<StartScreen>()->scene_to_load = level_scene_index;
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
