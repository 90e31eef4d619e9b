#pragma once

#include "platform/object.h"

namespace game {

// Quits the game when Escape (the back button) goes down. The splash screen
// carries one on its canvas, so the key quits from the first frame: while
// the configuration loads and during the pause after it, before the splash
// controller that takes the key over in later scenes is shown.
class BackKey : public engine::Component {
 public:
  void update() override;
};

}  // namespace game
