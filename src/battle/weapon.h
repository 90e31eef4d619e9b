#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"
#include "platform/world.h"

namespace game {

class GameController;

// One arrow of an archer's pool. Launched at a victim, it leaves the archer's
// hand and flies in the world, straight at the middle of the victim's body
// every frame, so it always arrives and never swings with the archer's turns;
// on arrival it deals its damage, pays if a player archer shot it, and goes
// back hidden to its rest place on the archer for its next use.
class Weapon : public engine::Component {
 public:
  // Units per second; the same for every arrow.
  static constexpr float flight_speed = 35.0f;
  // Close enough to count as landed.
  static constexpr float landing_distance = 0.05f;

  // Kept for the editor: the flight's speed is fixed and `target` unused.
  float speed_weapon = 0.0f;
  engine::Ref<engine::SceneObject> target;
  // The unit the arrow flies to.
  engine::Ref<engine::SceneObject> enemy;
  int damage = 0;
  int hit_coin = 0;
  bool is_active = false;
  // Shot by an enemy archer: pays nothing.
  bool is_enemy = false;
  engine::Template hiteffect;

  void start() override;
  void update() override;

  // The archer has filled in the victim and the values; the argument is unused.
  void start_follow(engine::SceneObject* tr);
  void on_reached();
  void instantiate_text_coin(const engine::Template& pref);

  [[nodiscard]] glm::vec3 rest_position() const { return first_pos; }

  // Where arrows strike a unit: the middle of its body.
  [[nodiscard]] static glm::vec3 aim_point(const engine::SceneObject& unit);

 private:
  [[nodiscard]] bool game_running() const;
  void return_to_rest();

  glm::vec3 first_pos{0.0f};
  // The rest place on the archer, which turns and so moves it in the world.
  engine::Ref<engine::SceneObject> rest_parent;
  glm::vec3 rest_local_position{0.0f};
  glm::quat rest_local_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
