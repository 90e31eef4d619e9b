/*
 * Drives the battle camera from what changes between frames. After start() sets the board's
 * framing, nothing moves until the board leaves its preparing phase; the first frame after that
 * records the units' health and active flags, and later frames compare against that record to find
 * heavy hits and falls. Hits feed the shake, the latest fall gives the spot for the closing slow
 * motion, and both meet in one placement at the end of the frame. The countdowns use real time
 * because the slow motion changes the game's time scale.
 */
#include "aids/battle_camera.h"

#include <algorithm>
#include <cmath>

#include "aids/battle_speed.h"
#include "battle/monster.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace game {

namespace {

// Eases from 0 at edge0 to 1 at edge1 and stays flat outside them. The edges must differ, since
// their gap is the divisor; smooth(0.65, 1.0, 0.825) has t = 0.5 and gives 0.5.
float smooth(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

CameraPlace between(const CameraPlace& a, const CameraPlace& b, float t) {
  return {a.position + (b.position - a.position) * t, a.look_at + (b.look_at - a.look_at) * t};
}

}  // namespace

void BattleCamera::start() {
  board_ = world().find_object_of_type<GameController>(true);
  speed_ = world().find_object_of_type<BattleSpeed>(true);
  shake = shake && world().settings().get_flag("render.shake", true);
  object().set_position(board_place.position);
  object().look_at(board_place.look_at);
}

void BattleCamera::update() {
  const float real_dt = world().real_delta_time();
  const GameController::Phase phase = board_ ? board_->phase() : GameController::Phase::preparing;
  if (phase == GameController::Phase::preparing) return;
  if (!fighting_) {
    fighting_ = true;
    watch_units();
  }
  glm::vec3 fallen_at{0.0f};
  const bool fell = read_blows(fallen_at);
  // Kept across frames, so the slow motion still knows the last fall when the board reports the
  // end in a later frame.
  if (fell) blow_at_ = fallen_at;
  if (phase == GameController::Phase::over && !ended_) {
    ended_ = true;
    begin_slow_motion(blow_at_);
  } else if (slow_left_ > 0.0f) {
    slow_left_ -= real_dt;
    if (slow_left_ <= 0.0f) {
      slow_left_ = 0.0f;
      world().set_time_scale(1.0f);
    }
  }
  place_camera(real_dt);
}

void BattleCamera::watch_units() {
  watched_.clear();
  for (Monster* unit : world().components_of_exact_type<Monster>()) {
    watched_.push_back({unit, unit->health, unit->active});
  }
  for (Warrior* unit : world().components_of_exact_type<Warrior>()) {
    watched_.push_back({unit, unit->health, unit->active});
  }
}

bool BattleCamera::read_blows(glm::vec3& fallen_at) {
  int falls = 0;
  glm::vec3 sum{0.0f};
  for (Watched& watched : watched_) {
    const BattleUnit* unit = watched.unit.get();
    if (unit == nullptr) continue;
    const int lost = watched.health - unit->health;
    // With the default share of 0.4, a unit of 100 full health shakes the camera from a loss of 40
    // within one frame. Several smaller hits in the same frame add up, as only the difference in
    // health is seen.
    if (lost > 0 && unit->max_health > 0 &&
        static_cast<float>(lost) >= heavy_share * static_cast<float>(unit->max_health)) {
      shake_left_ = shake_seconds;
    }
    if (watched.active && !unit->active) {
      ++falls;
      sum += unit->object().position();
    }
    watched.health = unit->health;
    watched.active = unit->active;
  }
  if (falls == 0) return false;
  // Units that fall in the same frame share one spot, the middle between them.
  fallen_at = sum / static_cast<float>(falls);
  return true;
}

void BattleCamera::begin_slow_motion(glm::vec3 at) {
  blow_at_ = at;
  const int speed = speed_ ? std::max(speed_->speed(), 1) : 1;
  // At x2 the default 1.2 seconds become 0.6. A length of zero leaves the clock untouched, because
  // update() restores the time scale only while a countdown is running.
  slow_length_ = slow_seconds / static_cast<float>(speed);
  slow_left_ = slow_length_;
  if (slow_left_ > 0.0f) world().set_time_scale(slow_scale);
}

void BattleCamera::place_camera(float real_dt) {
  if (push_seconds > 0.0f) {
    push_ = std::min(1.0f, push_ + real_dt / push_seconds);
  } else {
    push_ = 1.0f;
  }
  CameraPlace place = between(board_place, battle_place, smooth(0.0f, 1.0f, push_));
  if (slow_length_ > 0.0f && slow_left_ > 0.0f) {
    // In quickly, a hold on the fall, and out again before the clock is back.
    const float u = 1.0f - slow_left_ / slow_length_;
    // The weight climbs to 1 over the first quarter, holds until u = 0.65 and is back to 0 at u =
    // 1, so the normal framing returns without a jump.
    const float in = smooth(0.0f, 0.25f, u) * (1.0f - smooth(0.65f, 1.0f, u));
    const glm::vec3 target = blow_at_ + glm::vec3(0.0f, 0.7f, 0.0f);
    // Keeps the viewing direction and shortens the distance: a zoom of 0.5 stands half as far from
    // the fall as the framing does from its own target.
    const CameraPlace close{target + (place.position - place.look_at) * (1.0f - zoom), target};
    place = between(place, close, in);
  }
  shake_offset_ = glm::vec3(0.0f);
  if (shake && shake_left_ > 0.0f) {
    shake_time_ += real_dt;
    const float strength = shake_size * shake_left_ / shake_seconds;
    shake_offset_ = (object().right() * std::sin(shake_time_ * 53.0f) +
                     object().up() * std::sin(shake_time_ * 41.0f + 1.3f)) *
                    strength;
    shake_left_ = std::max(0.0f, shake_left_ - real_dt);
  }
  const glm::vec3 at = place.position + shake_offset_;
  const glm::vec3 look = place.look_at + shake_offset_;
  engine::SceneObject& camera = object();
  // The local transform is compared too, so the camera is put back if something else moved it.
  // Under a parent it is placed each frame, since the parent can move it without changing its
  // local values.
  if (placed_ && at == placed_at_ && look == placed_look_ && camera.parent() == nullptr &&
      camera.local_position() == placed_local_ && camera.local_rotation() == placed_rotation_) {
    return;
  }
  camera.set_position(at);
  camera.look_at(look);
  placed_ = true;
  placed_at_ = at;
  placed_look_ = look;
  placed_local_ = camera.local_position();
  placed_rotation_ = camera.local_rotation();
}

}  // namespace game
