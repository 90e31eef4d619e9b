/*
 * Passes the shared instance to keep_single at creation and loads the game scene by build index.
 */
#include "startup/splash_scene_manager.h"

#include "platform/world.h"

namespace game {

engine::Ref<SplashSceneManager> SplashSceneManager::_instance;

void SplashSceneManager::awake() { keep_single(_instance); }

void SplashSceneManager::open_game_scene() { world().load_scene(game_scene_index); }

}  // namespace game
