// A chased target's place on the mesh is looked for near the point first: it
// must always be what the wide search gives, bit for bit, wherever the point
// lies (inside a polygon, on an edge between two, by an obstacle, off the
// mesh, above it, beyond the search's height). With those shortcuts switched
// off (nav.fast_path = 0) chases and fights go exactly the same way.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/world.h"

namespace {

bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A field of twenty by forty with an obstacle cutting it into polygons.
engine::WalkableGround field_with_obstacle() {
  engine::WalkableGround ground;
  ground.triangles = engine::Navigation::rectangle({0, 0, 0}, {20, 40});
  ground.holes.push_back({{-3, 0, -2}, {1, 0, -2}, {1, 0, 1}, {-3, 0, 1}});
  return ground;
}

// The field with a box to stand on, too high to climb (a raised target beside
// it is nearer its top than the floor under it), and a ramp beyond the
// field's far end, whose polygons are not flat.
engine::WalkableGround field_with_box_and_ramp() {
  engine::WalkableGround ground = field_with_obstacle();
  const auto box = engine::Navigation::rectangle({5.5f, 1.5f, -0.5f}, {2.0f, 2.0f});
  ground.triangles.insert(ground.triangles.end(), box.begin(), box.end());
  for (const glm::vec3 corner : {glm::vec3(-6, 0, 20), glm::vec3(6, 0, 20), glm::vec3(6, 2, 28),
                                 glm::vec3(-6, 0, 20), glm::vec3(6, 2, 28), glm::vec3(-6, 2, 28)}) {
    ground.triangles.push_back(corner);
  }
  return ground;
}

class NavigationChase : public ::testing::Test {
 protected:
  void SetUp() override { engine::set_log_echo(false); }
  void TearDown() override { engine::set_log_echo(true); }

  engine::World world;
  engine::Navigation& navigation = world.service<engine::Navigation>();
};

TEST_F(NavigationChase, ADestinationIsWhereTheWideSearchPutsIt) {
  engine::WalkableGround ground = field_with_obstacle();
  ground.holes.push_back({{4, 0, 6}, {7, 0, 6}, {7, 0, 8}});
  ASSERT_TRUE(navigation.build_from_ground(ground));
  ASSERT_GT(navigation.polygon_count(), 4);

  engine::SceneObject& chaser = world.create_object("chaser");
  chaser.set_position({0, 0, -15});
  auto* agent = chaser.add_component<engine::NavAgent>();
  agent->set_enabled(true);
  const glm::vec3 extents = navigation.settings().destination_extents;
  int checked = 0;
  // A target walking across the field in small steps, then jumps.
  for (float z = -12.0f; z <= 16.0f; z += 0.37f) {
    for (const float x : {-9.6f, -3.0f, -1.0f, 0.0f, 1.0f, 2.5f, 5.5f, 9.9f, 10.8f}) {
      // On the ground, within the climb, raised as a unit's model is, and
      // above the search's height.
      for (const float y : {0.0f, 0.35f, 1.5f, 2.2f, 5.0f, 9.0f}) {
        const glm::vec3 target{x, y, z};
        const auto wide = navigation.nearest_point(target, extents);
        const bool set = agent->set_destination(target);
        ASSERT_EQ(set, wide.has_value()) << x << " " << y << " " << z;
        if (!set) continue;
        EXPECT_TRUE(same_bits(agent->destination(), *wide))
            << x << " " << y << " " << z << ": " << agent->destination().x << " "
            << agent->destination().z << " against " << wide->x << " " << wide->z;
        // Asked again (a target that stands): the same place.
        ASSERT_TRUE(agent->set_destination(target));
        EXPECT_TRUE(same_bits(agent->destination(), *wide)) << x << " " << y << " " << z;
        ++checked;
      }
    }
    world.step();
  }
  EXPECT_GT(checked, 500);
}

// A chased unit moves a few centimetres a frame: its place is then proved
// from the room measured a few frames before, until it nears an edge.
TEST_F(NavigationChase, ATargetMovingInSmallStepsIsWhereTheWideSearchPutsIt) {
  ASSERT_TRUE(navigation.build_from_ground(field_with_box_and_ramp()));
  const glm::vec3 extents = navigation.settings().destination_extents;
  // A loop round the obstacle, past its corners, the box and across the
  // field's polygons, a walk up to the box and one up the ramp, 4 to 7 cm a
  // frame.
  const auto loop = [](float turn) {
    return glm::vec2(-1.0f + 5.5f * std::cos(turn), -0.5f + 5.5f * std::sin(turn));
  };
  const auto walk_up = [](float turn) { return glm::vec2(5.5f, -10.0f + 1.3f * turn); };
  const auto up_the_ramp = [](float turn) { return glm::vec2(-2.0f + 0.3f * turn, 16.0f + turn); };
  struct Case {
    float height;  // on the ground, and raised as a unit's model is
    glm::vec2 (*at)(float turn);
  };
  for (const Case chase : {Case{0.0f, +loop}, Case{2.2f, +loop}, Case{2.2f, +walk_up},
                           Case{0.5f, +up_the_ramp}, Case{2.2f, +up_the_ramp}}) {
    const float height = chase.height;
    engine::SceneObject& chaser = world.create_object("chaser");
    chaser.set_position({8, 0, -15});
    auto* agent = chaser.add_component<engine::NavAgent>();
    agent->set_enabled(true);
    int exact = 0;
    for (int frame = 0; frame < 900; ++frame) {
      const glm::vec2 across = chase.at(6.2831853f * static_cast<float>(frame) / 900.0f);
      const glm::vec3 target{across.x, height, across.y};
      const auto wide = navigation.nearest_point(target, extents);
      ASSERT_TRUE(wide.has_value());
      ASSERT_TRUE(agent->set_destination(target));
      // The path's end slides after the target; where the slide stops a
      // hair short of it (along an edge), the path keeps that end.
      const glm::vec3 sent = agent->destination();
      if (same_bits(sent, *wide)) {
        ++exact;
      } else {
        ASSERT_LT(glm::distance(sent, *wide), 0.01f)
            << height << " frame " << frame << ": " << sent.x << " " << sent.y << " " << sent.z
            << " against " << wide->x << " " << wide->y << " " << wide->z;
      }
      world.step();
    }
    EXPECT_GT(exact, 800);
    world.destroy(&chaser);
    world.step();
  }
}

engine::Settings with_fast_path(const char* value) {
  engine::Settings settings;
  if (value != nullptr) settings.set("nav.fast_path", value);
  return settings;
}

TEST_F(NavigationChase, TheFastPathIsOnUnlessTheSettingSwitchesItOff) {
  struct Case {
    const char* value;  // null: not set
    bool on;
  };
  for (const Case c : {Case{nullptr, true}, Case{"1", true}, Case{"on", true}, Case{"0", false},
                       Case{"off", false}, Case{"false", false}, Case{"sometimes", true}}) {
    engine::clear_log();
    engine::World other(with_fast_path(c.value));
    EXPECT_EQ(other.service<engine::Navigation>().fast_path(), c.on)
        << (c.value != nullptr ? c.value : "not set");
  }
  EXPECT_EQ(
      engine::log_count("setting nav.fast_path: cannot read 'sometimes' as on or off, using on"),
      1);
}

// Two worlds, the fast path on in one and off in the other, given the same
// ground and the same moves.
struct WithAndWithout {
  engine::World fast{with_fast_path("1")};
  engine::World plain{with_fast_path("0")};

