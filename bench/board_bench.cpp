#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "board/cadre.h"
#include "board/game_controller.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/level/level_data.h"
#include "scenes/level/level_scene.h"
#include "scenes/scenes.h"

namespace {

// A level scene on a fresh data folder, started, with the first-run board.
struct BoardBench {
  std::filesystem::path dir;
  std::unique_ptr<engine::World> world;
  game::GameController* board = nullptr;

  BoardBench() {
    engine::set_log_echo(false);
    dir = std::filesystem::temp_directory_path() /
          ("cadre-board-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Settings settings;
    settings.data_dir = dir.string();
    world = std::make_unique<engine::World>(settings);
    const game::LevelSceneData data =
        game::read_level_scene_data(game::asset_dir_of(world->settings()));
    world->register_scene(game::level_scene_name, game::level_scene_index,
                          [data](engine::World& w) { game::build_level_scene(w, data); });
    world->load_scene(game::level_scene_name);
    world->run_frames(2);
    board = world->find_object_of_type<game::GameController>();
  }
  ~BoardBench() {
    world.reset();
    std::filesystem::remove_all(dir);
    engine::clear_log();
    engine::set_log_echo(true);
  }
  BoardBench(const BoardBench&) = delete;
  BoardBench& operator=(const BoardBench&) = delete;

  [[nodiscard]] glm::vec2 at(int cell) const {
    const glm::vec3 p = world->main_camera()->world_to_screen_point(
        board->list_cadres[static_cast<std::size_t>(cell)]->object().position());
    return {p.x, p.y};
  }
  // One input snapshot and the board's per-frame hook, nothing else of the frame.
  void board_frame() {
    world->input().on_input();
    board->update();
  }
};

// A frame of a drag in progress: the cell ray, the acceptance test and the
// ground ray that moves the unit.
void BM_DragFrame(benchmark::State& state) {
  BoardBench bench;
  bench.world->input().feed_press(bench.at(2));
  bench.board_frame();
  bench.world->input().feed_move(bench.at(3));
  bench.board_frame();
  std::size_t frames = 0;
  for (auto _ : state) {
    bench.board_frame();
    // Each held frame logs the cell under the pointer; keep the log short.
    if (++frames % 4096 == 0) engine::clear_log();
  }
  benchmark::DoNotOptimize(bench.board->current_position_ray);
}
BENCHMARK(BM_DragFrame);

// A release that moves the unit to a free cell and writes the board save; with
// the argument 1 the store's commit of that frame is counted too.
void BM_DropWithSave(benchmark::State& state) {
  BoardBench bench;
  const bool commit = state.range(0) != 0;
  int home = 2;
  int target = 3;
  for (auto _ : state) {
    state.PauseTiming();
    bench.world->input().feed_press(bench.at(home));
    bench.board_frame();
    bench.world->input().feed_move(bench.at(target));
    bench.board_frame();
    bench.world->input().feed_release();
    engine::clear_log();
    state.ResumeTiming();
    bench.board_frame();
    if (commit) bench.world->prefs().save();
    std::swap(home, target);
  }
  if (bench.board->list_cadres[static_cast<std::size_t>(home)]->monster_type ==
      game::monster_type_enum::none) {
    state.SkipWithError("the unit did not move");
  }
}
BENCHMARK(BM_DropWithSave)->Arg(0)->Arg(1);

}  // namespace
