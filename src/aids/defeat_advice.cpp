/*
 * Writes the lose panel's texts once, in the first frame in which the board is over and both
 * armies can be read. The end state decides between win and defeat, the strength bar supplies the
 * board and forecast from before the fight, and the game manager supplies purse, prices and
 * unlocked levels. These are gathered into one DefeatBoard, from which the tip is chosen without
 * touching the scene, so the rules can be followed from their input alone.
 */
#include "aids/defeat_advice.h"

#include <algorithm>

#include "aids/strength_bar.h"
#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "board/unit_types.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

namespace {

// The highest level of which the board holds two units of a kind, below its
// top level; 0 for none.
int highest_pair(const ForecastBoard& board, bool melee) {
  // One slot per level, with the level as its index. Empty cells (level 0) and levels above the
  // top are not counted.
  const int top = melee ? monster_top_level : warrior_top_level;
  std::vector<int> counts(static_cast<std::size_t>(top) + 1, 0);
  for (const ForecastBoard::Cell& cell : board.cells) {
    const int level = melee ? cell.monster : cell.warrior;
    if (level >= 1 && level <= top) counts[static_cast<std::size_t>(level)]++;
  }
  // Starts below the top level, because two units of the top level have nothing to merge into.
  for (int level = top - 1; level >= 1; --level) {
    if (counts[static_cast<std::size_t>(level)] >= 2) return level;
  }
  return 0;
}

bool has_free_cell(const ForecastBoard& board) {
  return std::any_of(board.cells.begin(), board.cells.end(),
                     [](const ForecastBoard::Cell& c) { return c.monster == 0 && c.warrior == 0; });
}

}  // namespace

std::string defeat_tip(const DefeatBoard& defeat) {
  // Equal prices go to the melee unit.
  const bool melee_cheaper = defeat.price_monster <= defeat.price_warrior;
  const int cheaper = melee_cheaper ? defeat.price_monster : defeat.price_warrior;
  if (has_free_cell(defeat.board) && defeat.coin >= cheaper) {
    return engine::tr(melee_cheaper ? "Tip: buy a melee unit, the cheaper kind at {0} coins"
                                    : "Tip: buy an archer, the cheaper kind at {0} coins",
                      {strength_text(cheaper)});
  }
  const int melee_pair = highest_pair(defeat.board, true);
  const int archer_pair = highest_pair(defeat.board, false);
  if (melee_pair > 0 || archer_pair > 0) {
    // The higher pair wins and a tie goes to melee; a missing pair counts as 0. With melee pair 3
    // and archer pair 5, the tip is to merge the level-5 archers into a level 6.
    const bool melee = melee_pair >= archer_pair;
    const int level = melee ? melee_pair : archer_pair;
    return engine::tr(melee ? "Tip: merge your two level-{0} melee units into a level {1}"
                            : "Tip: merge your two level-{0} archers into a level {1}",
                      {std::to_string(level), std::to_string(level + 1)});
  }
  const bool melee_open = defeat.count_monster < monster_top_level;
  const bool archer_open = defeat.count_warrior < warrior_top_level;
  if (!melee_open && !archer_open) {
    return engine::tr("Tip: buy more units with the coins of your hits");
  }
  // Takes the open kind whose highest reached level is lower, melee on a tie. With levels 4 for
  // melee and 3 for archers, both open, it names a level-4 archer made from two of level 3. At
  // least one kind is open here, so the next level stays within that kind's top.
  const bool melee = melee_open && (!archer_open || defeat.count_monster <= defeat.count_warrior);
  const int next = (melee ? defeat.count_monster : defeat.count_warrior) + 1;
  return engine::tr(melee ? "Tip: next to unlock, a level-{0} melee unit: merge two of level {1}"
                          : "Tip: next to unlock, a level-{0} archer: merge two of level {1}",
                    {std::to_string(next), std::to_string(next - 1)});
}

std::string defeat_forecast_line(const std::optional<ForecastResult>& forecast) {
  if (!forecast) return engine::tr("Forecast: not ready when the fight began");
  if (forecast->player_favoured()) {
    return engine::tr("Forecast: you win with {0} health left",
                      {strength_text(forecast->player_left)});
  }
  // Only a share of exactly one half reaches the last line. If the player keeps 0.1 of its health
  // and the enemy 0.3, the share is 0.5 + 0.5 * (0.1 - 0.3) = 0.4 and the enemy is named.
  if (forecast->player_share() < 0.5) {
    return engine::tr("Forecast: the enemy wins with {0} health left",
                      {strength_text(forecast->enemy_left)});
  }
  return engine::tr("Forecast: too close to call");
}

std::string defeat_result_line(double enemy_left) {
  return engine::tr("Battle: the enemy won with {0} health left", {strength_text(enemy_left)});
}

void DefeatAdvice::start() { board_ = world().find_object_of_type<GameController>(); }

void DefeatAdvice::update() {
  if (written_ || !board_ || board_->phase() != GameController::Phase::over) return;
  const Players* players = board_->players_scripts.get();
  const Enemies* enemies = board_->enemies_script.get();
  if (players == nullptr || enemies == nullptr) return;
  // Set before the win check, so a won battle is also judged just once. The returns above leave it
  // unset, and the next frame tries again.
  written_ = true;
  const double player_left = players->health_standing();
  if (player_left > 0.0) return;  // a win: nothing to advise
  const double enemy_left = enemies->health_standing();
  DefeatBoard defeat;
  if (strength && strength->fought_board()) {
    defeat.board = *strength->fought_board();
  } else {
    // Without a recorded board the tip works from the scene as it stands after the battle.
    defeat.board = board_of_scene(world());
  }
  if (const GameManager* progress = GameManager::instance.get()) {
    defeat.coin = progress->getcoin();
    defeat.price_monster = progress->get_actual_coin_monster();
    defeat.price_warrior = progress->get_actual_coin_warrior();
    defeat.count_monster = progress->get_count_active_monster();
    defeat.count_warrior = progress->get_count_active_warrior();
  }
  // Without a strength bar the forecast is empty, and its line says that it was not ready.
  const std::optional<ForecastResult> forecast =
      strength ? strength->fought_forecast() : std::optional<ForecastResult>{};
  if (forecast_text) forecast_text->text = defeat_forecast_line(forecast);
  if (result_text) result_text->text = defeat_result_line(enemy_left);
  if (tip_text) tip_text->text = defeat_tip(defeat);
}

}  // namespace game
