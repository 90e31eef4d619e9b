/*
 * Polls Escape on each update and requests a quit through the world.
 */
#include "startup/back_key.h"

#include "platform/input.h"
#include "platform/world.h"

namespace game {

void BackKey::update() {
  if (world().input().key_down(engine::Key::Escape)) world().request_quit();
}

}  // namespace game
