/*
 * Helpers that read a cell's unit and convert between screen, world and canvas positions for the
 * player's aids.
 */
#include "aids/board_view.h"

#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace game {

CellUnit unit_on(const Cadre& cell) {
  if (cell.has_din) return {CellUnit::Kind::melee, level_of(cell.monster_type)};
  if (cell.has_warrior) return {CellUnit::Kind::archer, level_of(cell.warrior_type)};
  return {};
}

Cadre* cadre_at(engine::World& world, const GameController& board, glm::vec2 screen_point) {
  if (!board.cam) return nullptr;
  // Only the cell layer is tested, so objects on other layers do not block the pick.
  const auto hit =
      world.physics().raycast(board.cam->screen_point_to_ray(screen_point), board.cadre_layer);
  return hit ? hit->object->get_component<Cadre>() : nullptr;
}

std::optional<glm::vec2> on_screen(const engine::World& world, glm::vec3 point) {
  const engine::Camera* camera = world.main_camera();
  if (camera == nullptr) return std::nullopt;
  const glm::vec3 s = camera->world_to_screen_point(point);
  if (s.z <= camera->near_plane) return std::nullopt;
  return glm::vec2(s);
}

glm::vec2 canvas_point(const engine::World& world, glm::vec2 pixel) {
  const float scale = engine::ui_scale(world);
  // Flips y and divides by the interface scale: on a screen 1000 pixels high at scale 2, pixel y
  // 200 becomes 400 points.
  return {pixel.x / scale, (world.screen_size().y - pixel.y) / scale};
}

}  // namespace game
