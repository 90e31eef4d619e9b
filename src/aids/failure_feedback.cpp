#include "aids/failure_feedback.h"

#include "aids/toast.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/input.h"
#include "platform/world.h"

namespace game {

void FailureFeedback::start() { board_ = world().find_object_of_type<GameController>(); }

void FailureFeedback::purchase_pressed(engine::SceneObject& button) {
  if (!board_ || !board_->list_empty_cadres.empty()) return;
  if (auto* wobble = button.get_component<Shake>()) wobble->shake();
  if (toast) toast->show(toast_board_full);
}

void FailureFeedback::update() {
  if (!board_) return;
  const engine::Input& input = world().input();
  if (input.pointer_up() && dragging_) {
    dragging_ = false;
    // From the fight on the board took the drag back itself.
    if (board_->phase() != GameController::Phase::preparing) return;
    Cadre* under = cadre_at(world(), *board_, input.pointer_position());
    if (under == nullptr) {
      // Beside the board the unit lands on the last cell it crossed; only a
      // unit that went back home has failed.
      if (landing_ == home_ && toast) toast->show(toast_off_board);
    } else if (&under->object() != home_.get() && &under->object() != landing_.get()) {
      // A refused cell never becomes the landing cell: released over one,
      // the unit went to the last cell that took it instead.
      const CellUnit target = unit_on(*under);
      if (target.kind != CellUnit::Kind::none && !(target == dragged_) && toast) {
        toast->show(toast_not_equal);
      }
    }
    return;
  }
  if (!board_->can_move || !input.pointer_held() || !board_->game_run ||
      board_->phase() != GameController::Phase::preparing) {
    return;
  }
  Cadre* home = board_->clicked_object ? board_->clicked_object->get_component<Cadre>() : nullptr;
  if (home == nullptr) return;
  dragging_ = true;
  home_ = board_->clicked_object;
  landing_ = board_->current_object;
  dragged_ = unit_on(*home);
}

}  // namespace game
