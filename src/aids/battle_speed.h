#pragma once

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class GameController;

// The x1 / x2 switch of the battle screen. At x2 the program runs two steps
// of the game's clock for every frame it draws while the battle lasts: the
// same battle, twice as fast. The choice is kept in the store.
class BattleSpeed : public engine::Component {
 public:
  static constexpr const char* store_key = "battle_speed";

  // The switch, shown while the battle runs, and its "x1" / "x2" label.
  engine::Ref<engine::SceneObject> button;
  engine::Ref<engine::UiText> label;

  BattleSpeed();

  void start() override;
  void update() override;

  void btn_battle_speed();
  [[nodiscard]] int speed() const { return speed_; }

 private:
  engine::Ref<GameController> board_;
  int speed_ = 1;
};

}  // namespace game
