// cadre-balance: plays the game's levels headless, as a player who earns coins
// only from hits (no adverts), and writes the difficulty curve.
//
//   cadre-balance [--out FILE] [--from F] [--to N] [--seed S] [--attempts K] [--asset-dir DIR]
//   cadre-balance --forecast [--boards B] [--out FILE] [--levels N] [--seed S] ...
//
// The player starts with the two starting units and no coins. Before every
// battle it spends all its coins: it buys the cheaper kind (melee units on a
// tie) while the merged board still fits, and merges everything it owns. It
// fights the level; a loss keeps the coins of the hits and the level is tried
// again with whatever they buy. The output is a Markdown page (docs/balance.md
// by default) with the levels from F to N (`--levels N` is `--to N`); the
// levels before F are played all the same, unlisted, since they make the
// player who reaches F. The exit code is 1 when a level is not won within K
// attempts, or when a level past the templates or a boss level takes more
// than three or stands outside the strength band.
//
// With --forecast it measures the strength bar instead: for every level it
// takes the boards that player fights with and B random boards of as many
// level-1 units, asks the bar's forecaster for each, plays the battle and
// counts how often the favoured side won. The figures replace the page's
// forecast section (the curve above it is kept, and the curve's run keeps
// the forecast section).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "battle_run.h"
#include "board/unit_types.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/level/battle_forecast.h"
#include "scenes/level/endless_levels.h"
#include "scenes/level/level_data.h"
#include "scenes/scenes.h"

namespace {

constexpr int cell_count = 15;
constexpr int first_price = 4;
constexpr int price_step = 128;
constexpr double battle_limit_seconds = 240.0;

// A level past the templates or a boss level is in balance when the player
// who reaches it wins within this many battles, its board's strength over
// the enemy's within the band: no wall, no walk-over.
constexpr int most_tries = 3;
constexpr double lowest_ratio = 0.6;
constexpr double highest_ratio = 1.6;

struct Options {
  std::string out = "docs/balance.md";
  int from = 1;
  int levels = 30;
  std::uint64_t seed = 1;
  int attempts = 12;
  std::string asset_dir;
  bool forecast = false;
  int boards = 6;  // random boards a level, with --forecast
};

// Units owned, counted in level-1 units: merging two level-n units gives one
// of level n + 1, so a count splits into its binary digits, the top level
// taking whatever exceeds it.
std::vector<int> merged_levels(int count, int top_level) {
  std::vector<int> levels;
  const int top_size = 1 << (top_level - 1);
  for (int i = 0; i < count / top_size; ++i) levels.push_back(top_level);
  int rest = count % top_size;
  for (int level = top_level - 1; level >= 1; --level) {
    if (rest & (1 << (level - 1))) levels.push_back(level);
  }
  return levels;
}

struct Player {
  int melee_units = 1;  // in level-1 units; the starting units count
  int archer_units = 1;
  int coin = 0;
  int price_monster = first_price;
  int price_warrior = first_price;
  long long earned = 0;  // every coin earned so far

  [[nodiscard]] int cells_for(int melee, int archers) const {
    return static_cast<int>(merged_levels(melee, game::monster_top_level).size() +
                            merged_levels(archers, game::warrior_top_level).size());
  }

  // Spends the coins on the strongest board they can buy: the cheaper kind
  // first, as long as the merged board fits.
  void buy() {
    for (;;) {
      const bool can_melee =
          price_monster <= coin && cells_for(melee_units + 1, archer_units) <= cell_count;
      const bool can_archer =
          price_warrior <= coin && cells_for(melee_units, archer_units + 1) <= cell_count;
      if (!can_melee && !can_archer) return;
      if (can_melee && (!can_archer || price_monster <= price_warrior)) {
        coin -= price_monster;
        price_monster += price_step;
        ++melee_units;
      } else {
        coin -= price_warrior;
        price_warrior += price_step;
        ++archer_units;
      }
    }
  }

