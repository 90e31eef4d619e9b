/*
 * Ties a boss unit to the bar on screen. The champion finds the bar at start and shows it with its
 * title, then passes on the unit's health each update until the unit is no longer active, when it
 * hides the bar once and stops. The bar itself only picks its height by phase and times the
 * banner.
 */
#include "battle/champion.h"

#include <algorithm>

#include "battle/monster.h"
#include "board/game_controller.h"
#include "platform/texts.h"
#include "platform/world.h"

namespace game {

void ChampionBar::start() { board_ = world().find_object_of_type<GameController>(); }

void ChampionBar::update() {
  if (bar) {
    if (auto* place = bar->get_component<engine::RectTransform>()) {
      const bool preparing = !board_ || board_->phase() == GameController::Phase::preparing;
      // The fields are distances downwards, hence the minus: 216 becomes -216.
      place->anchored_position.y = -(preparing ? board_top : fight_top);
    }
  }
  if (intro_left_ <= 0.0f) return;
  intro_left_ -= world().delta_time();
  if (intro_left_ <= 0.0f && intro) intro->set_active(false);
}

void ChampionBar::show(const std::string& title) {
  // The title stays English for the log; the player reads it in their language.
  if (name) name->text = engine::tr(title);
  if (intro_name) intro_name->text = engine::tr(title);
  if (fill) fill->fill_amount = 1.0f;
  if (bar) bar->set_active(true);
  if (intro) intro->set_active(true);
  intro_left_ = intro_seconds;
}

void ChampionBar::set_health(int health, int max_health) {
  // Without a positive maximum there is nothing to divide by, and the fill stays as it was.
  if (!fill || max_health <= 0) return;
  fill->fill_amount =
      std::clamp(static_cast<float>(health) / static_cast<float>(max_health), 0.0f, 1.0f);
}

void ChampionBar::hide() {
  if (fill) fill->fill_amount = 0.0f;
  if (bar) bar->set_active(false);
  if (intro) intro->set_active(false);
  intro_left_ = 0.0f;
}

void Champion::start() {
  unit_ = object().get_component<Monster>();
  bar_ = world().find_object_of_type<ChampionBar>(true);
  if (bar_) bar_->show(title);
}

void Champion::update() {
  if (fallen_ || !unit_ || !bar_) return;
  // Tested before the health is passed on, so a fallen unit's bar is hidden rather than updated.
  if (!unit_->active) {
    fallen_ = true;
    bar_->hide();
    return;
  }
  bar_->set_health(unit_->health, unit_->max_health);
}

}  // namespace game
