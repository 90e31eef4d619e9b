// The navigation layer's cost per frame next to a bare dtCrowd::update with
// the same agents on the same mesh.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <benchmark/benchmark.h>

#include "engine/navigation/navmesh_builder.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/world.h"

namespace {

constexpr float frame_step = 1.0f / 60.0f;
// Walking the field takes about this many frames; then everyone turns round.
constexpr int frames_per_crossing = 540;
constexpr float unit_radius = 0.4f;
constexpr float unit_height = 2.0f;
constexpr float unit_speed = 3.5f;
constexpr float unit_acceleration = 8.0f;
// A melee unit stops to fight this close along its walk.
constexpr float melee_reach = 2.0f;

engine::WalkableGround battlefield() {
  engine::WalkableGround ground;
  ground.triangles = engine::Navigation::rectangle({0, 0, 0}, {20, 40});
  return ground;
}

// Half the units start in the player's half and half in the enemy's, in rows
// of twenty, each walking to its mirror place on the other side.
struct Lineup {
  std::vector<glm::vec3> starts;
  std::vector<glm::vec3> goals;
};

Lineup lineup(int count) {
  Lineup l;
  for (int i = 0; i < count; ++i) {
    const int side = i % 2;
    const int slot = i / 2;
    const float x = -9.5f + static_cast<float>(slot % 20);
    const float depth = 18.0f - static_cast<float>(slot / 20);
    const glm::vec3 start{x, 0.0f, side == 0 ? -depth : depth};
    l.starts.push_back(start);
    l.goals.push_back({-x, 0.0f, -start.z});
  }
  return l;
}

struct BareCrowd {
  engine::NavMeshHandle mesh;
  dtCrowd* crowd = nullptr;
  std::vector<int> agents;
  Lineup places;
  int frame = 0;

  explicit BareCrowd(int count) : places(lineup(count)) {
    std::string error;
    const engine::NavMeshSettings settings;
    mesh = engine::build_navmesh(battlefield(), settings, error);
    crowd = dtAllocCrowd();
    crowd->init(settings.max_agents, settings.max_agent_radius, mesh.get());
    engine::configure_crowd(*crowd);
    const dtCrowdAgentParams params = engine::crowd_agent_params(
        unit_radius, unit_height, unit_speed, unit_acceleration, nullptr);
    for (const glm::vec3& start : places.starts) {
      agents.push_back(crowd->addAgent(&start.x, &params));
    }
    send(false);
  }
  BareCrowd(const BareCrowd&) = delete;
  BareCrowd& operator=(const BareCrowd&) = delete;
  ~BareCrowd() { dtFreeCrowd(crowd); }

  void send(bool back) {
    const float* extents = crowd->getQueryHalfExtents();
    for (std::size_t i = 0; i < agents.size(); ++i) {
      const glm::vec3 goal = back ? places.starts[i] : places.goals[i];
      dtPolyRef ref = 0;
      float on_mesh[3];
      crowd->getNavMeshQuery()->findNearestPoly(&goal.x, extents, crowd->getFilter(0), &ref,
                                                on_mesh);
      crowd->requestMoveTarget(agents[i], ref, on_mesh);
    }
  }

  void step() {
    crowd->update(frame_step, nullptr);
    if (++frame % frames_per_crossing == 0) send((frame / frames_per_crossing) % 2 == 1);
  }
};

struct GameCrowd {
  std::unique_ptr<engine::World> world;
  engine::Navigation* navigation = nullptr;
  std::vector<engine::NavAgent*> agents;
  Lineup places;
  int frame = 0;

  explicit GameCrowd(int count) : places(lineup(count)) {
    engine::set_log_echo(false);
    world = std::make_unique<engine::World>();
    navigation = &world->service<engine::Navigation>();
    navigation->build_from_ground(battlefield());
    for (int i = 0; i < count; ++i) {
      engine::SceneObject& object = world->create_object("unit" + std::to_string(i));
      object.set_position(places.starts[static_cast<std::size_t>(i)]);
      auto* agent = object.add_component<engine::NavAgent>();
      agent->radius = unit_radius;
      agent->height = unit_height;
      agent->speed = unit_speed;
      agent->acceleration = unit_acceleration;
      agent->set_enabled(true);
      agents.push_back(agent);
    }
    send(false);
  }

  void send(bool back) {
    for (std::size_t i = 0; i < agents.size(); ++i) {
      agents[i]->set_destination(back ? places.starts[i] : places.goals[i]);
    }
  }

  void step() {
    navigation->on_advance(frame_step);
    if (++frame % frames_per_crossing == 0) send((frame / frames_per_crossing) % 2 == 1);
  }

  // What a melee unit does each frame while walking: ask whether its walk is
  // within reach and aim again at its target (here the goal, drifting a
  // little).
  void chase() {
    const float drift = 0.002f * static_cast<float>(frame % frames_per_crossing);
    const bool back = (frame / frames_per_crossing) % 2 == 1;
    for (std::size_t i = 0; i < agents.size(); ++i) {
      benchmark::DoNotOptimize(agents[i]->remaining_distance_below(melee_reach));
      const glm::vec3 goal = back ? places.starts[i] : places.goals[i];
      agents[i]->set_destination(goal + glm::vec3(drift, 0.0f, 0.0f));
    }
  }
};

void BM_BareCrowdUpdate(benchmark::State& state) {
  BareCrowd bare(static_cast<int>(state.range(0)));
  for (auto _ : state) bare.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareCrowdUpdate)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_NavigationAdvance(benchmark::State& state) {
  GameCrowd game(static_cast<int>(state.range(0)));
  for (auto _ : state) game.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NavigationAdvance)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

// Both crowds side by side, frame for frame, so that the ratio compares the
// same moments of the walk. `with_chase` adds the melee units' per-frame
// path-length reads and re-aimed destinations to the navigation side.
void navigation_against_bare(benchmark::State& state, bool with_chase) {
  const int count = static_cast<int>(state.range(0));
  BareCrowd bare(count);
  GameCrowd game(count);
  using clock = std::chrono::steady_clock;
  clock::duration bare_time{};
  clock::duration game_time{};
  for (auto _ : state) {
    const auto t0 = clock::now();
    bare.step();
    const auto t1 = clock::now();
    if (with_chase) game.chase();
    game.step();
    const auto t2 = clock::now();
    bare_time += t1 - t0;
    game_time += t2 - t1;
  }
  const double frames = static_cast<double>(state.iterations());
  const double bare_us = std::chrono::duration<double, std::micro>(bare_time).count() / frames;
  const double game_us = std::chrono::duration<double, std::micro>(game_time).count() / frames;
  state.counters["bare_us"] = bare_us;
  state.counters["navigation_us"] = game_us;
  state.counters["ratio"] = bare_us > 0.0 ? game_us / bare_us : 0.0;
}

void BM_NavigationAgainstBareCrowd(benchmark::State& state) {
  navigation_against_bare(state, false);
}
BENCHMARK(BM_NavigationAgainstBareCrowd)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

void BM_ChasingFrameAgainstBareCrowd(benchmark::State& state) {
  navigation_against_bare(state, true);
}
BENCHMARK(BM_ChasingFrameAgainstBareCrowd)->Arg(200)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace
