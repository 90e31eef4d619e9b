/*
 * Activates the model at a level's list position and leaves the other models as they were.
 */
#include "interface/unlock_model.h"

#include "platform/log.h"
#include "platform/saturating.h"

namespace game {

void show_unlock_model(const std::vector<engine::Ref<engine::SceneObject>>& models, int count,
                       const std::string& kind) {
  // Level 2 gives index 0; level 1 gives -1, rejected below.
  const int index = engine::saturating_sub(count, 2);
  // The sign test must precede the cast, which would turn -1 into a huge index.
  if (index < 0 || static_cast<std::size_t>(index) >= models.size() ||
      !models[static_cast<std::size_t>(index)]) {
    engine::log("no " + kind + " unlock model for level " + std::to_string(count));
    return;
  }
  models[static_cast<std::size_t>(index)]->set_active(true);
}

}  // namespace game
