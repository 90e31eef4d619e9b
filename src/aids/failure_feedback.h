#pragma once

#include "aids/board_view.h"
#include "platform/object.h"

namespace game {

class GameController;
class Toast;

// Says why an action did nothing: a purchase on a full board, a drop on a
// unit of another kind or level or beside the board that sends the unit back
// to its own cell. It only watches: the board and the buttons act as they
// always do.
class FailureFeedback : public engine::Component {
 public:
  engine::Ref<Toast> toast;

  void start() override;
  void update() override;

  // Called by a buy button as it is pressed, before the purchase runs; the
  // pressed button shakes when the board has no free cell.
  void purchase_pressed(engine::SceneObject& button);

 private:
  engine::Ref<GameController> board_;
  // The drag as the board held it in the last frame the pointer was down.
  bool dragging_ = false;
  engine::Ref<engine::SceneObject> home_;
  engine::Ref<engine::SceneObject> landing_;
  // The cell under the unit's feet, landing cell or not.
  engine::Ref<engine::SceneObject> under_;
  CellUnit dragged_;
};

}  // namespace game
