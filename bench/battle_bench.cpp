// Whole battles headless at the fixed step of 1/60 s, from the fight start to
// the end: the biggest shipped level against a full board, and a stress
// battle of 200 against 200 units. Reported: simulated seconds per wall-clock
// second and the logic time of one frame (median and 99th percentile).
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/world.h"
#include "scenes/battle_run.h"
#include "scenes/level_data.h"
#include "scenes/level_scene.h"
#include "scenes/scenes.h"

namespace {

constexpr double battle_limit_seconds = 300.0;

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

// 200 melee units and archers a side on a field and board widened to hold them.
Battle stress_battle(int per_side) {
  Battle battle;
  battle.data = shipped_data();
  game::BoardSpec& board = battle.data.board;
  board.ground_position = {0.0f, 0.0f, 0.0f};
  board.ground_size = {44.0f, 64.0f};
  board.cells.clear();
  const int melee = per_side * 2 / 3;
  game::LevelSpec level{"stress", glm::vec3(0.0f), {}};
  for (int i = 0; i < per_side; ++i) {
    const float x = -19.0f + 2.0f * static_cast<float>(i % 20);
    const float depth = 4.0f + 2.0f * static_cast<float>(i / 20);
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

void run(benchmark::State& state, const Battle& battle) {
  engine::set_log_echo(false);
  std::vector<double> frame_ms;
  double simulated = 0.0;
  double wall = 0.0;
  int ended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TempFolder folder;
    engine::Settings settings;
    settings.headless = true;
    settings.data_dir = folder.path();
    settings.fixed_step = 1.0f / 60.0f;
    auto world = std::make_unique<engine::World>(settings);
    world->register_scene(game::level_scene_name, game::level_scene_index,
                          [&battle](engine::World& w) { game::build_level_scene(w, battle.data); });
    game::store_progress(world->prefs(), battle.progress,
                         static_cast<int>(battle.data.board.cells.size()));
    game::load_level_scene(*world);
    engine::clear_log();
    game::start_fight(*world);
    state.ResumeTiming();

    auto last = std::chrono::steady_clock::now();
    const auto began = last;
    const game::BattleOutcome outcome = game::run_battle(*world, battle_limit_seconds, [&] {
      const auto now = std::chrono::steady_clock::now();
      frame_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      // The log would otherwise keep every line of every battle.
      engine::clear_log();
      last = std::chrono::steady_clock::now();
    });
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    simulated += outcome.seconds;
    ended += outcome.ended ? 1 : 0;

    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
  std::sort(frame_ms.begin(), frame_ms.end());
  auto percentile = [&](double p) {
    if (frame_ms.empty()) return 0.0;
    const auto index = static_cast<std::size_t>(p * static_cast<double>(frame_ms.size() - 1));
    return frame_ms[index];
  };
  state.counters["sim_s_per_wall_s"] = wall > 0.0 ? simulated / wall : 0.0;
  state.counters["frame_ms_median"] = percentile(0.5);
  state.counters["frame_ms_p99"] = percentile(0.99);
  state.counters["battle_s"] = simulated / static_cast<double>(state.iterations());
  state.counters["units"] = battle.units;
  state.counters["ended"] = ended;
}

void BM_BiggestLevelAgainstFullBoard(benchmark::State& state) {
  static const Battle battle = biggest_level();
  run(state, battle);
}
BENCHMARK(BM_BiggestLevelAgainstFullBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StressBattle(benchmark::State& state) {
  static const Battle battle = stress_battle(static_cast<int>(state.range(0)));
  run(state, battle);
}
BENCHMARK(BM_StressBattle)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
