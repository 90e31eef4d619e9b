#pragma once

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class Enemies;
class Players;
class GameController;

// An archer: a board model of the player or a child of the level object for
// the enemy. It never walks; its shooting animation drives its arrows.
class Warrior final : public engine::Component {
 public:
  int damage = 0;
  int health = 0;
  int max_health = 0;
  engine::Ref<engine::SceneObject> canvas_parrent;
  // The middle of the body, where arrows strike; unset: the unit's origin.
  engine::Ref<engine::SceneObject> hit_point;
  engine::Ref<engine::UiImage> bar_field;
  engine::Ref<engine::SceneObject> target;
  // The arrow held in the bow; may be unset.
  engine::Ref<engine::SceneObject> arrow_animation;
  // The archer's own pool of arrows, reused in turn.
  std::vector<engine::Ref<engine::SceneObject>> arrows;
  int current_arrow_index = 0;
  // The rhythm comes from the shooting animation; kept for the editor.
  float time_between_hit = 1.0f;
  engine::Ref<engine::Animator> anim;
  // Holds the archer's room in the crowd while it lives; it never walks.
  engine::Ref<engine::NavAgent> agent;
  bool active = true;
  bool fight = false;
  bool is_enemy = false;
  engine::Ref<engine::SceneObject> deathEffect;
  engine::Template text_pref;
  int hit_coin = 0;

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

  // Plays a state unless it is the one last played.
  void animate_warrior(const std::string& name_anim);

  [[nodiscard]] const std::string& last_animation() const { return current_anim; }

 private:
  [[nodiscard]] bool game_running() const;
  // The unit the archer faces and, drawn separately, the one its arrow flies
  // to; both none when the other side is empty.
  bool choose_victim(engine::SceneObject*& victim);
  void launch(engine::SceneObject& victim);

  engine::Ref<Enemies> enemies_script;
  engine::Ref<Players> Players_script;
  engine::Ref<GameController> game_controller_script;
  bool reported_no_arrows = false;
  // An archer is created standing.
  std::string current_anim = "idle";
};

}  // namespace game
