#pragma once

#include <memory>
#include <string>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class Enemies;
class Players;
class GameController;

// A melee unit: a board model of the player or a child of the level object
// for the enemy. It stands still on the board and walks to its target on the
// battlefield once the fight starts.
class Monster final : public engine::Component {
 public:
  int damage = 0;
  int health = 0;
  // The starting health, taken at start: the health bar's denominator.
  int max_health = 0;
  engine::Ref<engine::SceneObject> canvas_parrent;
  // The middle of the body, where arrows strike; unset: the unit's origin.
  engine::Ref<engine::SceneObject> hit_point;
  engine::Ref<engine::UiImage> bar_field;
  engine::Ref<engine::SceneObject> target;
  float time_between_hit = 1.0f;
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::NavAgent> agent;
  // Alive.
  bool active = true;
  bool fight = false;
  bool is_enemy = false;
  std::shared_ptr<const engine::AudioClip> Attack;
  engine::Ref<engine::SceneObject> deatheffect;
  engine::Template text_pref;
  int hit_coin = 0;
  // The state last played; a unit is created standing.
  std::string current_anim = "idle";
  engine::Template hiteffect;

  // Closer than this along its path, a unit stops walking and fights.
  static constexpr float reach_distance = 2.0f;

  Monster();

  void start() override;
  void update() override;

  // The reach test of the walk on the remaining path length.
  [[nodiscard]] static bool within_reach(float remaining_path) {
    return remaining_path < reach_distance;
  }

  // Sets off towards a unit: agent on, "run", and the unit becomes the target.
  void set_destination(engine::SceneObject* tar);
  // Plays a state unless it is the one last played.
  void animate_monster(const std::string& name_anim);
  // A hit taken: a melee blow or an arrow. At 0 or below the unit dies.
  void decrease_health(int nbr);
  // The feedback and payment of a paying hit on `enemy`.
  void instantiate_text_coin(engine::SceneObject* enemy, const engine::Template& pref);
  // Animation events of the attack.
  void attackSound();
  void OnAttackEnd();
  // Switches the navigation agent on or off; a unit without one ignores it.
  void switch_agent(bool on);

  // How much an enemy unit is raised at start, by the level code in its name.
  [[nodiscard]] static float enemy_height_for_name(const std::string& name);

 private:
  // Hits the unit reached, one pause after another, until it is dead.
  engine::Routine fighting(engine::Ref<engine::SceneObject> enemy);
  // After a kill: the next unit of the other side, melee units first.
  void retarget();
  [[nodiscard]] bool game_running() const;

  engine::Ref<engine::AudioSource> audio;
  engine::Ref<Enemies> enemies_script;
  engine::Ref<Players> Players_script;
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
