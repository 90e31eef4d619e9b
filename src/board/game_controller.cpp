#include "board/game_controller.h"

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "interface/ui_manager.h"
#include "platform/ads.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace game {

namespace {

// How far above the ground a dragged unit travels.
constexpr float drag_height = 0.5f;

const std::string monster_kind = "monster";
const std::string warrior_kind = "warrior";

// The two kinds of unit seen through the same words, so the drop is written
// once: a flag, a level, a group, a shown unit, and the roster's lists.
struct MeleeSide {
  using Level = monster_type_enum;
  static bool& has(Cadre& c) { return c.has_din; }
  static Level& level(Cadre& c) { return c.monster_type; }
  static engine::SceneObject* group(const Cadre& c) { return c.dinosaur_parent.get(); }
  static Monster* unit(const Cadre& c) { return c.active_monster.get(); }
  static void hide_all(Cadre& c) { c.hide_all_monster(); }
  static void show(Cadre& c, Level tp) { c.active_by_type_monster(tp); }
  static void upgrade(Cadre& c, Level tp) { c.upgrate_level_and_active__monster(tp); }
  static void replace(Players& p, Monster* from, Monster* to) { p.change_monster(from, to); }
  static void forget(Players& p, Monster* u) { p.remove_from_list_monster(u); }
  static void join(Players& p, Monster* u) { p.add_to_list_active_monster(u); }
};

struct ArcherSide {
  using Level = warrior_type_enum;
  static bool& has(Cadre& c) { return c.has_warrior; }
  static Level& level(Cadre& c) { return c.warrior_type; }
  static engine::SceneObject* group(const Cadre& c) { return c.warriors_parent.get(); }
  static Warrior* unit(const Cadre& c) { return c.active_warrior.get(); }
  static void hide_all(Cadre& c) { c.hide_all_warriors(); }
  static void show(Cadre& c, Level tp) { c.active_by_type_warrior(tp); }
  static void upgrade(Cadre& c, Level tp) { c.upgrate_level_and_active__warrior(tp); }
  static void replace(Players& p, Warrior* from, Warrior* to) { p.change_warrior(from, to); }
  static void forget(Players& p, Warrior* u) { p.remove_from_list_warrior(u); }
  static void join(Players& p, Warrior* u) { p.add_to_list_active_warrior(u); }
};

bool holds_unit(const Cadre& c) { return c.has_din || c.has_warrior; }

// The dragged group goes back to its cell's anchor.
template <class Side>
void return_group(const Cadre& home) {
  engine::SceneObject* group = Side::group(home);
  if (group != nullptr && home.pos) group->set_position(home.pos->position());
}

// The drop of one kind: put back, move to a free cell, or merge.
template <class Side>
void drop_unit(GameController& board, Cadre& home, Cadre& landing) {
  Players* roster = board.players_scripts.get();
  const auto none = Side::Level::none;
  if (&landing == &home) {
    return_group<Side>(home);
    return;
  }
  // A free landing cell. It must be free of both kinds: a unit of the other
  // kind can have been bought onto it while the drag went on.
  if (Side::level(landing) == none && !holds_unit(landing)) {
    Side::has(home) = false;
    Side::has(landing) = true;
    return_group<Side>(home);
    Side::level(landing) = Side::level(home);
    Side::hide_all(home);
    Side::show(landing, Side::level(home));
    board.get_to_list_empty_cadres(&home);
    board.delete_from_list_cadres(&landing);
    // The unit keeps its place in the roster.
    if (roster != nullptr) Side::replace(*roster, Side::unit(home), Side::unit(landing));
    Side::level(home) = none;
    board.save_details_cadres();
    return;
  }
  if (Side::level(landing) == Side::level(home)) {
    if (landing.effect_two) landing.effect_two->play();
    Side::has(home) = false;
    if (roster != nullptr) {
      Side::forget(*roster, Side::unit(home));
      Side::forget(*roster, Side::unit(landing));
    }
    return_group<Side>(home);
    Side::hide_all(home);
    // May open the unlock panel, which stops the board; the drop still ends.
    Side::upgrade(landing, Side::level(landing));
    board.get_to_list_empty_cadres(&home);
    // The merged unit goes to the end of the roster.
    if (roster != nullptr) Side::join(*roster, Side::unit(landing));
    Side::level(home) = none;
    board.save_details_cadres();
    return;
  }
  // The landing cell changed under the drag: the unit goes home.
  return_group<Side>(home);
}

Cadre* cadre_of(const engine::Ref<engine::SceneObject>& cell) {
  return cell ? cell->get_component<Cadre>() : nullptr;
}

}  // namespace

