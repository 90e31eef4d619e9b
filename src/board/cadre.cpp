/*
 * Shows on a board cell the model that matches the level of its unit, with one set of models for
 * melee units and one for archers. Buying, moving and merging all go through `show_model`, which
 * turns a level into a model and its unit, and the unit found becomes the cell's active one.
 * Buying also enters that unit in the roster; after a move or a merge the caller does so. A merge
 * can further raise the highest unlocked level.
 */
#include "board/cadre.h"

#include <string>

#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "interface/ui_manager.h"
#include "platform/log.h"
#include "platform/mesh.h"
#include "progress/game_manager.h"

namespace game {

namespace {

void hide_all(const std::vector<engine::Ref<engine::SceneObject>>& models) {
  for (const auto& model : models) {
    if (model) model->set_active(false);
  }
}

// The unit on the model of a level, shown; null when the list lacks it.
template <class Unit>
Unit* show_model(const engine::SceneObject& cell,
                 const std::vector<engine::Ref<engine::SceneObject>>& models, int level,
                 const char* kind) {
  // Level 3 reads entry 2. Level 0 would wrap round to a huge index, so the next line tests the
  // level before it indexes.
  const std::size_t index = static_cast<std::size_t>(level - 1);
  engine::SceneObject* model = level >= 1 && index < models.size() ? models[index].get() : nullptr;
  Unit* unit = model != nullptr ? model->get_component<Unit>() : nullptr;
  if (unit == nullptr) {
    engine::log(cell.name + ": no " + kind + " model for level " + std::to_string(level));
    return nullptr;
  }
  // The cell's other models are left as they are, so a caller replacing a shown one must hide it
  // first.
  model->set_active(true);
  return unit;
}

}  // namespace

void Cadre::start() { Players_script = world().find_object_of_type<Players>(); }

void Cadre::color_cadre() {
  if (auto* mesh = object().get_component<engine::MeshRenderer>()) mesh->enabled = true;
}

void Cadre::hide_color_cadre() {
  if (auto* mesh = object().get_component<engine::MeshRenderer>()) mesh->enabled = false;
}

// The active unit still points at the hidden model: when a unit moves, the drop reads it
// afterwards to hand its roster place to the new one.
void Cadre::hide_all_monster() { hide_all(list_dinosaurs); }

void Cadre::hide_all_warriors() { hide_all(list_warriors); }

Monster* Cadre::show_monster_model(int level) {
  return show_model<Monster>(object(), list_dinosaurs, level, "melee");
}

Warrior* Cadre::show_warrior_model(int level) {
  return show_model<Warrior>(object(), list_warriors, level, "archer");
}

void Cadre::add_monster() {
  // With no model for level 1 the cell still counts as holding a unit, but the roster gets none.
  has_din = true;
  active_monster = show_monster_model(1);
  monster_type = monster_type_enum::level_1;
  if (Players_script && active_monster)
    Players_script->add_to_list_active_monster(active_monster.get());
}

void Cadre::add_warrior() {
  has_warrior = true;
  active_warrior = show_warrior_model(1);
  warrior_type = warrior_type_enum::level_1;
  if (Players_script && active_warrior)
    Players_script->add_to_list_active_warrior(active_warrior.get());
}

void Cadre::active_by_type_monster(monster_type_enum tp) {
  const int level = level_of(tp);
  if (level < 1 || level > monster_top_level) return;
  if (Monster* unit = show_monster_model(level)) active_monster = unit;
}

void Cadre::active_by_type_warrior(warrior_type_enum tp) {
  const int level = level_of(tp);
  if (level < 1 || level > warrior_top_level) return;
  if (Warrior* unit = show_warrior_model(level)) active_warrior = unit;
}

void Cadre::upgrate_level_and_active__monster(monster_type_enum tp) {
  const int level = level_of(tp);
  // Two level-10 units stop here, with the shown model, the level and the unlock count untouched.
  if (level < 1 || level >= monster_top_level) {
    engine::log("end upgrate");
    return;
  }
  hide_all_monster();
  if (Monster* unit = show_monster_model(level + 1)) active_monster = unit;
  monster_type = static_cast<monster_type_enum>(level + 1);
  GameManager* progress = GameManager::instance.get();
  // Only a merge at the highest unlocked level unlocks: with the count at 3, two level-3 units
  // raise it to 4, while two level-2 units leave it alone.
  if (progress != nullptr && progress->get_count_active_monster() == level) {
    progress->set_count_active_monster(level + 1);
    if (UiManager::instance) UiManager::instance->show_panel_new_character_monster();
  }
}

void Cadre::upgrate_level_and_active__warrior(warrior_type_enum tp) {
  const int level = level_of(tp);
  if (level < 1 || level >= warrior_top_level) {
    engine::log("end upgrate");
    return;
  }
  hide_all_warriors();
  if (Warrior* unit = show_warrior_model(level + 1)) active_warrior = unit;
  warrior_type = static_cast<warrior_type_enum>(level + 1);
  GameManager* progress = GameManager::instance.get();
  if (progress != nullptr && progress->get_count_active_warrior() == level) {
    progress->set_count_active_warrior(level + 1);
    if (UiManager::instance) UiManager::instance->show_panel_new_character_warrior();
  }
}

}  // namespace game
