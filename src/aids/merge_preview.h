#pragma once

#include "platform/mesh.h"
#include "platform/object.h"

namespace game {

class GameController;

// While a dragged unit is over its equal, a see-through ghost of the unit the
// merge would make, with its level badge, stands on that cell.
class MergePreview : public engine::Component {
 public:
  static constexpr float ghost_alpha = 0.5f;

  // The ghost: an object of its own at the root of the scene.
  engine::Ref<engine::MeshRenderer> ghost;

  void start() override;
  void update() override;

  [[nodiscard]] bool showing() const;

 private:
  engine::Ref<GameController> board_;
};

}  // namespace game