void GameController::update() {
  // A stopped board ignores everything, a release included; from the fight
  // on, the cells stand on the battlefield and are nobody's to drag.
  if (!game_run || phase_ != Phase::preparing) return;
  const engine::Input& input = world().input();
  // A press on the interface or on an advert is not the board's.
  if (input.pointer_down() && !engine::is_pointer_over_ui(world()) &&
      !world().ads().overlay_visible()) {
    active_move();
  }
  if (input.pointer_held()) {
    const auto feet = can_move ? feet_under_pointer() : std::nullopt;
    select_cadre(feet);
    move_object(feet);
  }
  if (input.pointer_up()) {
    drop();
    can_move = false;
  }
}

std::optional<engine::RayHit> GameController::cast_pointer_ray(engine::LayerMask mask) const {
  if (!cam) return std::nullopt;
  const engine::Ray ray = cam->screen_point_to_ray(world().input().pointer_position());
  return world().physics().raycast(ray, mask);
}

Cadre* GameController::cadre_under_pointer() const {
  const auto hit = cast_pointer_ray(cadre_layer);
  return hit ? hit->object->get_component<Cadre>() : nullptr;
}

std::optional<engine::RayHit> GameController::figure_under_pointer(Cadre*& cell) const {
  cell = nullptr;
  if (unit_layer == 0) return std::nullopt;
  const auto hit = cast_pointer_ray(unit_layer);
  // A figure stands in its kind's group on its cell.
  for (engine::SceneObject* at = hit ? hit->object : nullptr; at != nullptr; at = at->parent()) {
    cell = at->get_component<Cadre>();
    if (cell != nullptr) return cell->has_din || cell->has_warrior ? hit : std::nullopt;
  }
  return std::nullopt;
}

Cadre* GameController::cadre_under(glm::vec3 point) const {
  constexpr float above = 100.0f;
  const engine::Ray down{{point.x, point.y + above, point.z}, {0.0f, -1.0f, 0.0f}};
  const auto hit = world().physics().raycast(down, cadre_layer);
  return hit ? hit->object->get_component<Cadre>() : nullptr;
}

std::optional<glm::vec3> GameController::feet_under_pointer() const {
  // Beside the ground the unit stays where it last was.
  const auto ground = cast_pointer_ray(ground_layer);
  if (!ground || !cam) return std::nullopt;
  glm::vec3 touched = ground->point;
  // The touched point travels at the height where it was touched.
  const engine::Ray ray = cam->screen_point_to_ray(world().input().pointer_position());
  if (ray.direction.y < -1e-6f) {
    touched = ray.origin + ray.direction * ((grab_point_.y - ray.origin.y) / ray.direction.y);
  }
  return glm::vec3(touched.x + grab_to_feet_.x, drag_height, touched.z + grab_to_feet_.y);
}

void GameController::active_move() {
  Cadre* cell = nullptr;
  std::optional<engine::RayHit> touched = figure_under_pointer(cell);
  if (!touched) {
    cell = cadre_under_pointer();
    touched = cast_pointer_ray(ground_layer);
  }
  if (cell == nullptr) return;
  engine::SceneObject* group = nullptr;
  if (cell->has_din) {
    type_move = monster_kind;
    group = cell->dinosaur_parent.get();
  } else if (cell->has_warrior) {
    type_move = warrior_kind;
    group = cell->warriors_parent.get();
  } else {
    return;
  }
  can_move = true;
  clicked_object = &cell->object();
  character = group;
  cell->active = true;
  const glm::vec3 feet = group != nullptr ? group->position() : cell->object().position();
  grab_point_ = touched ? touched->point : feet;
  grab_to_feet_ = {feet.x - grab_point_.x, feet.z - grab_point_.z};
}

