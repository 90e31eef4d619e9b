#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class Monster;
class Warrior;
class Players;
class Enemies;
class GameController;

// An army's strength: for each living unit its health times its damage per
// second (damage over the time between two of its hits), summed.
[[nodiscard]] double army_strength(const std::vector<engine::Ref<Monster>>& monsters,
                                   const std::vector<engine::Ref<Warrior>>& warriors);
// "12,345": whole numbers with their thousands marked.
[[nodiscard]] std::string strength_text(double strength);

// Before the fight, a bar that sets the player's army against the enemy's,
// so a player sees whether to buy and merge more. Hidden once the fight is on.
class StrengthBar : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> bar;
  engine::Ref<engine::UiImage> player_fill;  // the player's share, from the left
  engine::Ref<engine::UiText> player_text;
  engine::Ref<engine::UiText> enemy_text;

  void start() override;
  void update() override;

  [[nodiscard]] double player_strength() const { return player_; }
  [[nodiscard]] double enemy_strength() const { return enemy_; }

 private:
  engine::Ref<GameController> board_;
  double player_ = 0.0;
  double enemy_ = 0.0;
};

}  // namespace game
