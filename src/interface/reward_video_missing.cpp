/*
 * Lowers the caller's flag, shows a notice for a moment, then undoes both. The flag drops before
 * the wait, so a press in between starts no second notice.
 */
#include "interface/reward_video_missing.h"

#include "platform/log.h"
#include "platform/ui.h"

namespace game {

namespace {
constexpr float message_seconds = 1.5f;
}  // namespace

engine::Routine show_reward_video_missing(bool& click_reward_bool,
                                          engine::Ref<engine::SceneObject> msg_reward_video) {
  click_reward_bool = false;
  engine::log("reward video not available");
  engine::set_shown(msg_reward_video, true);
  co_await engine::wait_seconds(message_seconds);
  click_reward_bool = true;
  engine::set_shown(msg_reward_video, false);
}

}  // namespace game
