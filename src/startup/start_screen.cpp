/*
 * Loads the scene at the configured build index when the component starts.
 */
#include "startup/start_screen.h"

#include "platform/world.h"

namespace game {

void StartScreen::start() { world().load_scene(scene_to_load); }

}  // namespace game
