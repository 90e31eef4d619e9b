/*
 * Times World::step over 1000 objects, each carrying one component, which is either empty or runs
 * a coroutine that wakes every frame. Both benchmarks go through one template, so their results
 * differ only by the component type.
 */
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "platform/log.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace {

constexpr int component_count = 1000;

std::filesystem::path bench_dir() {
  auto dir = std::filesystem::temp_directory_path() / "cadre-frame-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

engine::Settings bench_settings() {
  engine::Settings s;
  s.data_dir = bench_dir().string();
  return s;
}

struct Idle : engine::Component {};

// Keeps a reference to the caller's counter across each suspension, so the counter must outlive
// the routine; Ticker passes its own member.
engine::Routine tick_forever(int& ticks) {
  for (;;) {
    co_await engine::next_frame();
    ++ticks;
  }
}

struct Ticker : engine::Component {
  int ticks = 0;
  void start() override { start_routine(tick_forever(ticks)); }
};

template <class C>
void frame_of(benchmark::State& state) {
  engine::set_log_echo(false);
  engine::World world(bench_settings());
  for (int i = 0; i < component_count; ++i) {
    world.create_object("unit").add_component<C>();
  }
  world.step();  // start hooks
  for (auto _ : state) world.step();
  // Inverting the rate gives elapsed time over components stepped: 1000 frames in 20 ms make
  // 1,000,000 component steps, 20 ns each.
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * component_count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameOfIdleComponents(benchmark::State& state) { frame_of<Idle>(state); }
void BM_FrameOfComponentsWithARoutine(benchmark::State& state) { frame_of<Ticker>(state); }

BENCHMARK(BM_FrameOfIdleComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfComponentsWithARoutine)->Unit(benchmark::kMicrosecond);

}  // namespace