  [[nodiscard]] game::Army army() const {
    return {merged_levels(melee_units, game::monster_top_level),
            merged_levels(archer_units, game::warrior_top_level)};
  }
};

// Health and damage per second of a unit, from the shipped stats.
struct UnitPower {
  double health = 0.0;
  double dps = 0.0;
};

double shot_period(const game::UnitKindSpec& kind) {
  for (const auto& clip : kind.clips) {
    if (clip.state != "hit") continue;
    int shots = 0;
    for (const auto& event : clip.events) shots += event.operation == "OnAttack" ? 1 : 0;
    if (shots > 0 && clip.length > 0.0f) return clip.length / shots;
  }
  return 1.0;
}

UnitPower power_of(const game::UnitsSpec& units, bool melee, int level) {
  const game::UnitKindSpec& kind = melee ? units.monster : units.warrior;
  if (level < 1 || static_cast<std::size_t>(level) > kind.levels.size()) return {};
  const game::UnitLevelSpec& spec = kind.levels[static_cast<std::size_t>(level - 1)];
  const double period = melee ? std::max(0.05f, spec.time_between_hit) : shot_period(kind);
  return {static_cast<double>(spec.health), spec.damage / period};
}

// An army's strength: its total health times its total damage per second,
// which grows with the square of its size as fights between crowds do.
double strength(const game::UnitsSpec& units, const game::Army& army) {
  double health = 0.0;
  double dps = 0.0;
  for (const int level : army.monsters) {
    const UnitPower p = power_of(units, true, level);
    health += p.health;
    dps += p.dps;
  }
  for (const int level : army.warriors) {
    const UnitPower p = power_of(units, false, level);
    health += p.health;
    dps += p.dps;
  }
  return health * dps;
}

// The enemy's strength with its champion as strong as the game builds it.
double enemy_strength(const game::UnitsSpec& units, const game::LevelSpec& level) {
  double health = 0.0;
  double dps = 0.0;
  for (const auto& unit : level.units) {
    if (unit.kind != "monster" && unit.kind != "warrior") continue;
    UnitPower p = power_of(units, unit.kind == "monster", unit.level);
    if (unit.champion) {
      p.health = p.health * game::champion_health_factor_percent / 100;
      p.dps = p.dps * game::champion_damage_factor_percent / 100;
    }
    health += p.health;
    dps += p.dps;
  }
  return health * dps;
}

// The champion is left out: the page names it apart.
game::Army enemy_army(const game::LevelSpec& level) {
  game::Army army;
  for (const auto& unit : level.units) {
    if (unit.champion) continue;
    if (unit.kind == "monster") army.monsters.push_back(unit.level);
    if (unit.kind == "warrior") army.warriors.push_back(unit.level);
  }
  std::sort(army.monsters.rbegin(), army.monsters.rend());
  std::sort(army.warriors.rbegin(), army.warriors.rend());
  return army;
}

// "M3 M1 | A2" style: melee levels, then archer levels.
std::string describe(const game::Army& army) {
  auto group = [](const std::vector<int>& levels, char letter) {
    std::map<int, int, std::greater<>> counts;
    for (const int l : levels) counts[l]++;
    std::string out;
    for (const auto& [level, count] : counts) {
      if (!out.empty()) out += " ";
      out += (count > 1 ? std::to_string(count) + "x" : "") + letter + std::to_string(level);
    }
    return out.empty() ? std::string("-") : out;
  };
  return group(army.monsters, 'M') + " / " + group(army.warriors, 'A');
}

std::string fixed(double value, int digits) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(digits) << value;
  return out.str();
}

std::string compact(double value) {
  if (value >= 1e9) return fixed(value / 1e9, 2) + "G";
  if (value >= 1e6) return fixed(value / 1e6, 2) + "M";
  if (value >= 1e3) return fixed(value / 1e3, 1) + "k";
  return fixed(value, 0);
}

