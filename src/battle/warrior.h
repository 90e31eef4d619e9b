#pragma once

#include <string>
#include <vector>

#include "battle/battle_unit.h"

namespace game {

// An archer: a board model of the player or a child of the level object for
// the enemy. It never walks; its shooting animation drives its arrows.
class Warrior final : public BattleUnit {
 public:
  // The arrow held in the bow; may be unset.
  engine::Ref<engine::SceneObject> arrow_animation;
  // The archer's own pool of arrows, reused in turn.
  std::vector<engine::Ref<engine::SceneObject>> arrows;
  int current_arrow_index = 0;
  engine::Ref<engine::SceneObject> deathEffect;

  Warrior();

  void start() override;
  // Keeps turning to face the target while the battle runs.
  void update() override;

  // A hit taken: a melee blow or an arrow. At 0 or below the archer dies.
  void decrease_health(int nbr);
  // Animation events of the shooting loop: a release launches the next arrow
  // of the pool at a unit of the other side, and the bow gets its arrow back.
  void OnAttack();
  void active_arrow();
  void OnAttackEnd();
  void fight_arrow();

  void animate_warrior(const std::string& name_anim) { play_animation(name_anim); }

 private:
  // The unit the archer faces and, drawn separately, the one its arrow flies
  // to; both none when the other side is empty.
  bool choose_victim(engine::SceneObject*& victim);
  void launch(engine::SceneObject& victim);

  bool reported_no_arrows = false;
};

}  // namespace game
