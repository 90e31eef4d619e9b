#pragma once

#include "platform/object.h"

namespace game {

// The game's first screen hands over to the level scene on its first frame,
// after the singletons it holds have been created.
class StartScreen : public engine::Component {
 public:
  // Build index of the scene that follows.
  int scene_to_load = 1;

  void start() override;
};

}  // namespace game
