#pragma once

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

// Keeps a loading bar moving while the length of the wait is unknown: the
// bar fills from the left, then empties towards the right, over and over.
class LoadingBar : public engine::Component {
 public:
  engine::Ref<engine::UiImage> bar;
  float cycle_seconds = 1.6f;

  void update() override;

 private:
  float elapsed_ = 0.0f;
};

}  // namespace game
