#pragma once

#include <memory>
#include <string>

#include "battle/battle_unit.h"
#include "platform/audio.h"
#include "platform/routine.h"

namespace game {

// A melee unit: a board model of the player or a child of the level object
// for the enemy. It stands still on the board and walks to its target on the
// battlefield once the fight starts.
class Monster final : public BattleUnit {
 public:
  std::shared_ptr<const engine::AudioClip> Attack;
  engine::Ref<engine::SceneObject> deatheffect;
  // The state last played.
  using BattleUnit::current_anim;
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
  void animate_monster(const std::string& name_anim) { play_animation(name_anim); }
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

  engine::Ref<engine::AudioSource> audio;
};

}  // namespace game
