#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace {

// The level scene with every panel of its interface open at once: the
// heaviest screen the layout and the hit tests ever see.
struct InterfaceBench {
  std::filesystem::path dir;
  std::unique_ptr<engine::World> world;
  std::vector<glm::vec2> targets;

  InterfaceBench() {
    engine::set_log_echo(false);
    dir = std::filesystem::temp_directory_path() /
          ("cadre-interface-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    engine::Settings settings;
    settings.data_dir = dir.string();
    world = std::make_unique<engine::World>(settings);
    game::register_scenes(*world);
    world->load_scene(game::level_scene_name);
    world->run_frames(2);
    for (const char* panel : {"winpanel", "lose_panel", "card_panel", "setting_panel",
                              "scroll_warrior", "new_character_monster_panel",
                              "new_character_warrior_panel", "btn_retr", "msg_reward_video"}) {
      if (engine::SceneObject* object = world->find_object(panel)) object->set_active(true);
    }
    for (const char* button : {"btn_fight", "btn_monster_ads", "btn_setting", "button_Claim",
                               "btn_retry", "btn_close_card_panel", "btn_sound"}) {
      if (auto at = engine::locate_button(*world, button)) targets.push_back(*at);
    }
  }
  ~InterfaceBench() {
    world.reset();
    std::filesystem::remove_all(dir);
    engine::clear_log();
    engine::set_log_echo(true);
  }
  InterfaceBench(const InterfaceBench&) = delete;
  InterfaceBench& operator=(const InterfaceBench&) = delete;
};

// The interface's share of a frame: laying out every element and asking
// what lies under the pointer, as the button dispatch and the board do.
void BM_InterfaceLayoutAndHitTest(benchmark::State& state) {
  InterfaceBench bench;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto nodes = engine::screen_ui(*bench.world);
    const glm::vec2 at = bench.targets[i++ % bench.targets.size()];
    benchmark::DoNotOptimize(nodes.data());
    benchmark::DoNotOptimize(engine::is_point_over_ui(*bench.world, at));
  }
  state.counters["elements"] = static_cast<double>(engine::screen_ui(*bench.world).size());
}
BENCHMARK(BM_InterfaceLayoutAndHitTest)->Unit(benchmark::kMicrosecond);

// A whole frame of the level scene with the pointer pressing and releasing
// on the top panel's background, so every frame hit-tests and nothing changes.
void BM_LevelFrameWithEveryPanel(benchmark::State& state) {
  InterfaceBench bench;
  const glm::vec2 background{bench.world->screen_size().x * 0.5f, 40.0f};
  bool down = false;
  for (auto _ : state) {
    if (down) {
      bench.world->input().feed_release();
    } else {
      bench.world->input().feed_press(background);
    }
    down = !down;
    bench.world->step();
  }
}
BENCHMARK(BM_LevelFrameWithEveryPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
