#pragma once

#include <string>

#include "platform/object.h"
#include "startup/connection_screen.h"

namespace game {

// The menu screen's gate into the game; it lives and ends with the menu scene.
class MainCanvas : public ConnectionScreen {
 public:
  // Never set: the menu keeps no single instance.
  static engine::Ref<MainCanvas> _instance;

  // Name of the game scene.
  std::string game_scene_name = "levels";

 protected:
  void open_game_scene() override;
};

}  // namespace game