  void build(const engine::WalkableGround& ground) {
    for (engine::World* world : {&fast, &plain}) {
      ASSERT_TRUE(world->service<engine::Navigation>().build_from_ground(ground));
    }
    ASSERT_TRUE(fast.service<engine::Navigation>().fast_path());
    ASSERT_FALSE(plain.service<engine::Navigation>().fast_path());
  }
  void step() {
    fast.step();
    plain.step();
  }
};

engine::NavAgent& walker(engine::World& world, const std::string& name, glm::vec3 at) {
  engine::SceneObject& object = world.create_object(name);
  object.set_position(at);
  auto* agent = object.add_component<engine::NavAgent>();
  agent->stopping_distance = 0.5f;
  agent->set_enabled(true);
  return *agent;
}

TEST_F(NavigationChase, ChasesGoTheSameWayWithTheFastPathOff) {
  WithAndWithout worlds;
  ASSERT_NO_FATAL_FAILURE(worlds.build(field_with_box_and_ramp()));
  // Small steps round the obstacle, past the box and up the ramp, and jumps
  // across the field; on the ground, raised as a unit's model is, and above
  // the search's height.
  const auto loop = [](int frame) {
    const float turn = 6.2831853f * static_cast<float>(frame) / 600.0f;
    return glm::vec2(-1.0f + 5.5f * std::cos(turn), -0.5f + 5.5f * std::sin(turn));
  };
  const auto up_the_ramp = [](int frame) {
    const float turn = 6.2831853f * static_cast<float>(frame) / 600.0f;
    return glm::vec2(-2.0f + 0.3f * turn, 16.0f + turn);
  };
  const auto jumps = [](int frame) {
    return glm::vec2(-9.6f + std::fmod(7.3f * static_cast<float>(frame), 20.4f),
                     -19.0f + std::fmod(3.1f * static_cast<float>(frame), 38.0f));
  };
  struct Case {
    float height;
    glm::vec2 (*at)(int frame);
  };
  for (const Case chase :
       {Case{0.0f, +loop}, Case{2.2f, +loop}, Case{0.5f, +up_the_ramp}, Case{2.2f, +up_the_ramp},
        Case{0.0f, +jumps}, Case{1.5f, +jumps}, Case{9.0f, +jumps}}) {
    engine::NavAgent& fast = walker(worlds.fast, "chaser", {8, 0, -15});
    engine::NavAgent& plain = walker(worlds.plain, "chaser", {8, 0, -15});
    for (int frame = 0; frame < 600; ++frame) {
      const glm::vec2 across = chase.at(frame);
      const glm::vec3 target{across.x, chase.height, across.y};
      const std::string where = std::to_string(chase.height) + " frame " + std::to_string(frame);
      // A target that stands a frame is asked for again.
      for (int ask = 0; ask < (frame % 3 == 0 ? 2 : 1); ++ask) {
        ASSERT_EQ(fast.set_destination(target), plain.set_destination(target)) << where;
        ASSERT_TRUE(same_bits(fast.destination(), plain.destination())) << where;
      }
      const float fast_left = fast.remaining_distance();
      const float plain_left = plain.remaining_distance();
      ASSERT_EQ(std::memcmp(&fast_left, &plain_left, sizeof fast_left), 0) << where;
      worlds.step();
      ASSERT_TRUE(same_bits(fast.object().position(), plain.object().position())) << where;
    }
    worlds.fast.destroy(&fast.object());
    worlds.plain.destroy(&plain.object());
    worlds.step();
  }
}

// Two sides of melee units, the enemies' models raised above their feet,
// each unit chasing its nearest foe round obstacles until within reach,
// hitting it, and the foe falling after a number of hits.
struct MeleeCrowd {
  struct Unit {
    engine::NavAgent* agent;
    int side;
    int hits_taken = 0;
    bool fallen = false;
  };
  static constexpr int per_side = 30;
  static constexpr float reach = 2.0f;
  static constexpr int hits_to_fall = 90;
  engine::World& world;
  std::vector<Unit> units;
  int fallen = 0;