// "champion M5 + " for a boss level's leader.
std::string champion_of(const game::LevelSpec& level) {
  for (const auto& unit : level.units) {
    if (unit.champion) return "champion M" + std::to_string(unit.level) + " + ";
  }
  return {};
}

struct Row {
  int level = 0;
  bool boss = false;
  bool made = false;  // past the templates: its line-up is made from its number
  std::string enemy;
  double enemy_strength = 0.0;
  long long earned_before = 0;
  std::string board;
  double board_strength = 0.0;
  int attempts = 0;
  bool won = false;
  long long coins_in_level = 0;  // over every attempt
  double seconds = 0.0;          // of the winning (or last) battle
  int timeouts = 0;

  [[nodiscard]] double ratio() const {
    return enemy_strength > 0 ? board_strength / enemy_strength : 0.0;
  }
  // Levels past the templates and boss levels are held to the band.
  [[nodiscard]] bool held() const { return boss || made; }
  [[nodiscard]] bool in_balance() const {
    return won && attempts <= most_tries && ratio() >= lowest_ratio && ratio() <= highest_ratio;
  }
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (arg == "--out" && (v = value())) {
      options.out = *v;
    } else if ((arg == "--levels" || arg == "--to") && (v = value())) {
      options.levels = std::max(1, std::atoi(v->c_str()));
    } else if (arg == "--from" && (v = value())) {
      options.from = std::max(1, std::atoi(v->c_str()));
    } else if (arg == "--seed" && (v = value())) {
      options.seed = std::strtoull(v->c_str(), nullptr, 10);
    } else if (arg == "--attempts" && (v = value())) {
      options.attempts = std::max(1, std::atoi(v->c_str()));
    } else if (arg == "--asset-dir" && (v = value())) {
      options.asset_dir = *v;
    } else if (arg == "--forecast") {
      options.forecast = true;
    } else if (arg == "--boards" && (v = value())) {
      options.boards = std::max(0, std::atoi(v->c_str()));
    } else {
      std::cerr << "usage: cadre-balance [--forecast [--boards B]] [--out FILE] [--from F] "
                   "[--to N] [--seed S] [--attempts K] [--asset-dir DIR]\n";
      return std::nullopt;
    }
  }
  return options;
}

