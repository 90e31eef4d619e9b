#include "aids/strength_bar.h"

#include <cmath>

#include "battle/enemies.h"
#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/game_controller.h"
#include "interface/number_text.h"
#include "platform/world.h"

namespace game {

namespace {
template <class Unit>
double strength_of(const std::vector<engine::Ref<Unit>>& units) {
  double sum = 0.0;
  for (const auto& unit : units) {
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

void StrengthBar::start() { board_ = world().find_object_of_type<GameController>(); }

void StrengthBar::update() {
  const bool preparing = board_ && board_->phase() == GameController::Phase::preparing;
  engine::set_shown(bar, preparing);
  if (!preparing) return;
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
    player_fill->fill_amount = total > 0.0 ? static_cast<float>(player_ / total) : 0.5f;
  }
  if (player_text) player_text->text = "YOU " + strength_text(player_);
  if (enemy_text) enemy_text->text = strength_text(enemy_) + " ENEMY";
}

}  // namespace game