void GameController::select_cadre(const std::optional<glm::vec3>& feet) {
  if (!feet || !can_move) return;
  Cadre* cell = cadre_under(*feet);
  under_unit_ = cell != nullptr ? &cell->object() : nullptr;
  if (cell == nullptr) return;
  Cadre* home = cadre_of(clicked_object);
  const bool same_unit =
      home != nullptr && ((type_move == monster_kind && cell->monster_type == home->monster_type) ||
                          (type_move == warrior_kind && cell->warrior_type == home->warrior_type));
  // A cell with a unit of the other kind or of another level never becomes
  // the landing cell.
  if (holds_unit(*cell) && !cell->active && !same_unit) return;
  engine::log(cell->object().name);
  current_object = &cell->object();
  cell->color_cadre();
  if (!previous_object) {
    previous_object = current_object;
    return;
  }
  if (current_object == previous_object) return;
  if (UiManager::instance) UiManager::instance->_vibrate();
  cell->active = true;
  if (Cadre* previous = cadre_of(previous_object)) {
    previous->active = false;
    previous->hide_color_cadre();
  }
  previous_object = current_object;
}

void GameController::move_object(const std::optional<glm::vec3>& feet) {
  if (!feet || !can_move) return;
  current_position_ray = *feet;
  if (character) character->set_position(current_position_ray);
}

void GameController::drop() {
  Cadre* landing = cadre_of(current_object);
  if (landing == nullptr) return;
  landing->hide_color_cadre();
  if (Cadre* home = cadre_of(clicked_object)) {
    if (type_move == monster_kind) {
      drop_unit<MeleeSide>(*this, *home, *landing);
    } else if (type_move == warrior_kind) {
      drop_unit<ArcherSide>(*this, *home, *landing);
    }
  }
  landing->active = false;
  forget_drag();
}

void GameController::forget_drag() {
  under_unit_.reset();
  character.reset();
  current_object.reset();
  clicked_object.reset();
  previous_object.reset();
}

void GameController::cancel_drag() {
  if (Cadre* landing = cadre_of(current_object)) {
    landing->hide_color_cadre();
    landing->active = false;
  }
  if (Cadre* home = cadre_of(clicked_object)) {
    if (type_move == monster_kind) return_group<MeleeSide>(*home);
    if (type_move == warrior_kind) return_group<ArcherSide>(*home);
    home->active = false;
  }
  can_move = false;
  forget_drag();
}

void GameController::begin_fight() {
  cancel_drag();
  phase_ = Phase::fighting;
  if (players_scripts) players_scripts->choose_enemy_for_fight_start();
  if (enemies_script) enemies_script->choose_player_for_fight_start();
}

bool GameController::end_battle() {
  if (phase_ == Phase::over) return false;
  phase_ = Phase::over;
  game_run = false;
  cancel_drag();
  return true;
}

void GameController::get_to_list_empty_cadres(Cadre* cdr) { list_empty_cadres.emplace_back(cdr); }

void GameController::delete_from_list_cadres(Cadre* cdr) {
  for (auto it = list_empty_cadres.begin(); it != list_empty_cadres.end(); ++it) {
    if (*it == cdr) {
      list_empty_cadres.erase(it);
      return;
    }
  }
}

void GameController::get_list_empty_cadres_start_game() {
  for (const auto& cell : list_cadres) {
    if (cell && !holds_unit(*cell)) list_empty_cadres.push_back(cell);
  }
}

namespace {
// A bought unit lands on the first free cell.
void place_bought(GameController& board, void (Cadre::*add)()) {
  if (board.list_empty_cadres.empty()) {
    engine::log("list is empty");
    return;
  }
  Cadre* first = board.list_empty_cadres.front().get();
  if (first == nullptr) {
    board.list_empty_cadres.erase(board.list_empty_cadres.begin());
    engine::log("a free cell of the board is gone; nothing placed");
    return;
  }
  (first->*add)();
  if (first->effect_one) first->effect_one->play();
  board.delete_from_list_cadres(first);
}
}  // namespace

void GameController::add_monster_to_scene() { place_bought(*this, &Cadre::add_monster); }

void GameController::add_warrior_to_scene() { place_bought(*this, &Cadre::add_warrior); }

}  // namespace game
