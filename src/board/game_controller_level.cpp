// The level start and the board save of GameController.
#include <algorithm>
#include <string>

#include "battle/monster.h"
#include "battle/players.h"
#include "battle/warrior.h"
#include "board/cadre.h"
#include "board/game_controller.h"
#include "interface/sound_manager.h"
#include "platform/log.h"
#include "progress/game_manager.h"

namespace game {

namespace {
// Past the last template, the levels go round this many last templates.
constexpr std::size_t repeated_templates = 10;

bool is_monster_level(int v) { return v >= 1 && v <= monster_top_level; }
// Stored numbers pass this test before they become enum values. An archer's 10 is refused although
// the enum has it, since that line ends at 9.
bool is_warrior_level(int v) { return v >= 1 && v <= warrior_top_level; }
}  // namespace

void GameController::start() {
  load_data_from_saved_cadres();
  get_actual_level();
  play_sound("battle");
}

// Call it once per scene: it appends to the free list and the rosters without emptying them, so a
// second call would enter the same cells and units again.
void GameController::load_data_from_saved_cadres() {
  GameManager* progress = GameManager::instance.get();
  if (progress == nullptr) {
    engine::log("no progress store in the level scene: the board is not restored");
    return;
  }
  for (std::size_t i = 0; i < list_cadres.size(); ++i) {
    Cadre* cell = list_cadres[i].get();
    if (cell == nullptr) continue;
    // The key is the cell's place in `list_cadres`, so reordering that list would put saved units
    // on other cells. A null entry is skipped but keeps its number.
    const int index = static_cast<int>(i);
    const int m = progress->get_save_monster(index);
    const int w = progress->get_save_warrior(index);
    if (m == 0 && w == 0) {
      cell->warrior_type = warrior_type_enum::none;
      cell->monster_type = monster_type_enum::none;
      list_empty_cadres.emplace_back(cell);
    } else if (is_monster_level(m)) {
      // The melee key wins when both are set. Flag and level are kept even
      // if the model is missing, so the next save does not lose the unit.
      cell->monster_type = static_cast<monster_type_enum>(m);
      cell->active_monster = cell->show_monster_model(m);
      cell->has_din = true;
      // A unit without a model holds its cell but stays out of the roster.
      if (players_scripts && cell->active_monster) {
        players_scripts->list_active_monsters.push_back(cell->active_monster);
      }
    } else if (is_warrior_level(w)) {
      cell->warrior_type = static_cast<warrior_type_enum>(w);
      cell->active_warrior = cell->show_warrior_model(w);
      cell->has_warrior = true;
      if (players_scripts && cell->active_warrior) {
        players_scripts->list_active_warriors.push_back(cell->active_warrior);
      }
    }
    // Any other value: the cell is neither restored nor free.
  }
}

void GameController::save_details_cadres() {
  GameManager* progress = GameManager::instance.get();
  if (progress == nullptr) {
    engine::log("no progress store in the level scene: the board is not saved");
    return;
  }
  // The board as the fight found it is what the next level starts from.
  if (phase_ != Phase::preparing) {
    engine::log("the board is not saved during a battle");
    return;
  }
  for (std::size_t i = 0; i < list_cadres.size(); ++i) {
    const Cadre* cell = list_cadres[i].get();
    if (cell == nullptr) continue;
    const int index = static_cast<int>(i);
    const int w = level_of(cell->warrior_type);
    const int m = level_of(cell->monster_type);
    if (cell->has_warrior && is_warrior_level(w)) {
      progress->set_save_warrior(index, w);
      continue;
    }
    // An emptied cell gets 0 under both keys; otherwise a unit that moved away would be restored
    // on its old cell too. A held unit whose level is out of range writes nothing, so its stored
    // value stays.
    if (!cell->has_warrior) progress->set_save_warrior(index, 0);
    if (!cell->has_din) {
      progress->set_save_monster(index, 0);
    } else if (is_monster_level(m)) {
      if (m == 1) engine::log("add list monster");
      progress->set_save_monster(index, m);
    }
  }
}

std::size_t GameController::template_index_for_level(int level, std::size_t count) {
  // A zero count must leave here, as the remainder below would divide by zero.
  if (count == 0 || level < 0) return 0;
  const auto l = static_cast<std::size_t>(level);
  if (l < count) return l;
  const std::size_t round = std::min(count, repeated_templates);
  // With 25 templates, level 25 plays index 15, level 34 index 24 and level 35 index 15 again;
  // with 4 templates, level 5 plays index 1.
  return count - round + (l - count) % round;
}

void GameController::get_actual_level() {
  if (levels_list.empty()) {
    engine::log("no level templates: the level has no enemy army");
    return;
  }
  const int level = GameManager::instance ? GameManager::instance->getlevel() : 0;
  // The sign is tested before the cast, because a negative level would turn into a huge number and
  // count as past the end.
  if (level >= 0 && static_cast<std::size_t>(level) >= levels_list.size() && level_past_templates) {
    world().instantiate(level_past_templates(level));
    return;
  }
  const std::size_t index = template_index_for_level(level, levels_list.size());
  // Logs only when the index differs from the stored level, such as 27 playing 17 of 25 templates.
  // A level of -1 is raised to 0 and would match index 0, so it needs its own test.
  if (static_cast<std::size_t>(std::max(level, 0)) != index || level < 0) {
    engine::log("level " + std::to_string(level) + " plays level template " +
                std::to_string(index));
  }
  world().instantiate(levels_list[index]);
}

}  // namespace game
