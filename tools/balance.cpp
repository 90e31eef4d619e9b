// cadre-balance: plays the game's levels headless, as a player who earns coins
// only from hits (no adverts), and writes the difficulty curve.
//
//   cadre-balance [--out FILE] [--levels N] [--seed S] [--attempts K] [--asset-dir DIR]
//
// The player starts with the two starting units and no coins. Before every
// battle it spends all its coins: it buys the cheaper kind (melee units on a
// tie) while the merged board still fits, and merges everything it owns. It
// fights the level; a loss keeps the coins of the hits and the level is tried
// again with whatever they buy. The output is a Markdown page (docs/balance.md
// by default). The exit code is 1 when a level is not won within K attempts.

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
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "battle_run.h"
#include "board/unit_types.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/level_data.h"
#include "scenes/scenes.h"

namespace {

constexpr int cell_count = 15;
constexpr int first_price = 4;
constexpr int price_step = 128;
constexpr double battle_limit_seconds = 240.0;

struct Options {
  std::string out = "docs/balance.md";
  int levels = 30;
  std::uint64_t seed = 1;
  int attempts = 12;
  std::string asset_dir;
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

game::Army enemy_army(const game::LevelSpec& level) {
  game::Army army;
  for (const auto& unit : level.units) {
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

struct Row {
  int level = 0;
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
    } else if (arg == "--levels" && (v = value())) {
      options.levels = std::max(1, std::atoi(v->c_str()));
    } else if (arg == "--seed" && (v = value())) {
      options.seed = std::strtoull(v->c_str(), nullptr, 10);
    } else if (arg == "--attempts" && (v = value())) {
      options.attempts = std::max(1, std::atoi(v->c_str()));
    } else if (arg == "--asset-dir" && (v = value())) {
      options.asset_dir = *v;
    } else {
      std::cerr << "usage: cadre-balance [--out FILE] [--levels N] [--seed S] [--attempts K] "
                   "[--asset-dir DIR]\n";
      return std::nullopt;
    }
  }
  return options;
}

void write_page(std::ostream& out, const Options& options, const std::vector<Row>& rows,
                const game::UnitsSpec& units) {
  out << "# Difficulty curve\n\n"
      << "Written by `cadre-balance` (tools/balance.cpp), which plays every level headless "
         "in the real level scene at a fixed step of 1/60 s, seed "
      << options.seed << ". Do not edit by hand: run `cadre-balance` again.\n\n"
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
      << "| level | enemy army | enemy strength | coins earned before | player board | "
         "board strength | ratio | attempts | coins in level | battle s |\n"
      << "|---:|---|---:|---:|---|---:|---:|---:|---:|---:|\n";
  for (const Row& r : rows) {
    out << "| " << r.level << " | " << r.enemy << " | " << compact(r.enemy_strength) << " | "
        << r.earned_before << " | " << r.board << " | " << compact(r.board_strength) << " | "
        << fixed(r.enemy_strength > 0 ? r.board_strength / r.enemy_strength : 0.0, 2) << " | "
        << r.attempts << (r.won ? "" : " (not won)")
        << (r.timeouts > 0 ? " (" + std::to_string(r.timeouts) + " timed out)" : "") << " | "
        << r.coins_in_level << " | " << fixed(r.seconds, 1) << " |\n";
  }
  int total_attempts = 0;
  int most = 0;
  bool all_won = true;
  for (const Row& r : rows) {
    total_attempts += r.attempts;
    most = std::max(most, r.attempts);
    all_won = all_won && r.won;
  }
  out << "\n";
  if (all_won) {
    out << "Every level is won: " << total_attempts << " battles for " << rows.size()
        << " levels, at most " << most << " for one level.\n";
  } else {
    out << "Some level was not won within " << options.attempts << " attempts.\n";
  }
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

  int status = 0;
  std::vector<Row> rows;
  {
    engine::World world(settings);
    game::register_scenes(world);
    Player player;
    const int levels = std::min<int>(options.levels, static_cast<int>(data.levels.size()));
    for (int level = 0; level < levels && status == 0; ++level) {
      Row row;
      row.level = level + 1;
      const game::Army foes = enemy_army(data.levels[static_cast<std::size_t>(level)]);
      row.enemy = describe(foes);
      row.enemy_strength = strength(data.units, foes);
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
      std::cout << "level " << row.level << ": " << row.enemy << " against " << row.board
                << (row.won ? " won" : " not won") << " after " << row.attempts << " attempt(s), "
                << row.coins_in_level << " coins\n";
      if (!row.won) status = 1;
      rows.push_back(row);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);

  const std::filesystem::path out_path(options.out);
  if (out_path.has_parent_path())
    std::filesystem::create_directories(out_path.parent_path(), ignored);
  const std::string temp = options.out + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    write_page(out, options, rows, data.units);
    if (!out) {
      std::cerr << "cadre-balance: cannot write " << temp << "\n";
      return 2;
    }
  }
  std::filesystem::rename(temp, out_path, ignored);
  if (ignored) {
    std::cerr << "cadre-balance: cannot write " << options.out << ": " << ignored.message() << "\n";
    return 2;
  }
  std::cout << "wrote " << options.out << "\n";
  return status;
}
