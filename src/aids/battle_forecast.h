#pragma once

#include <vector>

#include "platform/world.h"

namespace game {

// What a forecast plays: the stored level number and, per board cell in the
// order of the board save, the level of its melee unit and of its archer
// (0 for none).
struct ForecastBoard {
  struct Cell {
    int monster = 0;
    int warrior = 0;
    bool operator==(const Cell&) const = default;
  };
  int level = 0;
  std::vector<Cell> cells;
  bool operator==(const ForecastBoard&) const = default;
};

// The board of a running level scene, as a forecast plays it.
[[nodiscard]] ForecastBoard board_of_scene(engine::World& world);

// How the forecast battles of one board ended. Each side's health left is
// summed over its living units at the end and averaged over the battles.
struct ForecastResult {
  int battles = 0;
  int player_wins = 0;
  int enemy_wins = 0;  // battles that ran out of time count for neither side
  double player_left = 0.0;
  double enemy_left = 0.0;
  double player_start = 0.0;  // the army's health before the fight
  double enemy_start = 0.0;

  // The share of its health each side keeps, averaged over the battles.
  [[nodiscard]] double player_kept() const {
    return player_start > 0.0 ? player_left / player_start : 0.0;
  }
  [[nodiscard]] double enemy_kept() const {
    return enemy_start > 0.0 ? enemy_left / enemy_start : 0.0;
  }
  // The bar's fill: one half and half the difference of the shares kept, so
  // a crushing win fills it, a narrow one only just passes the middle.
  [[nodiscard]] double player_share() const { return 0.5 + 0.5 * (player_kept() - enemy_kept()); }
  // How far the favoured side is ahead: the difference of the shares kept.
  [[nodiscard]] double margin() const;
  [[nodiscard]] bool player_favoured() const { return player_share() > 0.5; }
};

// Plays a board's battle out of sight, a few frames at a time. The game's
// own forecaster (scene assembly) simulates the battle in worlds of its own.
class Forecaster {
 public:
  virtual ~Forecaster() = default;
  // Drops any forecast in progress and starts one of `board`.
  virtual void begin(const ForecastBoard& board) = 0;
  // Runs at most `frames` simulated frames; true once the forecast is known.
  virtual bool advance(int frames) = 0;
  [[nodiscard]] virtual bool known() const = 0;
  [[nodiscard]] virtual ForecastResult result() const = 0;
};

}  // namespace game
