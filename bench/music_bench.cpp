#include <benchmark/benchmark.h>

#include "scenes/music_bank.h"

namespace {

// The wait the first listen of a track costs: composing and rendering its
// loop (the start screens' and the longest, a battle's eight bars).
void BM_MusicLoopFirstListen(benchmark::State& state, const char* track) {
  for (auto _ : state) {
    const auto clip = game::compose_music(track);
    benchmark::DoNotOptimize(clip->samples().data());
  }
}
BENCHMARK_CAPTURE(BM_MusicLoopFirstListen, start, game::start_music)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MusicLoopFirstListen, battle, "battle_courtyard")
    ->Unit(benchmark::kMillisecond);

// The same where the mixer plays the loop as it is heard: its plan, made
// once by the first stream opened.
void BM_MusicLoopPlan(benchmark::State& state, const char* track) {
  for (auto _ : state) {
    const auto clip = game::compose_music(track);
    auto stream = clip->open_stream();
    benchmark::DoNotOptimize(stream);
  }
}
BENCHMARK_CAPTURE(BM_MusicLoopPlan, battle, "battle_courtyard")->Unit(benchmark::kMillisecond);

}  // namespace
