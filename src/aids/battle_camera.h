#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace game {

class BattleSpeed;
class BattleUnit;
class GameController;

// Where the camera stands and what it looks at.
struct CameraPlace {
  glm::vec3 position{0.0f};
  glm::vec3 look_at{0.0f, 0.0f, 1.0f};
};

// The camera's drama, on the main camera's object: the board's framing while
// the player prepares, a short push-in to the battle's framing when the fight
// starts, a small shake on heavy hits, and on the blow that ends the battle a
// moment of slow motion with a zoom on where it fell. It only moves the camera
// and slows the clock the player watches, never a step of the battle itself:
// it draws from no random generator and touches no unit. Its times are real
// seconds, so the slow motion does not slow the camera's own moves.
class BattleCamera : public engine::Component {
 public:
  CameraPlace board_place;
  CameraPlace battle_place;
  float push_seconds = 0.7f;
  // The slow motion of the last blow: real seconds at x1 (halved at x2) and
  // how fast the game runs meanwhile.
  float slow_seconds = 1.2f;
  float slow_scale = 0.3f;
  // The share of its distance to the last blow that the camera closes.
  float zoom = 0.5f;
  // A blow that takes at least this share of its victim's full health is
  // heavy and shakes the camera by up to `shake_size` world units.
  float heavy_share = 0.4f;
  float shake_size = 0.12f;
  float shake_seconds = 0.3f;
  // Off with the setting render.shake=0.
  bool shake = true;

  void start() override;
  void update() override;

  // What the last frame added to the framing: the shake alone.
  [[nodiscard]] glm::vec3 shake_offset() const { return shake_offset_; }
  [[nodiscard]] bool slow_motion() const { return slow_left_ > 0.0f; }

 private:
  struct Watched {
    engine::Ref<BattleUnit> unit;
    int health = 0;
    bool active = true;
  };
  void watch_units();
  // Looks for heavy hits and falls since the last frame; true when a unit fell.
  bool read_blows(glm::vec3& fallen_at);
  void begin_slow_motion(glm::vec3 at);
  void place_camera(float real_dt);

  engine::Ref<GameController> board_;
  engine::Ref<BattleSpeed> speed_;
  std::vector<Watched> watched_;
  bool fighting_ = false;
  bool ended_ = false;
  float push_ = 0.0f;  // 0: the board's framing, 1: the battle's
  float slow_left_ = 0.0f;
  float slow_length_ = 0.0f;
  glm::vec3 blow_at_{0.0f};
  float shake_left_ = 0.0f;
  float shake_time_ = 0.0f;
  glm::vec3 shake_offset_{0.0f};
  // Where the camera was last put, and the transform that gave: once the
  // push is over it stands still, and is put again only when that changes.
  bool placed_ = false;
  glm::vec3 placed_at_{0.0f};
  glm::vec3 placed_look_{0.0f};
  glm::vec3 placed_local_{0.0f};
  glm::quat placed_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace game
