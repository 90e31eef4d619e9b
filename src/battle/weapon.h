#pragma once

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/world.h"

namespace game {

class GameController;

// One arrow of an archer's pool. Launched at a victim, it flies straight at
// the victim's current position every frame, so it always arrives; on arrival
// it deals its damage, pays if a player archer shot it, and goes back hidden
// to its rest position for its next use.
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

 private:
  [[nodiscard]] bool game_running() const;
  void return_to_rest();

  glm::vec3 first_pos{0.0f};
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