void write_page(std::ostream& out, const Options& options, const std::vector<Row>& rows,
                const game::UnitsSpec& units, std::size_t templates) {
  out << "# Difficulty curve\n\n"
      << "Written by `cadre-balance --to " << options.levels
      << "` (tools/balance.cpp), which plays every level up to " << options.levels
      << " headless in the real level scene at a fixed step of 1/60 s, seed " << options.seed
      << ". Do not edit by hand: run `cadre-balance --to " << options.levels << "` again.\n\n"
      << "The player earns coins only from hits (no adverts). It starts with the two starting "
         "units (a level-1 melee unit and a level-1 archer) and no coins. Before each battle it "
         "spends every coin on the strongest board the coins earned so far can buy: it buys "
         "the cheaper kind (prices start at "
      << first_price << " and rise by " << price_step
      << " with each purchase of that kind) and merges all it owns; melee units stand on the "
         "front cells, archers on the back ones. A lost battle keeps the coins of its hits and "
         "the level is fought again.\n\n"
      << "Strength is an army's total health times its total damage per second (melee: damage "
         "per `time_between_hit`; archers: damage per release of their \"hit\" animation). "
         "Boards are written as `2xM3 M1 / A2`: two level-3 melee units, one level-1 melee "
         "unit, one level-2 archer.\n\n"
      << "Levels 1 to " << templates
      << " are the level templates of assets/levels.json. Past them each level's line-up is "
         "made from its number (scenes/level/endless_levels): the army the player who earns "
         "only from hits can have bought by then, a little smaller, in the mix of the last "
         "templates, on two rows of six places for each kind. Every tenth level from level "
      << game::boss_level_every
      << " on is a boss level (**boss**): its strongest melee unit is the champion, of the "
         "level of the army's strongest unit, with "
      << game::champion_health_factor_percent << "% of its health and "
      << game::champion_damage_factor_percent
      << "% of its damage. A level past the templates and a boss level are in balance when "
         "the player wins within "
      << most_tries << " battles with its board's strength over the enemy's (the ratio) from "
      << fixed(lowest_ratio, 1) << " to " << fixed(highest_ratio, 1)
      << ": no wall, no walk-over.\n\n"
      << "| level | enemy army | enemy strength | coins earned before | player board | "
         "board strength | ratio | attempts | coins in level | battle s | in balance |\n"
      << "|---:|---|---:|---:|---|---:|---:|---:|---:|---:|---|\n";
  for (const Row& r : rows) {
    out << "| " << r.level << (r.boss ? " **boss**" : "") << " | " << r.enemy << " | "
        << compact(r.enemy_strength) << " | " << r.earned_before << " | " << r.board << " | "
        << compact(r.board_strength) << " | " << fixed(r.ratio(), 2) << " | " << r.attempts
        << (r.won ? "" : " (not won)")
        << (r.timeouts > 0 ? " (" + std::to_string(r.timeouts) + " timed out)" : "") << " | "
        << r.coins_in_level << " | " << fixed(r.seconds, 1) << " | "
        << (r.held() ? (r.in_balance() ? "yes" : "**no**") : "") << " |\n";
  }
  int total_attempts = 0;
  int most = 0;
  bool all_won = true;
  int held = 0;
  int balanced = 0;
  double low = 0.0;
  double high = 0.0;
  for (const Row& r : rows) {
    total_attempts += r.attempts;
    most = std::max(most, r.attempts);
    all_won = all_won && r.won;
    if (!r.held()) continue;
    low = held == 0 ? r.ratio() : std::min(low, r.ratio());
    high = held == 0 ? r.ratio() : std::max(high, r.ratio());
    ++held;
    balanced += r.in_balance() ? 1 : 0;
  }
  out << "\n";
  if (all_won) {
    out << "Every level is won: " << total_attempts << " battles for " << rows.size()
        << " levels, at most " << most << " for one level.";
  } else {
    out << "Some level was not won within " << options.attempts << " attempts.";
  }
  if (held > 0) {
    out << " Of the " << held << " levels past the templates and boss levels, " << balanced
        << " are in balance; their ratios run from " << fixed(low, 2) << " to " << fixed(high, 2)
        << ".";
  }
  out << "\n";
  out << "\nUnit stats per level (health / damage / coins per hit):\n\n"
      << "| level | melee | archer |\n|---:|---|---|\n";
  const std::size_t count = std::max(units.monster.levels.size(), units.warrior.levels.size());
  for (std::size_t i = 0; i < count; ++i) {
    auto cell = [&](const game::UnitKindSpec& kind) -> std::string {
      if (i >= kind.levels.size()) return "-";
      const auto& l = kind.levels[i];
      return std::to_string(l.health) + " / " + std::to_string(l.damage) + " / " +
             std::to_string(l.hit_coin);
    };
    out << "| " << i + 1 << " | " << cell(units.monster) << " | " << cell(units.warrior) << " |\n";
  }
}

// --- the strength bar's forecast, measured -----------------------------------

constexpr const char* forecast_heading = "## How far the strength bar is trusted";
constexpr double sure_margin = 0.15;

// The coins the purchases of one kind cost: the first at 4, each next 128 more.
long long purchases_cost(int purchases) {
  const long long n = purchases;
  return n * first_price + price_step * n * (n - 1) / 2;
}

