/*
 * Slides a pointer over a scale of multipliers and turns its place into a prize. While active is
 * set, update() moves the arrow first and reads the zone under it second, so the text and multi
 * fit the position just set. Claiming or declining clears active and so freezes them. A claim goes
 * on to the rewarded video, whose callback carries the frozen sum because it may outlive the
 * wheel.
 */
#include "interface/spin_prize.h"

#include <algorithm>
#include <array>

#include "ads/remote_ads.h"
#include "interface/reward_video_missing.h"
#include "interface/sound_manager.h"
#include "interface/ui_manager.h"
#include "platform/ads.h"
#include "platform/log.h"
#include "platform/saturating.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

namespace {
constexpr float no_thanks_delay = 1.5f;
constexpr float coins_seconds = 1.0f;
constexpr glm::vec2 rightward{1.0f, 0.0f};
constexpr glm::vec2 leftward{-1.0f, 0.0f};

// Lower bound included, upper excluded. The middle zone is off centre.
struct Zone {
  float from;
  float to;
  int multiplier;
};
// Neighbours share a border, so there is no gap from -250 to 250: -52 already belongs to the 5
// zone and 57 to the 4 zone.
constexpr std::array<Zone, 5> zones{{
    {-250.0f, -160.0f, 2},
    {-160.0f, -52.0f, 3},
    {-52.0f, 57.0f, 5},
    {57.0f, 165.0f, 4},
    {165.0f, 250.0f, 2},
}};

}  // namespace

SpinPrize::SpinPrize() {
  expose("button_Claim", [this] { button_Claim(); });
  expose("button_NoThanks", [this] { button_NoThanks(); });
}

int SpinPrize::zone_multiplier(float x) {
  for (const Zone& zone : zones) {
    if (x >= zone.from && x < zone.to) return zone.multiplier;
  }
  return 0;
}

void SpinPrize::start() {
  direction = rightward;
  start_routine(no_thanks_wait());
}

void SpinPrize::update() {
  if (!active) return;
  arrow_spin();
  multi_number_spin();
}

void SpinPrize::arrow_spin() {
  if (!arrow) return;
  const float step = speed_arrow * world().delta_time();
  const float x = arrow->anchored_position.x;
  // The exact comparison holds because direction is only given one of the two constants, or the
  // equal initial value.
  const float moved = direction == rightward ? x + step : x - step;
  // The turn is decided before clamping: a step of 20 from 240 gives 260, so the arrow stops at
  // 250, heads left and stands at 230 after the next such step.
  if (moved >= max_dist_arrow) {
    direction = leftward;
  } else if (moved <= min_dist_arrow) {
    direction = rightward;
  }
  arrow->anchored_position.x = std::clamp(moved, min_dist_arrow, max_dist_arrow);
}

void SpinPrize::multi_number_spin() {
  // Read afresh each frame, so earnings that arrive late still count.
  if (UiManager::instance) total_earning = UiManager::instance->total_coin_in_level;
  if (!arrow) return;
  const int zone = zone_multiplier(arrow->anchored_position.x);
  // At 250 the arrow is in no zone, as the upper bound is excluded; the text and multi of the last
  // zone found then stay.
  if (zone == 0) return;
  if (coin_text) {
    coin_text->text = std::to_string(engine::saturating_mul(total_earning, zone)) + "M";
  }
  multi = zone;
}

void SpinPrize::button_Claim() {
  // Stops the wheel before the routine starts, so multi stays at the zone that was pressed during
  // the waits that follow.
  active = false;
  start_routine(wait_ads_video());
}

engine::Routine SpinPrize::no_thanks_wait() {
  co_await engine::wait_seconds(no_thanks_delay);
  engine::set_shown(no_thanks_btn, true);
}

engine::Routine SpinPrize::wait_ads_video() {
  engine::Advertising& package = world().ads();
  if (package.is_rewarded_video_available()) {
    play_sound("coin");
    engine::set_shown(coins, true);
    co_await engine::wait_seconds(coins_seconds);
    engine::set_shown(coins, false);
    // The video can close after this wheel is gone (a reload in between).
    // The player may decline while the video is on its way; the reload then
    // removes the wheel. A watched video still pays what the wheel showed.
    const engine::Ref<SpinPrize> self(this);
    // The earnings themselves are in the purse already: 100 earned at a multiplier of 4 leaves 300
    // to pay.
    const int frozen_extra = engine::saturating_mul(total_earning, multi - 1);
    package.show_rewarded_video(
        [self, frozen_extra](bool completed, const std::string& advertiser) {
          // A living wheel pays and reloads by itself; the return keeps the code below from paying
          // a second time.
          if (SpinPrize* wheel = self.get()) {
            wheel->Complete_ads_video(completed, advertiser);
            return;
          }
          log_rewarded_close(advertiser, completed);
          if (!completed) return;
          // increase_money() also renews the purse label; without a manager the store is written
          // directly. No scene is loaded here, as the wheel's own is already gone.
          if (UiManager::instance) {
            UiManager::instance->increase_money(frozen_extra);
          } else if (GameManager::instance) {
            GameManager::instance->setcoin(
                engine::saturating_add(GameManager::instance->getcoin(), frozen_extra));
          }
          engine::log("the wheel was gone when its video closed; its reward was paid all the same");
        });
  } else if (click_reward_bool) {
    start_routine(show_reward_video_missing(click_reward_bool, msg_reward_video));
  }
}

void SpinPrize::Complete_ads_video(bool completed, const std::string& advertiser) {
  log_rewarded_close(advertiser, completed);
  if (!completed) return;
  // The battle has paid the earnings once already.
  if (UiManager::instance) {
    UiManager::instance->increase_money(engine::saturating_mul(total_earning, multi - 1));
  }
  world().load_scene(world().active_scene_index());
}

void SpinPrize::button_NoThanks() {
  play_sound("coin");
  engine::set_shown(coins, true);
  // Freezes the wheel while the coins are shown; the routine then hides them and loads the level
  // again.
  active = false;
  start_routine(wait_ads_interstatial());
}

engine::Routine SpinPrize::wait_ads_interstatial() {
  co_await engine::wait_seconds(coins_seconds);
  engine::set_shown(coins, false);
  world().load_scene(world().active_scene_index());
}

}  // namespace game