  explicit MeleeCrowd(engine::World& w) : world(w) {
    for (int i = 0; i < 2 * per_side; ++i) {
      const int side = i % 2;
      const float x = -9.0f + 3.0f * static_cast<float>((i / 2) % 7);
      const float depth = 14.0f + 1.5f * static_cast<float>(i / 14);
      const glm::vec3 at{x, side == 0 ? 0.0f : 1.5f, side == 0 ? -depth : depth};
      units.push_back({&walker(world, "unit" + std::to_string(i), at), side});
    }
  }

  [[nodiscard]] Unit* nearest_foe(const Unit& unit) {
    Unit* best = nullptr;
    float best_distance = 0.0f;
    for (Unit& other : units) {
      if (other.fallen || other.side == unit.side) continue;
      const float d =
          glm::distance(other.agent->object().position(), unit.agent->object().position());
      if (best == nullptr || d < best_distance) {
        best = &other;
        best_distance = d;
      }
    }
    return best;
  }

  // One frame of fighting; what every unit asked and was answered goes
  // into the trace.
  void frame(std::vector<float>& trace) {
    for (Unit& unit : units) {
      if (unit.fallen) continue;
      Unit* foe = nearest_foe(unit);
      if (foe == nullptr) continue;
      trace.push_back(unit.agent->set_destination(foe->agent->object().position()) ? 1.0f : 0.0f);
      const glm::vec3 aim = unit.agent->destination();
      trace.insert(trace.end(), {aim.x, aim.y, aim.z});
      const bool near = unit.agent->remaining_distance_below(reach);
      trace.push_back(near ? 1.0f : 0.0f);
      if (near && ++foe->hits_taken == hits_to_fall) {
        foe->fallen = true;
        ++fallen;
        world.destroy(&foe->agent->object());
      }
    }
    world.step();
    for (const Unit& unit : units) {
      if (unit.fallen) continue;
      const glm::vec3 at = unit.agent->object().position();
      trace.insert(trace.end(), {at.x, at.y, at.z});
    }
  }
};

TEST_F(NavigationChase, AMeleeCrowdFightsTheSameWithTheFastPathOff) {
  WithAndWithout worlds;
  engine::WalkableGround ground = field_with_obstacle();
  ground.holes.push_back({{4, 0, 6}, {7, 0, 6}, {7, 0, 8}});
  ASSERT_NO_FATAL_FAILURE(worlds.build(ground));
  MeleeCrowd fast(worlds.fast);
  MeleeCrowd plain(worlds.plain);
  for (int frame = 0; frame < 1800; ++frame) {
    std::vector<float> fast_trace;
    std::vector<float> plain_trace;
    fast.frame(fast_trace);
    plain.frame(plain_trace);
    ASSERT_EQ(fast_trace.size(), plain_trace.size()) << "frame " << frame;
    ASSERT_EQ(std::memcmp(fast_trace.data(), plain_trace.data(), fast_trace.size() * sizeof(float)),
              0)
        << "frame " << frame;
  }
  // The fight went on long enough to have fallen units and fights round them.
  EXPECT_GT(fast.fallen, 10);
  EXPECT_EQ(fast.fallen, plain.fallen);
}

}  // namespace