// Melee units on the front cells from cell 0 on, archers on the back cells
// from the last cell down, as the curve's player stands.
game::ForecastBoard board_of(int level, const game::Army& army) {
  game::ForecastBoard board;
  board.level = level;
  board.cells.assign(cell_count, {});
  int front = 0;
  int back = cell_count - 1;
  for (const int l : army.monsters) {
    if (front <= back) board.cells[static_cast<std::size_t>(front++)].monster = l;
  }
  for (const int l : army.warriors) {
    if (front <= back) board.cells[static_cast<std::size_t>(back--)].warrior = l;
  }
  return board;
}

// A board of the same coin value as the player's: a random share of the
// coins on melee units, the rest on archers, some units left unmerged, all
// on random cells.
game::ForecastBoard random_board(int level, const Player& player, std::mt19937_64& rng) {
  const int melee_bought = player.melee_units - 1;
  const int archers_bought = player.archer_units - 1;
  const long long value = purchases_cost(melee_bought) + purchases_cost(archers_bought);
  int most_melee = 0;
  while (purchases_cost(most_melee + 1) <= value) ++most_melee;
  int melee = std::uniform_int_distribution<int>(0, most_melee)(rng);
  int archers = 0;
  while (purchases_cost(melee) + purchases_cost(archers + 1) <= value) ++archers;
  std::vector<int> monsters = merged_levels(melee + 1, game::monster_top_level);
  std::vector<int> warriors = merged_levels(archers + 1, game::warrior_top_level);
  // Unmerge a few: a unit above level 1 splits into two of the level below
  // while the board has room.
  std::uniform_int_distribution<int> coin(0, 1);
  for (int tries = 0; tries < 2 * cell_count; ++tries) {
    if (monsters.size() + warriors.size() >= static_cast<std::size_t>(cell_count)) break;
    if (coin(rng) == 0) continue;
    std::vector<int>& kind = coin(rng) == 0 ? monsters : warriors;
    if (kind.empty()) continue;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, kind.size() - 1)(rng);
    if (kind[at] <= 1) continue;
    kind[at]--;
    kind.push_back(kind[at]);
  }
  std::vector<int> cells(cell_count);
  for (int i = 0; i < cell_count; ++i) cells[static_cast<std::size_t>(i)] = i;
  std::shuffle(cells.begin(), cells.end(), rng);
  game::ForecastBoard board;
  board.level = level;
  board.cells.assign(cell_count, {});
  std::size_t next = 0;
  for (const int l : monsters) {
    if (next < cells.size()) board.cells[static_cast<std::size_t>(cells[next++])].monster = l;
  }
  for (const int l : warriors) {
    if (next < cells.size()) board.cells[static_cast<std::size_t>(cells[next++])].warrior = l;
  }
  return board;
}

void store_board(engine::Preferences& prefs, const game::ForecastBoard& board, int coin) {
  prefs.set_int("firsttime_genaral", 0);
  prefs.set_int("coin", coin);
  prefs.set_int("level_general", board.level);
  int top_monster = 1;
  int top_warrior = 1;
  for (std::size_t i = 0; i < board.cells.size(); ++i) {
    prefs.set_int("monster_type" + std::to_string(i), board.cells[i].monster);
    prefs.set_int("warrior_type" + std::to_string(i), board.cells[i].warrior);
    top_monster = std::max(top_monster, board.cells[i].monster);
    top_warrior = std::max(top_warrior, board.cells[i].warrior);
  }
  prefs.set_int("count_monster", top_monster);
  prefs.set_int("count_warrior", top_warrior);
  prefs.save();
}

// The bar's old rule: per unit health x damage / time_between_hit, summed.
double old_sum(const game::UnitsSpec& units, const game::ForecastBoard& board) {
  double sum = 0.0;
  auto add = [&](const game::UnitKindSpec& kind, int level) {
    if (level < 1 || static_cast<std::size_t>(level) > kind.levels.size()) return;
    const game::UnitLevelSpec& l = kind.levels[static_cast<std::size_t>(level - 1)];
    if (l.time_between_hit > 0.0f)
      sum += static_cast<double>(l.health) * l.damage / l.time_between_hit;
  };
  for (const auto& cell : board.cells) {
    add(units.monster, cell.monster);
    add(units.warrior, cell.warrior);
  }
  return sum;
}

