#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace game {

// The multiplier offer on a result panel: a pointer slides along a scale and
// the zone under it picks 2, 3, 4 or 5 times the level's earnings. Claiming
// freezes it and plays a rewarded video that pays the extra; declining keeps
// the earnings. Both end with a reload of the level scene.
class SpinPrize : public engine::Component {
 public:
  // The pointer; its anchored x is the position the zones are read from.
  engine::Ref<engine::RectTransform> arrow;
  engine::Ref<engine::SceneObject> no_thanks_btn;
  float speed_arrow = 400.0f;  // points per second
  float min_dist_arrow = -250.0f;
  float max_dist_arrow = 250.0f;
  engine::Ref<engine::UiText> coin_text;
  bool active = true;
  bool click_reward_bool = true;
  int total_earning = 0;
  int multi = 2;
  engine::Ref<engine::SceneObject> coins;
  engine::Ref<engine::SceneObject> msg_reward_video;

  SpinPrize();

  void start() override;
  void update() override;

  void arrow_spin();
  void multi_number_spin();
  void button_Claim();
  void button_NoThanks();

  // The multiplier of a pointer position, or 0 outside every zone.
  [[nodiscard]] static int zone_multiplier(float x);

  [[nodiscard]] glm::vec2 heading() const { return direction; }

 private:
  engine::Routine no_thanks_wait();
  engine::Routine wait_ads_video();
  engine::Routine wait_ads_interstatial();
  void Complete_ads_video(bool completed, const std::string& advertiser);

  glm::vec2 direction{1.0f, 0.0f};
};

}  // namespace game
