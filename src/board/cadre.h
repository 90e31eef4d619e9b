#pragma once

#include <vector>

#include "board/unit_types.h"
#include "platform/effects.h"
#include "platform/object.h"
#include "platform/world.h"

namespace game {

class Monster;
class Warrior;
class Players;

// One board cell. It owns a ready-made model per level of each kind, all
// hidden, and holding a unit of level n means showing the level-n model of
// that kind: placing, moving and merging units change which model is shown.
// A cell holds at most one unit, of one kind.
class Cadre : public engine::Component {
 public:
  // The anchor where the cell's unit groups stand and return to.
  engine::Ref<engine::SceneObject> pos;
  bool has_din = false;
  bool has_warrior = false;
  // The cell the dragged unit is over (at the start of a drag, its home).
  bool active = false;
  monster_type_enum monster_type = monster_type_enum::none;
  warrior_type_enum warrior_type = warrior_type_enum::none;
  // Entry i is the model of level i + 1.
  std::vector<engine::Ref<engine::SceneObject>> list_dinosaurs;
  std::vector<engine::Ref<engine::SceneObject>> list_warriors;
  engine::Ref<engine::SceneObject> dinosaur_parent;
  engine::Ref<engine::SceneObject> warriors_parent;
  // While the matching flag is false these point at the last model shown.
  engine::Ref<Monster> active_monster;
  engine::Ref<Warrior> active_warrior;
  engine::Template pref;
  engine::Template pref2;
  // Played when a bought unit lands here, and when a merge does.
  engine::Ref<engine::ParticleEffect> effect_one;
  engine::Ref<engine::ParticleEffect> effect_two;

  void start() override;

  // The highlight is the mesh on the cell's own object.
  void color_cadre();
  void hide_color_cadre();
  void hide_all_monster();
  void hide_all_warriors();
  // A bought level-1 unit on a free cell.
  void add_monster();
  void add_warrior();
  // Shows the model of a level and makes it the active unit; levels outside
  // the line are ignored. Flags and levels are the caller's.
  void active_by_type_monster(monster_type_enum tp);
  void active_by_type_warrior(warrior_type_enum tp);
  // Raises the cell's unit from `tp` to the next level; a new highest level
  // unlocks it and opens the unlock panel.
  void upgrate_level_and_active__monster(monster_type_enum tp);
  void upgrate_level_and_active__warrior(warrior_type_enum tp);

  void set_true_din() { has_din = true; }
  void set_false_din() { has_din = false; }
  void set_true_warrior() { has_warrior = true; }
  void set_false_warrior() { has_warrior = false; }
  void set_active_true() { active = true; }
  void set_active_false() { active = false; }
  [[nodiscard]] engine::SceneObject* select_object_to_move() const { return dinosaur_parent.get(); }
  [[nodiscard]] engine::SceneObject* select_object_to_move_warrior() const {
    return warriors_parent.get();
  }

  // Shows the model of a level (from 1) and returns its unit; null, with a
  // log line, when the cell has no such model.
  [[nodiscard]] Monster* show_monster_model(int level);
  [[nodiscard]] Warrior* show_warrior_model(int level);

 private:
  engine::Ref<Players> Players_script;
};

}  // namespace game