double old_enemy_sum(const game::UnitsSpec& units, const game::LevelSpec& level) {
  game::ForecastBoard board;
  for (const auto& unit : level.units) {
    board.cells.push_back(
        {unit.kind == "monster" ? unit.level : 0, unit.kind == "warrior" ? unit.level : 0});
  }
  return old_sum(units, board);
}

struct Tally {
  int boards = 0;
  int favoured_won = 0;
  int sure = 0;  // boards where the bar shows a side at least 15% ahead
  int sure_won = 0;
  int old_right = 0;
  int old_sure = 0;
  int old_sure_right = 0;
  void add(const Tally& t) {
    boards += t.boards;
    favoured_won += t.favoured_won;
    sure += t.sure;
    sure_won += t.sure_won;
    old_right += t.old_right;
    old_sure += t.old_sure;
    old_sure_right += t.old_sure_right;
  }
};

std::string percent(int part, int whole) {
  return whole > 0 ? fixed(100.0 * part / whole, 1) + "%" : "-";
}

// Forecasts a board, then fights it in the tool's world.
game::BattleOutcome measure(engine::World& world, game::Forecaster& forecaster,
                            const game::UnitsSpec& units, double enemy_sum,
                            const game::ForecastBoard& board, int coin, Tally& tally) {
  forecaster.begin(board);
  while (!forecaster.advance(4096)) {
  }
  const game::ForecastResult forecast = forecaster.result();
  store_board(world.prefs(), board, coin);
  game::load_level_scene(world);
  engine::clear_log();
  game::start_fight(world);
  const game::BattleOutcome outcome = game::run_battle(world, battle_limit_seconds);
  const bool player_won = outcome.ended && outcome.won;
  const bool enemy_won = outcome.ended && !outcome.won;
  const double share = forecast.player_share();
  const bool right = (share > 0.5 && player_won) || (share < 0.5 && enemy_won);
  tally.boards++;
  tally.favoured_won += right ? 1 : 0;
  if (forecast.margin() >= sure_margin) {
    tally.sure++;
    tally.sure_won += right ? 1 : 0;
  }
  const double mine = old_sum(units, board);
  const bool old_right = (mine > enemy_sum && player_won) || (mine < enemy_sum && enemy_won);
  tally.old_right += old_right ? 1 : 0;
  const double low = std::min(mine, enemy_sum);
  if (low > 0.0 && std::max(mine, enemy_sum) / low >= 1.0 + sure_margin) {
    tally.old_sure++;
    tally.old_sure_right += old_right ? 1 : 0;
  }
  return outcome;
}

std::string forecast_section(const Options& options, const std::vector<Tally>& levels,
                             const Tally& all) {
  std::ostringstream out;
  out << forecast_heading << "\n\n"
      << "Written by `cadre-balance --forecast --boards " << options.boards << " --seed "
      << options.seed
      << "`. Before the fight the strength bar forecasts the battle of the board as it stands: "
         "it fights the battle itself in headless worlds of its own (the game's level scene, "
         "a fixed step of 1/60 s, a store in memory, seven seeds apart from the run's), "
         "120 simulated frames a shown frame, and shows each side's health left standing at "
         "the end, averaged over the seven battles. Its fill is one half plus half the "
         "difference of the shares of their health the two sides keep; the favoured side is "
         "the one past the middle, and it is *ahead by at least 15%* when that difference is "
         "0.15 or more (the winner keeps at least 15% of its army more than the loser).\n\n"
      << "For every level the tool takes the boards the player above fights with (one a "
         "battle, lost ones too) and "
      << options.boards
      << " random boards of the same coin value (a random share of the same coins on melee "
         "units, the rest on archers, some units left unmerged, on random cells). It asks the "
         "bar's forecaster for each, then fights the battle in its own world with its own luck "
         "and counts the favoured side's wins; a battle that runs out of time, or a board with "
         "no favourite, counts as wrong. For comparison the old bar, health x damage / "
         "`time_between_hit` summed per unit, is scored on the same battles.\n\n"
      << "| level | boards | favoured side won | ahead by 15% or more | that side won | old "
         "sum right |\n|---:|---:|---:|---:|---:|---:|\n";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const Tally& t = levels[i];
    out << "| " << i + 1 << " | " << t.boards << " | " << percent(t.favoured_won, t.boards) << " | "
        << t.sure << " | " << percent(t.sure_won, t.sure) << " | " << percent(t.old_right, t.boards)
        << " |\n";
  }
  out << "\nOver " << levels.size() << " levels and " << all.boards
      << " boards the favoured side won " << percent(all.favoured_won, all.boards) << "; where "
      << "the bar showed a side at least 15% ahead (" << all.sure << " boards) that side won "
      << percent(all.sure_won, all.sure) << ". The old sum named the winner in "
      << percent(all.old_right, all.boards) << " of the same battles, and where it showed a side "
      << "15% ahead (" << all.old_sure << " boards) that side won "
      << percent(all.old_sure_right, all.old_sure) << ".\n";
  return out.str();
}

