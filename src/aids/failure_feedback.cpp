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
    // From the fight on the board took the drag back itself; a unit that
    // moved to a free cell or merged did what it was asked.
    if (board_->phase() != GameController::Phase::preparing || landing_ != home_) return;
    Cadre* under = under_ ? under_->get_component<Cadre>() : nullptr;
    if (under == nullptr) {
      if (toast) toast->show(toast_off_board);
    } else if (under_ != home_) {
      // Let go over a unit the drag refused, with no other cell crossed.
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
  under_ = board_->cell_under_unit();
  dragged_ = unit_on(*home);
}

}  // namespace game
