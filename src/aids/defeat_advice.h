#pragma once

#include <optional>
#include <string>

#include "aids/battle_forecast.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class GameController;
class StrengthBar;

// What the tip after a defeat is chosen from: the board the battle was
// fought with and the purse as the retry finds it.
struct DefeatBoard {
  ForecastBoard board;
  int coin = 0;
  int price_monster = 0;
  int price_warrior = 0;
  int count_monster = 1;  // the highest level of each kind reached so far
  int count_warrior = 1;
};

// One tip that fits the board, by the first rule that applies: a free cell
// and coins for the cheaper kind, buy it; two equal units, merge the highest
// pair; otherwise the next unit to unlock.
[[nodiscard]] std::string defeat_tip(const DefeatBoard& defeat);
// The forecast of the lost battle and what happened, one line each.
[[nodiscard]] std::string defeat_forecast_line(const std::optional<ForecastResult>& forecast);
[[nodiscard]] std::string defeat_result_line(double enemy_left);

// Fills the lose panel's advice once the battle is lost: the forecast
// against what happened, and a tip.
class DefeatAdvice : public engine::Component {
 public:
  engine::Ref<engine::UiText> forecast_text;
  engine::Ref<engine::UiText> result_text;
  engine::Ref<engine::UiText> tip_text;
  engine::Ref<StrengthBar> strength;

  void start() override;
  void update() override;

  [[nodiscard]] bool written() const { return written_; }

 private:
  engine::Ref<GameController> board_;
  bool written_ = false;
};

}  // namespace game
