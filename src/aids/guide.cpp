#include "aids/guide.h"

#include <cmath>
#include <vector>

#include "aids/board_view.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/prefs.h"
#include "platform/texts.h"
#include "platform/world.h"

namespace game {

namespace {

int units_on_board(const GameController& board) {
  int count = 0;
  for (const auto& cell : board.list_cadres) {
    if (cell && unit_on(*cell).kind != CellUnit::Kind::none) ++count;
  }
  return count;
}

// Two cells holding equal units below their top level, the first pair in
// board order.
std::optional<std::pair<Cadre*, Cadre*>> equal_pair(const GameController& board) {
  const auto& cells = board.list_cadres;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i]) continue;
    const CellUnit a = unit_on(*cells[i]);
    if (a.kind == CellUnit::Kind::none) continue;
    const int top = a.kind == CellUnit::Kind::melee ? monster_top_level : warrior_top_level;
    if (a.level >= top) continue;
    for (std::size_t j = i + 1; j < cells.size(); ++j) {
      if (cells[j] && unit_on(*cells[j]) == a) return std::pair{cells[i].get(), cells[j].get()};
    }
  }
  return std::nullopt;
}

glm::vec3 anchor_of(const Cadre& cell) {
  return cell.pos ? cell.pos->position() : cell.object().position();
}

}  // namespace

void Guide::start() {
  board_ = world().find_object_of_type<GameController>();
  on_ = world().settings().get_flag("guide", false) && board_;
  if (!on_) hide();
}

bool Guide::done(const char* key) { return world().prefs().get_int(key, 0) == 1; }

void Guide::mark(const char* key) {
  if (!done(key)) world().prefs().set_int(key, 1);
}

Guide::Step Guide::step() const {
  auto& prefs = world().prefs();
  if (prefs.get_int(fight_key, 0) != 1) return Step::fight;
  if (prefs.get_int(buy_key, 0) != 1) return Step::buy;
  if (prefs.get_int(merge_key, 0) != 1) return Step::merge;
  return Step::done;
}

// A step counts as done whenever the player does it, in whatever order.
void Guide::watch_the_player() {
  if (board_->phase() != GameController::Phase::preparing) {
    mark(fight_key);
    return;
  }
  const int units = units_on_board(*board_);
  if (units_ >= 0 && units > units_) mark(buy_key);
  // While the board is prepared only a merge makes two units one.
  if (units_ >= 0 && units < units_) mark(merge_key);
  units_ = units;
}

void Guide::update() {
  if (!on_) return;
  watch_the_player();
  clock_ += world().delta_time();
  const Step now = step();
  if (now == Step::done || board_->phase() != GameController::Phase::preparing ||
      !board_->game_run) {
    hide();
    return;
  }
  if (now == Step::fight && units_ > 0) {
    point_at(fight_button, "Tap FIGHT: each hit pays coins");
    return;
  }
  if (now != Step::merge) {
    point_at_buy("Tap to buy a unit");
    return;
  }
  const auto pair = equal_pair(*board_);
  if (!pair) {
    point_at_buy("Buy another unit to merge");
    return;
  }
  const auto from = on_screen(world(), anchor_of(*pair->first));
  const auto to = on_screen(world(), anchor_of(*pair->second));
  if (!from || !to || !hand) {
    hide();
    return;
  }
  // From one unit to its twin, a pause, then again.
  const float t = std::fmod(clock_, drag_seconds) / drag_seconds;
  const float travel = glm::smoothstep(0.15f, 0.8f, t);
  hand->object().set_active(true);
  hand->anchored_position = canvas_point(world(), glm::mix(*from, *to, travel));
  show_caption("Drag a unit onto its twin to merge");
}

void Guide::point_at(const engine::Ref<engine::SceneObject>& target, const std::string& words) {
  const auto rect = target ? engine::screen_rect(*target) : std::nullopt;
  if (!rect || !hand) {
    hide();
    return;
  }
  // A finger that taps the middle of the button: its tip dips a little
  // and comes back, always on the button.
  const float tap = 0.5f + 0.5f * std::sin(clock_ * 6.0f);
  hand->object().set_active(true);
  hand->anchored_position = canvas_point(world(), rect->center()) + glm::vec2(0.0f, -6.0f * tap);
  show_caption(words);
}

void Guide::point_at_buy(const std::string& words) {
  if (buy_button && buy_button->active_in_hierarchy()) {
    point_at(buy_button, words);
  } else if (units_ > 0) {
    point_at(fight_button, "Win a battle to earn coins");
  } else {
    // An empty board and an empty purse: the advert buttons are the only
    // way on, and that is the player's choice to make.
    hide();
  }
}

void Guide::show_caption(const std::string& words) {
  engine::set_shown(caption_panel, true);
  if (caption) caption->text = engine::tr(words);
}

void Guide::hide() {
  if (hand) hand->object().set_active(false);
  engine::set_shown(caption_panel, false);
}

}  // namespace game
