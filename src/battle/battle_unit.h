#pragma once

#include <string>

#include "platform/animation.h"
#include "platform/navigation.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

class Enemies;
class Players;
class Roster;
class GameController;

// What a melee unit and an archer share: health and its bar, the army it
// belongs to, the rosters it fights through and the state its animation last
// played. `Monster` and `Warrior` are the units themselves.
class BattleUnit : public engine::Component {
 public:
  int damage = 0;
  int health = 0;
  // The starting health, taken at start: the health bar's denominator.
  int max_health = 0;
  engine::Ref<engine::SceneObject> canvas_parrent;
  // The middle of the body, where arrows strike; unset: the unit's origin.
  engine::Ref<engine::SceneObject> hit_point;
  engine::Ref<engine::UiImage> bar_field;
  // What a melee unit chases and an archer faces.
  engine::Ref<engine::SceneObject> target;
  // A melee unit's pause before each hit; an archer's rhythm comes from its
  // shooting animation, so it only keeps the value for the editor.
  float time_between_hit = 1.0f;
  engine::Ref<engine::Animator> anim;
  // A melee unit walks with it; an archer, which never walks, holds its room
  // in the crowd with it while it lives.
  engine::Ref<engine::NavAgent> agent;
  // Alive.
  bool active = true;
  // A melee unit in melee; an archer never sets it.
  bool fight = false;
  bool is_enemy = false;
  // The floating coin text shown over this unit when a player unit hits it.
  engine::Template text_pref;
  int hit_coin = 0;

  [[nodiscard]] const std::string& last_animation() const { return current_anim; }

 protected:
  BattleUnit() = default;

  // Takes the starting health and finds the board and the two rosters.
  void start_unit();
  [[nodiscard]] bool game_running() const;
  [[nodiscard]] Roster* own_roster() const;
  // The roster of the other army: where targets and victims are drawn.
  [[nodiscard]] Roster* opponents() const;
  // Plays a state unless it is the one last played.
  void play_animation(const std::string& name_anim);
  // A hit taken. At 0 or below the unit falls: an enemy shows its death
  // effect, the unit is no longer active and its bar is hidden; true then,
  // and the unit itself leaves its roster.
  bool lose_health(int nbr, const engine::Ref<engine::SceneObject>& death_effect);

  // A unit is created standing.
  std::string current_anim = "idle";
  engine::Ref<Enemies> enemies_script;
  engine::Ref<Players> Players_script;
  engine::Ref<GameController> game_controller_script;
};

}  // namespace game
