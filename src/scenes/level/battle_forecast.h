#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "aids/battle_forecast.h"
#include "platform/settings.h"
#include "scenes/level/level_data.h"

namespace game {

// Forecasts a board by fighting its battle in headless worlds of its own, one
// a seed, each with its store in memory and the game's singletons set aside
// while it runs: the player's store, scene, sounds, adverts and log are never
// touched. The level scene is the game's own, so the battle is the one the
// player would see, up to the luck of the targets drawn.
class SimulatedForecaster : public Forecaster {
 public:
  // `settings` gives the asset folder; `seeds` one forecast battle each.
  SimulatedForecaster(LevelSceneData data, const engine::Settings& settings,
                      std::vector<std::uint64_t> seeds);
  ~SimulatedForecaster() override;

  void begin(const ForecastBoard& board) override;
  bool advance(int frames) override;
  [[nodiscard]] bool known() const override;
  [[nodiscard]] ForecastResult result() const override { return result_; }

  // The longest battle a forecast plays, in game seconds; longer counts for
  // neither side.
  static constexpr double battle_limit_seconds = 240.0;

 private:
  struct Battle;
  void open_battle();
  void close_battle();

  std::shared_ptr<const LevelSceneData> data_;
  engine::Settings settings_;
  std::vector<std::uint64_t> seeds_;
  ForecastBoard board_;
  bool asked_ = false;
  std::size_t next_seed_ = 0;
  std::unique_ptr<Battle> battle_;
  ForecastResult result_;
};

// The forecaster the level scene's strength bar uses: seven battles on
// seeds apart from the run's.
[[nodiscard]] std::shared_ptr<Forecaster> make_level_forecaster(const LevelSceneData& data,
                                                                const engine::Settings& settings);

}  // namespace game
