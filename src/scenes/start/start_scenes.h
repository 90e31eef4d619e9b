#pragma once

namespace engine {
class World;
}

namespace game {

// The first scene, "splash": the singletons of the run, the configuration
// loader with its loading indicator (Loading) and what follows it
// (Loading1: the progress store, the splash controller and the play and
// quit buttons), and the no-connection popup. Laid out by assets/start.json.
void build_splash_scene(engine::World& world);

// The menu scene, "menu": its own copies of the singletons, the menu
// controller with its play button, and the no-connection popup.
void build_menu_scene(engine::World& world);

}  // namespace game