// The page's text before the forecast section, and the section itself.
std::pair<std::string, std::string> split_page(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  const std::string page = text.str();
  const std::size_t at = page.find(forecast_heading);
  if (at == std::string::npos) return {page, {}};
  return {page.substr(0, at), page.substr(at)};
}

bool write_file(const std::string& path, const std::string& text) {
  std::error_code ignored;
  const std::filesystem::path out_path(path);
  if (out_path.has_parent_path())
    std::filesystem::create_directories(out_path.parent_path(), ignored);
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << text;
    if (!out) {
      std::cerr << "cadre-balance: cannot write " << temp << "\n";
      return false;
    }
  }
  std::filesystem::rename(temp, out_path, ignored);
  if (ignored) {
    std::cerr << "cadre-balance: cannot write " << path << ": " << ignored.message() << "\n";
    return false;
  }
  return true;
}

int run_forecast(const Options& options, const engine::Settings& settings,
                 const game::LevelSceneData& data) {
  std::vector<Tally> tallies;
  Tally all;
  {
    engine::World world(settings);
    game::register_scenes(world);
    const std::shared_ptr<game::Forecaster> forecaster =
        game::make_level_forecaster(data, settings);
    std::mt19937_64 rng(options.seed);
    Player player;
    const int levels = std::min<int>(options.levels, static_cast<int>(data.levels.size()));
    for (int level = 0; level < levels; ++level) {
      const game::LevelSpec& spec = data.levels[static_cast<std::size_t>(level)];
      const double enemy_sum = old_enemy_sum(data.units, spec);
      Tally tally;
      bool won = false;
      for (int attempt = 1; attempt <= options.attempts && !won; ++attempt) {
        player.buy();
        const game::ForecastBoard board = board_of(level, player.army());
        const game::BattleOutcome outcome =
            measure(world, *forecaster, data.units, enemy_sum, board, player.coin, tally);
        player.earned += outcome.coins;
        player.coin = world.prefs().get_int("coin");
        won = outcome.won;
      }
      for (int b = 0; b < options.boards; ++b) {
        (void)measure(world, *forecaster, data.units, enemy_sum, random_board(level, player, rng),
                      0, tally);
      }
      std::cout << "level " << level + 1 << ": " << tally.boards << " boards, favoured side won "
                << tally.favoured_won << ", " << tally.sure_won << " of " << tally.sure
                << " ahead by 15% or more, old sum right " << tally.old_right << "\n";
      tallies.push_back(tally);
      all.add(tally);
    }
  }
  std::cout << "forecast: " << all.boards << " boards, the favoured side won "
            << percent(all.favoured_won, all.boards) << "; ahead by 15% or more: " << all.sure
            << " boards, that side won " << percent(all.sure_won, all.sure)
            << "; the old sum was right in " << percent(all.old_right, all.boards) << "\n";
  const auto [curve, old_section] = split_page(options.out);
  (void)old_section;
  if (!write_file(options.out, curve + forecast_section(options, tallies, all))) return 2;
  std::cout << "wrote " << options.out << "\n";
  const bool trusted = all.boards > 0 && all.favoured_won * 10 >= all.boards * 9 &&
                       all.sure_won * 20 >= all.sure * 19;
  return trusted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> parsed = parse(argc, argv);
  if (!parsed) return 2;
  const Options& options = *parsed;
  engine::set_log_echo(false);

  char folder[] = "/tmp/cadre-balance-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::cerr << "cadre-balance: cannot make a temporary folder\n";
    return 2;
  }
  const std::string data_dir = folder;

  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = data_dir;
  settings.seed = options.seed;
  settings.fixed_step = 1.0f / 60.0f;
  if (!options.asset_dir.empty()) settings.set("asset_dir", options.asset_dir);
  const game::LevelSceneData data = game::read_level_scene_data(game::asset_dir_of(settings));
  if (data.levels.empty()) {
    std::cerr << "cadre-balance: no level templates to play\n";
    return 2;
  }
  if (options.forecast) {
    const int measured = run_forecast(options, settings, data);
    std::error_code ignored;
    std::filesystem::remove_all(data_dir, ignored);
    return measured;
  }

  int status = 0;
  std::vector<Row> rows;
  {
    engine::World world(settings);
    game::register_scenes(world);
    Player player;
    bool stuck = false;
    for (int level = 0; level < options.levels && !stuck; ++level) {
      Row row;
      row.level = level + 1;
      row.boss = game::is_boss_level(row.level);
      row.made = static_cast<std::size_t>(row.level) > data.levels.size();
      const game::LevelSpec line_up = game::level_line_up(row.level, data.levels, data.units);
      row.enemy = champion_of(line_up) + describe(enemy_army(line_up));
      row.enemy_strength = enemy_strength(data.units, line_up);
      row.earned_before = player.earned;
      for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        player.buy();
        const game::Army army = player.army();
        row.board = describe(army);
        row.board_strength = strength(data.units, army);
        game::Progress progress;
        progress.level = level;
        progress.coin = player.coin;
        progress.coin_monster = player.price_monster;
        progress.coin_warrior = player.price_warrior;
        progress.army = army;
        game::store_progress(world.prefs(), progress, cell_count);
        game::load_level_scene(world);
        engine::clear_log();
        game::start_fight(world);
        const game::BattleOutcome outcome = game::run_battle(world, battle_limit_seconds);
        row.attempts = attempt;
        row.seconds = outcome.seconds;
        row.coins_in_level += outcome.coins;
        if (!outcome.ended) row.timeouts++;
        player.earned += outcome.coins;
        player.coin = world.prefs().get_int("coin");
        if (outcome.won) {
          row.won = true;
          break;
        }
      }
      if (row.level < options.from) continue;
      std::cout << "level " << row.level << (row.boss ? " (boss)" : "") << ": " << row.enemy
                << " against " << row.board << (row.won ? " won" : " not won") << " after "
                << row.attempts << " attempt(s), ratio " << fixed(row.ratio(), 2) << ", "
                << row.coins_in_level << " coins"
                << (row.held() && !row.in_balance() ? ", out of balance" : "") << "\n";
      stuck = !row.won;
      if (!row.won || (row.held() && !row.in_balance())) status = 1;
      rows.push_back(row);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);

  std::ostringstream page;
  write_page(page, options, rows, data.units, data.levels.size());
  const std::string kept = split_page(options.out).second;
  if (!write_file(options.out, page.str() + (kept.empty() ? "" : "\n" + kept))) return 2;
  std::cout << "wrote " << options.out << "\n";
  return status;
}
