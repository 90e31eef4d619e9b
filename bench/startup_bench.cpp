#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/world.h"
#include "scenes/scenes.h"
#include "startup/data_loader.h"

namespace {

engine::Settings startup_settings() {
  engine::Settings settings;
  const auto dir = std::filesystem::temp_directory_path() / "cadre-startup-bench";
  std::filesystem::create_directories(dir);
  settings.data_dir = dir.string();
  // Nothing listens on the discard port: the probe is refused at once, so
  // what is measured is the game's own share of the time to the first frame.
  settings.set("remote.base_url", "http://127.0.0.1:9");
  return settings;
}

// A new world, the splash scene built (layouts read, the probe answered,
// the loading screen and what follows it assembled) and its first frame
// stepped. The sounds are made once per process, on the first iteration.
void BM_SplashSceneToFirstFrame(benchmark::State& state) {
  engine::set_log_echo(false);
  const engine::Settings settings = startup_settings();
  for (auto _ : state) {
    game::DataLoader::alreadyloaded = false;
    auto world = std::make_unique<engine::World>(settings);
    game::register_scenes(*world);
    world->load_scene(game::splash_scene_name);
    world->step();
    benchmark::DoNotOptimize(world->object_count());
    engine::clear_log();
  }
  engine::set_log_echo(true);
}
BENCHMARK(BM_SplashSceneToFirstFrame)->Unit(benchmark::kMillisecond);

// The level scene built and started as the splash hands over to it.
void BM_LevelSceneFromSplash(benchmark::State& state) {
  engine::set_log_echo(false);
  const engine::Settings settings = startup_settings();
  auto world = std::make_unique<engine::World>(settings);
  game::register_scenes(*world);
  world->load_scene(game::splash_scene_name);
  world->step();
  for (auto _ : state) {
    world->load_scene(game::level_scene_name);
    world->step();
    benchmark::DoNotOptimize(world->object_count());
    engine::clear_log();
  }
  engine::set_log_echo(true);
}
BENCHMARK(BM_LevelSceneFromSplash)->Unit(benchmark::kMillisecond);

}  // namespace
