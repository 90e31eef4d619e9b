#pragma once

#include "platform/object.h"
#include "platform/routine.h"

namespace game {

// Tells the player that no rewarded video is ready: the message stays up for
// a moment, and the button that asked does not ask again until it is gone.
// `click_reward_bool` is the asking button's own flag; it belongs to the
// component that runs the routine, so it lives as long as the routine does.
[[nodiscard]] engine::Routine show_reward_video_missing(
    bool& click_reward_bool, engine::Ref<engine::SceneObject> msg_reward_video);

}  // namespace game
