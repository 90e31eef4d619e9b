/*
 * Each update works out the ghost anew from the board's drag state: the cell the drag came from,
 * the cell now under it and the units on both. Apart from the board found at start, nothing is
 * remembered between frames, so a drag that ends or leaves its match hides the ghost at the next
 * update.
 */
#include "aids/merge_preview.h"

#include "aids/board_view.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/world.h"

namespace game {

namespace {
// The body of the model a merge onto `landing` would show, if there is one.
const engine::MeshRenderer* merged_body(const Cadre& home, const Cadre& landing) {
  // The kind is tested first, as two empty cells could also compare equal.
  const CellUnit dragged = unit_on(home);
  if (dragged.kind == CellUnit::Kind::none || !(unit_on(landing) == dragged)) return nullptr;
  const auto& models =
      dragged.kind == CellUnit::Kind::melee ? landing.list_dinosaurs : landing.list_warriors;
  // Entry i is level i + 1: the next level is entry `level`.
  const auto next = static_cast<std::size_t>(dragged.level);
  // With 8 models, a level 8 unit gives entry 8, past the end, so a top-level pair shows no ghost.
  if (next >= models.size() || !models[next]) return nullptr;
  return models[next]->get_component<engine::MeshRenderer>();
}
}  // namespace

void MergePreview::start() {
  board_ = world().find_object_of_type<GameController>();
  if (ghost) ghost->object().set_active(false);
}

bool MergePreview::showing() const { return ghost && ghost->object().active_self(); }

void MergePreview::update() {
  if (!ghost) return;
  const engine::MeshRenderer* body = nullptr;
  const Cadre* landing = nullptr;
  if (board_ && board_->can_move && board_->game_run && board_->current_object &&
      board_->clicked_object && board_->current_object != board_->clicked_object) {
    landing = board_->current_object->get_component<Cadre>();
    const Cadre* home = board_->clicked_object->get_component<Cadre>();
    if (landing != nullptr && home != nullptr) body = merged_body(*home, *landing);
  }
  // A body is found only when both cells are, so past this return `landing` is not null.
  if (body == nullptr) {
    ghost->object().set_active(false);
    return;
  }
  ghost->shape = body->shape;
  ghost->size = body->size;
  ghost->offset = body->offset;
  ghost->color = body->color;
  // Set after the colour is copied, or the body's own alpha would replace it.
  ghost->color.w = ghost_alpha;
  ghost->label = body->label;
  ghost->object().set_position(landing->pos ? landing->pos->position()
                                            : landing->object().position());
  ghost->object().set_active(true);
}

}  // namespace game
