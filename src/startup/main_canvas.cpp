/*
 * Supplies the menu's way into the game: the scene is loaded by name.
 */
#include "startup/main_canvas.h"

#include "platform/world.h"

namespace game {

engine::Ref<MainCanvas> MainCanvas::_instance;

void MainCanvas::open_game_scene() { world().load_scene(game_scene_name); }

}  // namespace game
