/*
 * Turns the scene's board into a value that can be compared and forecast, and drives the bar from
 * it. While the player prepares, each update compares the present board with the one last asked
 * about: a difference starts a new forecast, which then advances a slice per update until its
 * result is known. The first update after that phase keeps the last board and any known result as
 * those of the fight. Without a forecaster the bar shows sums of unit strengths instead.
 */
#include "aids/strength_bar.h"

#include <algorithm>
#include <cmath>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/number_text.h"
#include "platform/texts.h"
#include "platform/world.h"
#include "progress/game_manager.h"

namespace game {

namespace {
template <class Unit>
double strength_of(const std::vector<engine::Ref<Unit>>& units) {
  double sum = 0.0;
  for (const auto& unit : units) {
    // A pause of zero or less would break the division, so such a unit counts for nothing. Health
    // 100, damage 20 and a pause of 0.5 give 4000; the product is taken in double, so large values
    // cannot overflow int.
    if (!unit || !unit->active || unit->time_between_hit <= 0.0f) continue;
    sum += static_cast<double>(unit->health) * static_cast<double>(unit->damage) /
           static_cast<double>(unit->time_between_hit);
  }
  return sum;
}
}  // namespace

double army_strength(const std::vector<engine::Ref<Monster>>& monsters,
                     const std::vector<engine::Ref<Warrior>>& warriors) {
  return strength_of(monsters) + strength_of(warriors);
}

std::string strength_text(double strength) { return number_text(std::llround(strength)); }

StrengthTexts strength_texts(double player, double enemy) {
  return {engine::tr("YOU {0}", {strength_text(player)}),
          engine::tr("{0} ENEMY", {strength_text(enemy)})};
}

// The sign is dropped: this tells how close the battle is, not who wins it.
double ForecastResult::margin() const { return std::abs(player_kept() - enemy_kept()); }

ForecastBoard board_of_scene(engine::World& world) {
  ForecastBoard board;
  if (GameManager::instance) board.level = GameManager::instance->getlevel();
  if (const auto* controller = world.find_object_of_type<GameController>()) {
    for (const auto& cell : controller->list_cadres) {
      ForecastBoard::Cell saved;
      if (cell && cell->has_din) saved.monster = static_cast<int>(cell->monster_type);
      if (cell && cell->has_warrior) saved.warrior = static_cast<int>(cell->warrior_type);
      // Empty and missing cells are added too, so an index here is the same index in
      // `list_cadres`.
      board.cells.push_back(saved);
    }
  }
  return board;
}

void StrengthBar::start() { board_ = world().find_object_of_type<GameController>(); }

void StrengthBar::update() {
  const bool preparing = board_ && board_->phase() == GameController::Phase::preparing;
  engine::set_shown(bar, preparing);
  if (!preparing) {
    // `preparing` is also false when there is no board, which must not count as a fight.
    if (board_ && !fight_seen_) {
      // The fight began with the board last forecast.
      fight_seen_ = true;
      if (asking_) fought_board_ = asked_;
      // Stays unset when the fight starts before the forecast is finished.
      if (known_) fought_forecast_ = result_;
    }
    return;
  }
  if (!forecaster) {
    show_sums();
    return;
  }
  const ForecastBoard now = board_of_scene(world());
  // `asking_` forces the first forecast even if the first board equals a default one.
  if (!asking_ || now != asked_) {
    asked_ = now;
    asking_ = true;
    // Cleared with the new question, so the old board's result is not shown for the new one.
    known_ = false;
    forecaster->begin(asked_);
  }
  // At least one frame is played per update, or a setting of 0 would never finish.
  if (!known_ && forecaster->advance(std::max(1, frames_per_update))) {
    known_ = true;
    result_ = forecaster->result();
  }
  show_forecast();
}

// Needs `board_`, which the preparing phase tested in update() guarantees.
void StrengthBar::show_sums() {
  player_ = 0.0;
  enemy_ = 0.0;
  if (const Players* players = board_->players_scripts.get()) {
    player_ = army_strength(players->list_active_monsters, players->list_active_warriors);
  }
  if (const Enemies* enemies = board_->enemies_script.get()) {
    enemy_ = army_strength(enemies->list_active_monsters, enemies->list_active_warriors);
  }
  const double total = player_ + enemy_;
  if (player_fill) {
    // 300 against 100 fills 0.75; two armies of no strength share the bar evenly.
    player_fill->fill_amount = total > 0.0 ? static_cast<float>(player_ / total) : 0.5f;
  }
  const StrengthTexts texts = strength_texts(player_, enemy_);
  if (player_text) player_text->text = texts.player;
  if (enemy_text) enemy_text->text = texts.enemy;
}

void StrengthBar::show_forecast() {
  if (!known_) {
    player_ = 0.0;
    enemy_ = 0.0;
    if (player_fill) player_fill->fill_amount = 0.5f;
    if (player_text) player_text->text = engine::tr(forecasting_text);
    if (enemy_text) enemy_text->text.clear();
    return;
  }
  player_ = result_.player_left;
  enemy_ = result_.enemy_left;
  if (player_fill) {
    player_fill->fill_amount = static_cast<float>(std::clamp(result_.player_share(), 0.0, 1.0));
  }
  const StrengthTexts texts = strength_texts(player_, enemy_);
  if (player_text) player_text->text = texts.player;
  if (enemy_text) enemy_text->text = texts.enemy;
}

}  // namespace game
