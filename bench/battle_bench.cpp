// Whole battles headless at the fixed step of 1/60 s, from the fight start to
// the end: the biggest shipped level against a full board, and stress battles
// of 25 to 400 units a side. Reported: simulated seconds per wall-clock second
// and the logic time of one frame (median and 99th percentile); the growth
// benchmark fits how the frame cost grows with the army's size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "battle_run.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"

namespace {

constexpr double battle_limit_seconds = 300.0;
constexpr int stress_columns = 20;
// The crowd's room at most; bigger stress battles widen it for every agent.
constexpr int shipped_max_agents = 512;

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/cadre-bench-XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = name;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Battle {
  game::LevelSceneData data;
  game::Progress progress;
  int units = 0;  // both sides
};

game::LevelSceneData shipped_data() {
  return game::read_level_scene_data(game::asset_dir_of(engine::Settings{}));
}

// The shipped level with the most units, against fifteen units from the
// level's own range.
Battle biggest_level() {
  Battle battle;
  battle.data = shipped_data();
  // No levels read: left to run() to say so.
  if (battle.data.levels.empty()) return battle;
  std::size_t biggest = 0;
  for (std::size_t i = 0; i < battle.data.levels.size(); ++i) {
    if (battle.data.levels[i].units.size() >= battle.data.levels[biggest].units.size()) biggest = i;
  }
  battle.progress.level = static_cast<int>(biggest);
  battle.progress.army = {{5, 5, 4, 4, 3, 3, 2, 1}, {5, 4, 3, 3, 2, 2, 1}};
  battle.units = 15;
  for (const auto& unit : battle.data.levels[biggest].units) {
    battle.units += unit.kind == "decoration" ? 0 : 1;
  }
  return battle;
}

// `per_side` melee units and archers a side (two thirds melee, all of level
// 3) in rows of twenty, on a field and board deep enough to hold them.
Battle stress_battle(int per_side) {
  Battle battle;
  battle.data = shipped_data();
  game::BoardSpec& board = battle.data.board;
  const int rows = (per_side + stress_columns - 1) / stress_columns;
  const float deepest = 4.0f + 2.0f * static_cast<float>(rows - 1);
  board.ground_position = {0.0f, 0.0f, 0.0f};
  board.ground_size = {44.0f, std::max(64.0f, 2.0f * (deepest + 10.0f))};
  board.cells.clear();
  const int melee = per_side * 2 / 3;
  game::LevelSpec level{"stress", glm::vec3(0.0f), {}};
  for (int i = 0; i < per_side; ++i) {
    const float x = -19.0f + 2.0f * static_cast<float>(i % stress_columns);
    const float depth = 4.0f + 2.0f * static_cast<float>(i / stress_columns);
    board.cells.push_back(game::CellSpec{"cadre_" + std::to_string(i), {x, 0.05f, -depth}, {}});
    game::EnemySpec unit;
    unit.kind = i < melee ? "monster" : "warrior";
    unit.level = 3;
    unit.name = std::string("enemy_") + unit.kind + "_" + std::to_string(i);
    unit.position = {x, 0.0f, depth};
    level.units.push_back(unit);
  }
  battle.data.levels = {level};
  battle.progress.army.monsters.assign(static_cast<std::size_t>(melee), 3);
  battle.progress.army.warriors.assign(static_cast<std::size_t>(per_side - melee), 3);
  battle.units = 2 * per_side;
  return battle;
}

// Frame times and game time gathered over one or more battles.
struct Sample {
  std::vector<double> frame_ms;
  double simulated = 0.0;
  double wall = 0.0;
  int ended = 0;
  double crowd_s = 0.0;  // dtCrowd::update alone, within the frames timed
  double store = 0.0;    // wall time the frames spent in the store
};

// Plays the battle once into `sample`; with `state`, only the battle is timed.
void play(const Battle& battle, Sample& sample, benchmark::State* state) {
  engine::set_log_echo(false);
  TempFolder folder;
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = folder.path();
  settings.fixed_step = 1.0f / 60.0f;
  auto world = std::make_unique<engine::World>(settings);
  engine::NavMeshSettings crowd = world->service<engine::Navigation>().settings();
  crowd.max_agents = std::max(shipped_max_agents, battle.units + 16);
  world->service<engine::Navigation>().set_settings(crowd);
  world->register_scene(game::level_scene_name, game::level_scene_index,
                        [&battle](engine::World& w) { game::build_level_scene(w, battle.data); });
  game::store_progress(world->prefs(), battle.progress,
                       static_cast<int>(battle.data.board.cells.size()));
  game::load_level_scene(*world);
  engine::clear_log();
  game::start_fight(*world);
  engine::Navigation& navigation = world->service<engine::Navigation>();
  navigation.set_crowd_timing(true);
  if (state != nullptr) state->ResumeTiming();

  world->prefs().time_frames(true);
  auto last = std::chrono::steady_clock::now();
  const auto began = last;
  const game::BattleOutcome outcome = game::run_battle(*world, battle_limit_seconds, [&] {
    const auto now = std::chrono::steady_clock::now();
    sample.frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    // The log would otherwise keep every line of every battle.
    engine::clear_log();
    last = std::chrono::steady_clock::now();
  });
  sample.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  sample.store += world->prefs().frame_seconds();
  sample.simulated += outcome.seconds;
  sample.ended += outcome.ended ? 1 : 0;
  sample.crowd_s += navigation.crowd_seconds();
  if (state != nullptr) state->PauseTiming();
  world.reset();
}

double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

double mean(const std::vector<double>& values) {
  double total = 0.0;
  for (const double v : values) total += v;
  return values.empty() ? 0.0 : total / static_cast<double>(values.size());
}

void run(benchmark::State& state, const Battle& battle) {
  // Without the game's data (a program copied away from its tree) no unit
  // is built and the battle only runs out its clock: said, not timed.
  const std::string assets = game::asset_dir_of(engine::Settings{});
  if (!std::filesystem::exists(assets + "/units.json")) {
    std::string why = "no game data: ";
    why += assets;
    why += "/units.json is missing";
    state.SkipWithError(why.c_str());
    return;
  }
  Sample sample;
  for (auto _ : state) {
    state.PauseTiming();
    play(battle, sample, &state);
    state.ResumeTiming();
  }
  std::sort(sample.frame_ms.begin(), sample.frame_ms.end());
  state.counters["sim_s_per_wall_s"] = sample.wall > 0.0 ? sample.simulated / sample.wall : 0.0;
  state.counters["frame_ms_median"] = percentile(sample.frame_ms, 0.5);
  state.counters["frame_ms_p99"] = percentile(sample.frame_ms, 0.99);
  state.counters["battle_s"] = sample.simulated / static_cast<double>(state.iterations());
  state.counters["units"] = battle.units;
  state.counters["ended"] = sample.ended;
  // The game's whole frame against the crowd's step inside it.
  double frames_s = 0.0;
  for (const double ms : sample.frame_ms) frames_s += ms / 1000.0;
  state.counters["frame_over_crowd"] = sample.crowd_s > 0.0 ? frames_s / sample.crowd_s : 0.0;
  state.counters["store_share"] = sample.wall > 0.0 ? sample.store / sample.wall : 0.0;
}

void BM_BiggestLevelAgainstFullBoard(benchmark::State& state) {
  static const Battle battle = biggest_level();
  run(state, battle);
}
BENCHMARK(BM_BiggestLevelAgainstFullBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StressBattle(benchmark::State& state) {
  const Battle battle = stress_battle(static_cast<int>(state.range(0)));
  run(state, battle);
}
BENCHMARK(BM_StressBattle)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The exponent k of frame cost ~ n^k, fitted (least squares, log-log) to the
// mean logic time of a frame of the stress battles from 25 to 400 a side.
// Each size is played three times and its fastest run kept: on a shared
// machine a run only ever comes out slower than the program, and one slow
// run of the smallest or the biggest size would tilt the fit.
void BM_StressGrowth(benchmark::State& state) {
  const std::vector<int> sizes = {25, 50, 100, 200, 400};
  constexpr int runs_per_size = 3;
  std::vector<double> mean_ms(sizes.size(), 0.0);
  for (auto _ : state) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const Battle battle = stress_battle(sizes[i]);
      mean_ms[i] = std::numeric_limits<double>::infinity();
      for (int run = 0; run < runs_per_size; ++run) {
        Sample sample;
        play(battle, sample, nullptr);
        mean_ms[i] = std::min(mean_ms[i], mean(sample.frame_ms));
      }
    }
  }
  double sx = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const double x = std::log(static_cast<double>(sizes[i]));
    const double y = std::log(std::max(mean_ms[i], 1e-9));
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    state.counters["mean_ms_" + std::to_string(sizes[i])] = mean_ms[i];
  }
  const double n = static_cast<double>(sizes.size());
  state.counters["growth_exponent"] = (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
BENCHMARK(BM_StressGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
