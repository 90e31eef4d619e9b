#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aids/battle_forecast.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace game {

class Monster;
class Warrior;
class GameController;

// An army's old rule of thumb: for each living unit its health times its
// damage per second, summed. It makes merged units look stronger than they
// fight, so the bar only falls back on it when it has no forecaster.
[[nodiscard]] double army_strength(const std::vector<engine::Ref<Monster>>& monsters,
                                   const std::vector<engine::Ref<Warrior>>& warriors);
// "12,345": whole numbers with their thousands marked.
[[nodiscard]] std::string strength_text(double strength);

// The bar's two labels for a known forecast: each side's health left
// standing when the battle is over.
struct StrengthTexts {
  std::string player;
  std::string enemy;
};
[[nodiscard]] StrengthTexts strength_texts(double player, double enemy);
// While the forecast of the board is being played.
inline constexpr const char* forecasting_text = "FORECASTING...";

// Before the fight, a bar that forecasts the battle of the board as it
// stands: it plays the battle out of sight, a bounded number of frames a
// shown frame, again whenever the board changes, and then shows who is left
// standing and with how much health. Hidden once the fight is on.
class StrengthBar : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> bar;
  engine::Ref<engine::UiImage> player_fill;  // the player's share, from the left
  engine::Ref<engine::UiText> player_text;
  engine::Ref<engine::UiText> enemy_text;
  std::shared_ptr<Forecaster> forecaster;
  // Simulated frames a shown frame: the seven battles of a 12-second fight
  // are known within a second and the board stays smooth.
  int frames_per_update = 120;

  void start() override;
  void update() override;

  // The forecast health each side keeps (0 and 0 while forecasting).
  [[nodiscard]] double player_strength() const { return player_; }
  [[nodiscard]] double enemy_strength() const { return enemy_; }
  [[nodiscard]] bool forecasting() const { return forecaster != nullptr && !known_; }
  [[nodiscard]] const ForecastResult& forecast() const { return result_; }
  // The board the fight started with and its forecast, when one was known.
  [[nodiscard]] const std::optional<ForecastBoard>& fought_board() const { return fought_board_; }
  [[nodiscard]] const std::optional<ForecastResult>& fought_forecast() const {
    return fought_forecast_;
  }

 private:
  void show_sums();
  void show_forecast();

  engine::Ref<GameController> board_;
  ForecastBoard asked_;
  bool asking_ = false;
  bool known_ = false;
  bool fight_seen_ = false;
  ForecastResult result_;
  std::optional<ForecastBoard> fought_board_;
  std::optional<ForecastResult> fought_forecast_;
  double player_ = 0.0;
  double enemy_ = 0.0;
};

}  // namespace game
