#pragma once

#include "platform/object.h"
#include "startup/connection_screen.h"

namespace game {

// The splash screen's gate into the game. The first copy survives every
// scene load, so Escape quits from any later scene; a copy brought by
// loading the splash again removes itself at creation.
class SplashSceneManager : public ConnectionScreen {
 public:
  static engine::Ref<SplashSceneManager> _instance;

  // Build index of the game scene.
  int game_scene_index = 1;

  void awake() override;

 protected:
  void open_game_scene() override;
};

}  // namespace game
