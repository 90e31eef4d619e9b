#include "scenes/level/endless_levels.h"

#include <algorithm>
#include <cmath>

#include "interface/ui_manager.h"
#include "progress/game_manager.h"
#include "scenes/level/champion_texts.h"

namespace game {

namespace {

// The field's places, in the level object's space: melee units stand in
// front, archers behind, each row centred on the field's middle line.
constexpr float melee_front_row = 5.0f;
constexpr float archer_front_row = 9.5f;
constexpr float row_spacing = 1.6f;
constexpr float place_spacing = 1.6f;
constexpr glm::vec3 rock_place{5.0f, 0.0f, 12.5f};

// The enemy of a level a little weaker than the player who reaches it,
// army for army: a close fight that the player wins more often than not.
constexpr double enemy_size_share = 0.92;
// A hit pays for its whole blow, also the part beyond the health its victim
// had left: a won battle pays about this much more than the enemy's health.
constexpr double overkill_pay = 1.3;
// Far past the templates the armies stay as they are, however slowly the data
// lets the player's coins grow: a level far on is made at once.
constexpr long long most_modelled_levels = 100000;

int top_level(const UnitKindSpec& kind) { return static_cast<int>(kind.levels.size()); }

// Level-1 units a unit stands for: two units of a level merge into one of the next.
double weight(int level) { return std::ldexp(1.0, level - 1); }

int health_of(const UnitKindSpec& kind, int level) {
  if (level < 1 || level > top_level(kind)) return 0;
  return kind.levels[static_cast<std::size_t>(level - 1)].health;
}

// Coins a hit pays for each point of damage it does, as the first melee unit
// earns them.
double coins_per_damage(const UnitsSpec& units) {
  if (units.monster.levels.empty() || units.monster.levels.front().damage <= 0) return 1.0;
  const UnitLevelSpec& first = units.monster.levels.front();
  return static_cast<double>(first.hit_coin) / first.damage;
}

// What `n` purchases of one kind cost, from the first price on.
double purchases_cost(double n) { return first_unit_price * n + price_step * n * (n - 1.0) / 2.0; }

// Purchases of each kind a player can make with `coins`, spent evenly.
double purchases_for(double coins) {
  const double half = std::max(0.0, coins) / 2.0;
  const double a = price_step / 2.0;
  const double b = first_unit_price - price_step / 2.0;
  return std::floor((-b + std::sqrt(b * b + 4.0 * a * half)) / (2.0 * a));
}

struct Budget {
  double melee = 0.0;  // in level-1 units
  double archers = 0.0;
};

// The share of melee units in the last templates' armies.
double melee_share(const std::vector<LevelSpec>& templates) {
  double melee = 0.0;
  double all = 0.0;
  const std::size_t from = templates.size() > 10 ? templates.size() - 10 : 0;
  for (std::size_t i = from; i < templates.size(); ++i) {
    for (const EnemySpec& unit : templates[i].units) {
      if (unit.kind != "monster" && unit.kind != "warrior") continue;
      const double w = weight(std::clamp(unit.level, 1, 30));
      all += w;
      if (unit.kind == "monster") melee += w;
    }
  }
  return all > 0.0 ? std::clamp(melee / all, 0.2, 0.8) : 0.5;
}

// A line-up's size in level-1 units.
double size_of(const LevelSpec& level) {
  double size = 0.0;
  for (const EnemySpec& unit : level.units) {
    if (unit.kind == "monster" || unit.kind == "warrior") {
      size += weight(std::clamp(unit.level, 1, 30));
    }
  }
  return size;
}

// The size of a level's army past the templates. The player who has beaten
// the last template holds the coins that buy an army a little larger than
// it; from there it wins each level once, and a win pays the coins of the
// enemy's whole health and its hits' overkill. Its coins buy a number of units of each kind,
// and the enemy's army is a little smaller than that, in the mix of the
// last templates. Past the point where every place holds a top-level unit
// the armies stay as they are.
Budget budget_for(int number, const std::vector<LevelSpec>& templates, const UnitsSpec& units) {
  const double rate = coins_per_damage(units);
  const double share = melee_share(templates);
  const double most_melee = field_places_per_kind * weight(std::max(1, top_level(units.monster)));
  const double most_archers = field_places_per_kind * weight(std::max(1, top_level(units.warrior)));
  const double melee_health = health_of(units.monster, 1);
  const double archer_health = health_of(units.warrior, 1);
  double coins = 0.0;
  if (!templates.empty()) {
    const double purchases =
        std::max(0.0, size_of(templates.back()) / (2.0 * enemy_size_share) - 1.0);
    coins = 2.0 * purchases_cost(purchases);
  }
  Budget budget;
  const long long first = static_cast<long long>(templates.size()) + 1;
  const long long last = std::min<long long>(number, first + most_modelled_levels);
  for (long long level = first; level <= last; ++level) {
    // The two starting units count with the purchases.
    const double army = 2.0 * (purchases_for(coins) + 1.0) * enemy_size_share;
    budget.melee = std::min(most_melee, std::max(1.0, std::round(army * share)));
    budget.archers = std::min(most_archers, std::max(1.0, std::round(army * (1.0 - share))));
    if (budget.melee >= most_melee && budget.archers >= most_archers) break;
    const double pay =
        overkill_pay * rate * (budget.melee * melee_health + budget.archers * archer_health);
    // Units that pay nothing for their hits leave the armies as they are.
    if (pay <= 0.0) break;
    coins += pay;
  }
  return budget;
}

// The units of one kind that `budget` level-1 units make, strongest first:
// as many top-level units as it holds, then one of each level its rest
// needs; `splits` times the strongest unit above level 1 is split into two
// of the level below where the places allow, so the armies vary in count.
std::vector<int> unit_levels(double budget, int top, int splits) {
  std::vector<int> levels;
  if (top < 1) return levels;
  auto rest = static_cast<long long>(budget);
  const auto top_size = static_cast<long long>(weight(top));
  for (long long i = 0; i < rest / top_size && levels.size() < field_places_per_kind; ++i) {
    levels.push_back(top);
  }
  rest %= top_size;
  for (int level = top - 1; level >= 1; --level) {
    if ((rest & (1LL << (level - 1))) != 0) levels.push_back(level);
  }
  for (int i = 0; i < splits && levels.size() < field_places_per_kind; ++i) {
    const auto strongest = std::find_if(levels.begin(), levels.end(), [](int l) { return l > 1; });
    if (strongest == levels.end()) break;
    const int below = *strongest - 1;
    *strongest = below;
    levels.push_back(below);
  }
  std::sort(levels.rbegin(), levels.rend());
  // The weakest give way when the field is full.
  if (levels.size() > field_places_per_kind) levels.resize(field_places_per_kind);
  return levels;
}

std::string two_digits(int level) {
  std::string code = std::to_string(level);
  if (code.size() < 2) code.insert(code.begin(), '0');
  return code;
}

// Each kind in its rows, strongest in the middle of the front row.
void place(LevelSpec& level, const std::vector<int>& levels, const std::string& kind,
           float front_row) {
  const int count = static_cast<int>(levels.size());
  for (int i = 0; i < count; ++i) {
    const int row = i / field_places_per_row;
    const int in_row = std::min(field_places_per_row, count - row * field_places_per_row);
    const int column = i % field_places_per_row;
    EnemySpec unit;
    unit.kind = kind;
    unit.level = levels[static_cast<std::size_t>(i)];
    // The level code in the name raises the model as the templates' units are.
    unit.name = "enemy_" + kind;
    unit.name += '_';
    unit.name += two_digits(unit.level);
    unit.name += '_';
    unit.name += static_cast<char>('a' + i);
    unit.position = {
        (static_cast<float>(column) - 0.5f * static_cast<float>(in_row - 1)) * place_spacing, 0.0f,
        front_row + static_cast<float>(row) * row_spacing};
    level.units.push_back(std::move(unit));
  }
}

LevelSpec made_level(int number, const std::vector<LevelSpec>& templates, const UnitsSpec& units) {
  const Budget budget = budget_for(number, templates, units);
  LevelSpec level;
  level.name = "level_" + std::to_string(number);
  place(level, unit_levels(budget.melee, top_level(units.monster), number % 3), "monster",
        melee_front_row);
  place(level, unit_levels(budget.archers, top_level(units.warrior), (number % 3 + 1) % 3),
        "warrior", archer_front_row);
  EnemySpec rock;
  rock.kind = "decoration";
  rock.name = "rock";
  rock.position = number % 2 == 0 ? rock_place : glm::vec3{-rock_place.x, 0.0f, rock_place.z};
  level.units.push_back(rock);
  return level;
}

}  // namespace

bool is_boss_level(int number) {
  return number >= boss_level_every && number % boss_level_every == 0;
}

void lead_by_champion(LevelSpec& level, const UnitsSpec& units) {
  EnemySpec* leader = nullptr;
  int strongest = 0;
  for (EnemySpec& unit : level.units) {
    if (unit.kind != "monster" && unit.kind != "warrior") continue;
    strongest = std::max(strongest, unit.level);
    const bool better = leader == nullptr ||
                        (unit.kind == "monster" && leader->kind != "monster") ||
                        (unit.kind == leader->kind && unit.level > leader->level);
    if (better) leader = &unit;
  }
  if (leader == nullptr) return;
  leader->kind = "monster";
  leader->level = std::clamp(strongest, 1, std::max(1, top_level(units.monster)));
  leader->champion = true;
  leader->name = "enemy_champion_" + two_digits(leader->level);
  leader->name += "_a";
}

LevelSpec level_line_up(int number, const std::vector<LevelSpec>& templates,
                        const UnitsSpec& units) {
  number = std::max(number, 1);
  LevelSpec level;
  if (static_cast<std::size_t>(number) <= templates.size()) {
    level = templates[static_cast<std::size_t>(number - 1)];
  } else {
    level = made_level(number, templates, units);
  }
  if (is_boss_level(number)) lead_by_champion(level, units);
  return level;
}

std::string champion_name_for_level(int number) {
  const int boss = std::max(0, number / boss_level_every - 1);
  return std::string(champion_names[static_cast<std::size_t>(boss) % champion_names.size()]);
}

}  // namespace game
