#pragma once

#include <string>
#include <vector>

#include "platform/object.h"

namespace game {

// Shows the unlock model of a level (the lists start at level 2). A count
// with no model in the list shows nothing and says so in the log.
void show_unlock_model(const std::vector<engine::Ref<engine::SceneObject>>& models, int count,
                       const std::string& kind);

}  // namespace game
