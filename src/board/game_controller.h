#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/camera.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace game {

class Cadre;
class Enemies;
class Players;

// The board's controller in the level scene. At start it restores the board
// from the store and brings in the level's enemy army; every frame it turns
// the pointer into drags that move a unit to a free cell, merge it with an
// equal unit or put it back; it keeps the list of free cells and places
// bought units.
class GameController : public engine::Component {
 public:
  // The landing cell accepted in the previous frame of the drag.
  engine::Ref<engine::SceneObject> previous_object;
  // The landing cell: the last cell under the pointer that the drag accepted.
  engine::Ref<engine::SceneObject> current_object;
  // The home cell of the dragged unit.
  engine::Ref<engine::SceneObject> clicked_object;
  engine::LayerMask cadre_layer = 0;
  engine::LayerMask ground_layer = 0;
  // The layers of the boxes round the board units' figures. The figures stand
  // taller than a cell and over the row behind, so a press picks the figure
  // it touches first and falls back on the cell under the pointer.
  engine::LayerMask unit_layer = 0;
  engine::Ref<engine::Camera> cam;
  glm::vec3 current_position_ray{0.0f};
  bool can_move = false;
  // The board takes input and the battle units act while this is true; the
  // panels clear it while they are open.
  bool game_run = false;
  // Every cell of the board, in the order of the board save.
  std::vector<engine::Ref<Cadre>> list_cadres;
  // The free cells, in the order purchases fill them.
  std::vector<engine::Ref<Cadre>> list_empty_cadres;
  // "monster" or "warrior".
  std::string type_move;
  engine::Ref<engine::SceneObject> character;
  engine::Ref<Enemies> enemies_script;
  engine::Ref<Players> players_scripts;
  // One template per level number.
  std::vector<engine::Template> levels_list;
  // The army of a stored level number past the last template; without it
  // those levels go round the last templates.
  std::function<engine::Template(int level)> level_past_templates;

  void start() override;
  void update() override;

  // A level is prepared on the board, then fought, then over. From the
  // fight's start the board takes no press, drag or drop and saves nothing,
  // until the level is left.
  enum class Phase { preparing, fighting, over };
  [[nodiscard]] Phase phase() const { return phase_; }
  // The fight starts: a drag in progress is called off, then the player's
  // army sets off, then the enemy's.
  void begin_fight();
  // The battle's end, reached once whatever the panels did meanwhile: true
  // the first time, when it clears `game_run` and calls off a drag.
  [[nodiscard]] bool end_battle();
  // The cell under the dragged unit's feet in the last frame of the drag,
  // accepted as landing cell or not; absent beside the board or with no drag.
  [[nodiscard]] engine::SceneObject* cell_under_unit() const { return under_unit_.get(); }

  void get_to_list_empty_cadres(Cadre* cdr);
  void delete_from_list_cadres(Cadre* cdr);
  void get_list_empty_cadres_start_game();
  // A bought level-1 unit on the first free cell; "list is empty" on a full board.
  void add_monster_to_scene();
  void add_warrior_to_scene();
  // Writes every cell to the board save.
  void save_details_cadres();
  // Restores every cell from the board save.
  void load_data_from_saved_cadres();
  // Copies the current level's template into the scene.
  void get_actual_level();

  // The template a level number plays without `level_past_templates`: past
  // the last template the levels go round the last ten (or the whole list
  // when it is shorter). Never outside
  // a list of `count` templates, which must not be empty.
  [[nodiscard]] static std::size_t template_index_for_level(int level, std::size_t count);

 private:
  void active_move();
  // Both follow the dragged unit's feet, where the pointer has carried them.
  void select_cadre(const std::optional<glm::vec3>& feet);
  void move_object(const std::optional<glm::vec3>& feet);
  // Release: put back, move or merge onto the landing cell, then clean up.
  void drop();
  // The dragged unit goes back to its cell and nothing stays lit.
  void cancel_drag();
  void forget_drag();
  [[nodiscard]] std::optional<engine::RayHit> cast_pointer_ray(engine::LayerMask mask) const;
  [[nodiscard]] Cadre* cadre_under_pointer() const;
  // The figure of a board unit under the pointer, nearest the camera first,
  // and its cell.
  [[nodiscard]] std::optional<engine::RayHit> figure_under_pointer(Cadre*& cell) const;
  [[nodiscard]] Cadre* cadre_under(glm::vec3 point) const;
  // Where the dragged unit's feet are with the pointer where it is now: the
  // point it was touched at stays under the pointer, at its own height.
  [[nodiscard]] std::optional<glm::vec3> feet_under_pointer() const;

  Phase phase_ = Phase::preparing;
  // Where the press touched the picked unit (its head, say; the ground when
  // it touched only the cell) and the way from there to its feet on the
  // ground, so the unit keeps to the finger where it was touched.
  glm::vec3 grab_point_{0.0f};
  glm::vec2 grab_to_feet_{0.0f};
  engine::Ref<engine::SceneObject> under_unit_;
};

}  // namespace game
