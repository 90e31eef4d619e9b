#include "platform/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::NavAgent;
using engine::Navigation;
using engine::NavMeshSurface;
using engine::SceneObject;
using engine::World;

engine::Settings quiet_settings() {
  engine::set_log_echo(false);
  engine::clear_log();
  return engine::Settings{};
}

float flat_distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

SceneObject& add_surface(World& world, const std::string& name, glm::vec3 at, glm::vec2 size,
                         bool walkable = true) {
  SceneObject& object = world.create_object(name);
  object.set_position(at);
  auto* surface = object.add_component<NavMeshSurface>();
  surface->size = size;
  surface->walkable = walkable;
  return object;
}

// The battlefield: 20 wide (x), 40 deep (z), the player's half at negative z.
void add_battlefield(World& world) { add_surface(world, "ground", {0, 0, 0}, {20, 40}); }

NavAgent& add_agent(World& world, const std::string& name, glm::vec3 at, float radius = 0.5f) {
  SceneObject& object = world.create_object(name);
  object.set_position(at);
  auto* agent = object.add_component<NavAgent>();
  agent->speed = 3.5f;
  agent->radius = radius;
  agent->acceleration = 8.0f;
  return *agent;
}

TEST(Navigation, AgentWalksAcrossTheGroundAndArrives) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& agent = add_agent(world, "runner", {2, 0, -15});
  agent.set_enabled(true);
  ASSERT_TRUE(agent.on_mesh());
  ASSERT_TRUE(agent.set_destination({-2, 0, 15}));
  EXPECT_TRUE(agent.has_path());
  const float straight = flat_distance({2, 0, -15}, {-2, 0, 15});
  EXPECT_NEAR(agent.remaining_distance(), straight, 0.05f);

  float previous = agent.remaining_distance();
  for (int frame = 0; frame < 12 * 60; ++frame) {
    world.step();
    const float remaining = agent.remaining_distance();
    ASSERT_LE(remaining, previous + 1e-3f) << "frame " << frame;
    previous = remaining;
  }
  const glm::vec3 at = agent.object().position();
  EXPECT_LT(flat_distance(at, {-2, 0, 15}), 0.1f);
  EXPECT_NEAR(at.y, 0.0f, 0.05f);
  EXPECT_TRUE(agent.has_path());  // arrived, still holding its destination
  EXPECT_LT(agent.remaining_distance(), 0.1f);
  EXPECT_LT(glm::length(agent.velocity()), 0.05f);
  // It turned to face the way it walked (towards +z).
  EXPECT_GT(agent.object().forward().z, 0.9f);
}

// The same ground with a wall across most of its width, built both ways.
enum class Build { surfaces, triangles };

class AroundAWall : public ::testing::TestWithParam<Build> {
 protected:
  AroundAWall() : world(quiet_settings()) {
    if (GetParam() == Build::surfaces) {
      add_surface(world, "ground", {0, 0, 0}, {20, 20});
      add_surface(world, "wall", {-2, 0, 0}, {16, 1}, false);
    } else {
      engine::WalkableGround ground;
      ground.triangles = Navigation::rectangle({0, 0, 0}, {20, 20});
      ground.holes.push_back({{-10, 0, -0.5f}, {6, 0, -0.5f}, {6, 0, 0.5f}, {-10, 0, 0.5f}});
      EXPECT_TRUE(world.service<Navigation>().build_from_ground(ground));
    }
  }
  World world;
};

// The chaser's question, asked before the length is measured each frame:
// the same answer as comparing the measured length, on a walk that bends
// round the wall, for limits far below, near and above it.
TEST_P(AroundAWall, RemainingBelowALimitAnswersAsTheMeasuredLength) {
  NavAgent& agent = add_agent(world, "walker", {-5, 0, -5});
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination({-5, 0, 5}));
  const float limits[] = {0.5f, 2.0f, 10.0f, 14.0f, 20.0f, 30.0f};
  int below = 0;
  int above = 0;
  for (int frame = 0; frame < 15 * 60; frame += 1) {
    for (const float limit : limits) {
      const bool asked = agent.remaining_distance_below(limit);
      ASSERT_EQ(asked, agent.remaining_distance() < limit)
          << "frame " << frame << ", limit " << limit << ", left " << agent.remaining_distance();
      (asked ? below : above) += 1;
    }
    world.step();
  }
  EXPECT_GT(below, 100);
  EXPECT_GT(above, 100);
  agent.set_enabled(false);
  EXPECT_FALSE(agent.remaining_distance_below(std::numeric_limits<float>::infinity()));
}

TEST_P(AroundAWall, RemainingDistanceIsThePathLengthNotTheStraightLine) {
  const glm::vec3 start{-5, 0, -5};
  const glm::vec3 goal{-5, 0, 5};
  NavAgent& agent = add_agent(world, "walker", start);
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination(goal));

  // The way round the end of the wall at x = 6, keeping the agent's clearance.
  const float around = 2.0f * std::hypot(6.3f - (-5.0f), 5.0f);
  const auto planned = world.service<Navigation>().path_length(start, goal);
  ASSERT_TRUE(planned.has_value());
  EXPECT_NEAR(*planned, around, 1.0f);
  // Known at once, before the crowd has planned anything.
  EXPECT_NEAR(agent.remaining_distance(), *planned, 0.05f);
  EXPECT_GT(agent.remaining_distance(), 2.0f * flat_distance(start, goal));

  float walked = 0.0f;
  glm::vec3 last = agent.object().position();
  float previous = agent.remaining_distance();
  int increases = 0;
  for (int frame = 0; frame < 15 * 60; ++frame) {
    world.step();
    const glm::vec3 now = agent.object().position();
    walked += flat_distance(now, last);
    last = now;
    // Never through the wall.
    if (now.x < 5.5f) {
      ASSERT_GT(std::abs(now.z), 0.5f) << "frame " << frame;
    }
    if (agent.remaining_distance() > previous + 1e-3f) ++increases;
    previous = agent.remaining_distance();
  }
  EXPECT_EQ(increases, 0);
  EXPECT_LT(flat_distance(agent.object().position(), goal), 0.1f);
  // What it walked is what the path length promised.
  EXPECT_NEAR(walked, *planned, 0.05f * *planned);
}

INSTANTIATE_TEST_SUITE_P(Builds, AroundAWall, ::testing::Values(Build::surfaces, Build::triangles));

TEST(Navigation, SwitchedOffAgentHasNoPathAndStaysPut) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& agent = add_agent(world, "fighter", {0, 0, -15});
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination({0, 0, 15}));
  world.run_frames(60);
  const glm::vec3 stopped = agent.object().position();
  ASSERT_GT(stopped.z, -14.0f);

  agent.set_enabled(false);
  EXPECT_FALSE(agent.enabled());
  EXPECT_FALSE(agent.has_path());
  EXPECT_FALSE(agent.on_mesh());
  EXPECT_EQ(agent.remaining_distance(), std::numeric_limits<float>::infinity());
  world.run_frames(60);
  EXPECT_EQ(agent.object().position(), stopped);
  EXPECT_FALSE(agent.set_destination({0, 0, 15}));

  // On again: back on the mesh where it stood, with no path until it is sent.
  agent.set_enabled(true);
  EXPECT_TRUE(agent.on_mesh());
  EXPECT_FALSE(agent.has_path());
  world.run_frames(30);
  EXPECT_EQ(agent.object().position(), stopped);
  ASSERT_TRUE(agent.set_destination({0, 0, 15}));
  world.run_frames(30);
  EXPECT_GT(agent.object().position().z, stopped.z + 0.5f);
}

// A switched-off obstacle stays in the crowd as a still body: a walker sent
// straight through it goes round and leaves it where it stood, and it keeps
// having no path. A plain switched-off agent is walked through.
TEST(Navigation, SwitchedOffObstacleIsAStillBodyWalkersGoRound) {
  for (const bool obstacle : {true, false}) {
    World world(quiet_settings());
    add_battlefield(world);
    NavAgent& still = add_agent(world, "still", {0, 0, 0}, 0.7f);
    still.obstacle = obstacle;
    still.set_enabled(false);
    NavAgent& walker = add_agent(world, "walker", {0.05f, 0, -8}, 0.5f);
    walker.set_enabled(true);
    ASSERT_TRUE(walker.set_destination({0.05f, 0, 8}));
    const glm::vec3 stood = still.object().position();
    float closest = std::numeric_limits<float>::max();
    for (int frame = 0; frame < 10 * 60; ++frame) {
      world.step();
      closest = std::min(closest, flat_distance(walker.object().position(), stood));
      ASSERT_FALSE(still.has_path());
    }
    EXPECT_EQ(still.object().position(), stood) << "never pushed";
    EXPECT_EQ(still.remaining_distance(), std::numeric_limits<float>::infinity());
    EXPECT_LT(flat_distance(walker.object().position(), {0.05f, 0, 8}), 0.3f) << "it arrives";
    if (obstacle) {
      EXPECT_TRUE(still.on_mesh());
      EXPECT_GE(closest, 0.9f * (0.7f + 0.5f));
    } else {
      EXPECT_FALSE(still.on_mesh());
      EXPECT_LT(closest, 0.3f) << "walked through";
    }
  }

  // Switched on, an obstacle walks like any agent; no longer an obstacle, it
  // leaves the crowd.
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& unit = add_agent(world, "unit", {0, 0, 0});
  unit.obstacle = true;
  unit.set_enabled(false);
  world.step();
  ASSERT_TRUE(unit.on_mesh());
  unit.set_enabled(true);
  ASSERT_TRUE(unit.set_destination({0, 0, 5}));
  world.run_frames(60);
  EXPECT_GT(unit.object().position().z, 1.0f);
  unit.set_enabled(false);
  unit.obstacle = false;
  world.step();
  EXPECT_FALSE(unit.on_mesh());
}

TEST(Navigation, AgentsHeadingThroughEachOtherKeepApart) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& a = add_agent(world, "a", {0, 0, -8}, 0.5f);
  NavAgent& b = add_agent(world, "b", {0.05f, 0, 8}, 0.6f);
  a.set_enabled(true);
  b.set_enabled(true);
  ASSERT_TRUE(a.set_destination({0, 0, 8}));
  ASSERT_TRUE(b.set_destination({0.05f, 0, -8}));
  float closest = std::numeric_limits<float>::max();
  for (int frame = 0; frame < 10 * 60; ++frame) {
    world.step();
    closest = std::min(closest, flat_distance(a.object().position(), b.object().position()));
  }
  EXPECT_GE(closest, 0.8f * (0.5f + 0.6f));
  EXPECT_LT(flat_distance(a.object().position(), {0, 0, 8}), 0.3f);
  EXPECT_LT(flat_distance(b.object().position(), {0.05f, 0, -8}), 0.3f);
}

// Two melee units chase each other, their destinations set again every frame
// to where the other now stands, until the path between them is below 2.
TEST(Navigation, ChasersFollowingEachOtherComeWithinReach) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& player = add_agent(world, "player", {-3, 0, -12});
  NavAgent& enemy = add_agent(world, "enemy", {4, 0, 12});
  player.set_enabled(true);
  enemy.set_enabled(true);
  int frames = 0;
  float previous_gap = std::numeric_limits<float>::max();
  while (frames < 20 * 60) {
    ASSERT_TRUE(player.set_destination(enemy.object().position()));
    ASSERT_TRUE(enemy.set_destination(player.object().position()));
    if (player.remaining_distance() < 2.0f) break;
    world.step();
    ++frames;
    // Re-aiming every frame keeps them closing in at walking pace (until
    // close, where each slows to avoid running into the other).
    const float gap = flat_distance(player.object().position(), enemy.object().position());
    if (frames > 60 && gap > 6.0f) {
      EXPECT_LT(gap, previous_gap - 0.9f * 2.0f * 3.5f / 60.0f) << "frame " << frames;
    }
    previous_gap = gap;
  }
  EXPECT_LT(player.remaining_distance(), 2.0f);
  const float gap = flat_distance(player.object().position(), enemy.object().position());
  EXPECT_NEAR(player.remaining_distance(), gap, 0.05f);
  // About 26 units apart, closing at twice 3.5 per second.
  EXPECT_LT(frames, 5 * 60);
}

TEST(Navigation, StoppingDistanceEndsTheWalkShortOfTheDestination) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& agent = add_agent(world, "careful", {0, 0, -10});
  agent.stopping_distance = 3.0f;
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination({0, 0, 10}));
  world.run_frames(10 * 60);
  EXPECT_TRUE(agent.has_path());
  EXPECT_NEAR(agent.remaining_distance(), 3.0f, 0.5f);
  EXPECT_LE(agent.remaining_distance(), 3.0f);
  EXPECT_LT(glm::length(agent.velocity()), 0.05f);
}

TEST(Navigation, ModelHeightAboveTheMeshIsKeptAndIgnoredByThePath) {
  World world(quiet_settings());
  add_battlefield(world);
  // An enemy model raised above its feet, sent to a target that is raised too.
  NavAgent& agent = add_agent(world, "Enemy_06", {0, 2.2f, 10});
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination({0, 1.53f, 0}));
  EXPECT_NEAR(agent.remaining_distance(), 10.0f, 0.05f);
  world.run_frames(6 * 60);
  EXPECT_NEAR(agent.object().position().y, 2.2f, 0.05f);
  EXPECT_LT(agent.remaining_distance(), 0.1f);
}

TEST(Navigation, AgentOffTheMeshLogsAndTheWorldGoesOn) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& lost = add_agent(world, "Monster_03", {40, 0, 0});
  NavAgent& fine = add_agent(world, "Monster_04", {0, 0, -10});
  lost.set_enabled(true);
  fine.set_enabled(true);
  EXPECT_EQ(engine::log_count("Monster_03: not on the walkable mesh"), 1);
  EXPECT_FALSE(lost.on_mesh());
  EXPECT_FALSE(lost.has_path());
  EXPECT_FALSE(lost.set_destination({0, 0, 10}));
  // A unit sent after it finds no ground near its place.
  EXPECT_FALSE(fine.set_destination(lost.object().position()));
  EXPECT_EQ(engine::log_count("Monster_04: destination not on the walkable mesh"), 1);
  EXPECT_FALSE(fine.has_path());
  ASSERT_TRUE(fine.set_destination({12, 0, 0}));  // just off the edge: moved onto it
  EXPECT_LT(fine.destination().x, 10.0f);
  world.run_frames(120);
  EXPECT_EQ(lost.object().position(), glm::vec3(40, 0, 0));
  EXPECT_EQ(engine::log_count("Monster_03: not on the walkable mesh"), 1);
  EXPECT_GT(fine.object().position().x, 1.0f);

  // Brought onto the ground, it is placed by itself.
  lost.object().set_position({5, 0, 5});
  world.step();
  EXPECT_TRUE(lost.on_mesh());
  EXPECT_TRUE(lost.set_destination({5, 0, 10}));
}

// A ground (or a cell size) whose grid would take the build a minute is
// refused before any cell is made.
TEST(Navigation, AGridOfMoreThanAMillionCellsIsRefused) {
  World world(quiet_settings());
  auto& navigation = world.service<Navigation>();
  engine::WalkableGround huge;
  huge.triangles = Navigation::rectangle({0, 0, 0}, {12000, 26});
  EXPECT_FALSE(navigation.build_from_ground(huge));
  engine::WalkableGround field;
  field.triangles = Navigation::rectangle({0, 0, 0}, {12, 26});
  engine::NavMeshSettings fine = navigation.settings();
  fine.cell_size = 0.005f;
  navigation.set_settings(fine);
  EXPECT_FALSE(navigation.build_from_ground(field));
  EXPECT_EQ(engine::log_count("walkable mesh not built: ground too large for the cell size"), 2);
  navigation.set_settings(engine::NavMeshSettings{});
  EXPECT_TRUE(navigation.build_from_ground(field));
}

TEST(Navigation, WithoutAMeshAgentsLogOnceAndStandStill) {
  World world(quiet_settings());
  NavAgent& agent = add_agent(world, "idle", {1, 0, 1});
  agent.set_enabled(true);
  EXPECT_FALSE(agent.set_destination({5, 0, 5}));
  EXPECT_FALSE(agent.has_path());
  world.run_frames(30);
  EXPECT_EQ(agent.object().position(), glm::vec3(1, 0, 1));
  EXPECT_EQ(engine::log_count("no walkable mesh: navigation agents stand still"), 1);
  EXPECT_FALSE(world.service<Navigation>().build_from_ground());
  EXPECT_EQ(engine::log_count("walkable mesh not built: no ground to build from"), 1);

  // Ground arriving later (a level scene starting) puts the agent on it.
  add_battlefield(world);
  world.step();
  EXPECT_TRUE(agent.on_mesh());
  EXPECT_TRUE(agent.set_destination({5, 0, 5}));
}

TEST(Navigation, DestroyedAgentsAndGroundLeaveTheWalk) {
  World world(quiet_settings());
  SceneObject& ground = add_surface(world, "ground", {0, 0, 0}, {20, 40});
  auto& navigation = world.service<Navigation>();
  std::vector<NavAgent*> agents;
  for (int i = 0; i < 6; ++i) {
    NavAgent& agent = add_agent(world, "unit" + std::to_string(i), {-5.0f + 2.0f * i, 0, -10});
    agent.set_enabled(true);
    ASSERT_TRUE(agent.set_destination({5.0f - 2.0f * i, 0, 10}));
    agents.push_back(&agent);
  }
  world.run_frames(30);
  EXPECT_EQ(navigation.agent_count(), 6);
  world.destroy(&agents[2]->object());
  world.destroy(&agents[4]->object());
  world.run_frames(30);
  EXPECT_EQ(navigation.agent_count(), 4);

  // Hidden units leave the walk too.
  agents[0]->object().set_active(false);
  world.step();
  EXPECT_EQ(navigation.agent_count(), 3);
  EXPECT_FALSE(agents[0]->has_path());

  world.destroy(&ground);
  world.step();
  EXPECT_FALSE(navigation.has_mesh());
  EXPECT_FALSE(agents[1]->has_path());
  world.run_frames(10);
}

TEST(Navigation, MovedObjectTakesItsAgentAlong) {
  World world(quiet_settings());
  add_battlefield(world);
  NavAgent& agent = add_agent(world, "dragged", {0, 0, -10});
  agent.set_enabled(true);
  ASSERT_TRUE(agent.set_destination({0, 0, 10}));
  world.run_frames(20);
  agent.object().set_position({6, 0, 0});
  world.step();
  EXPECT_LT(flat_distance(agent.object().position(), {6, 0, 0}), 0.2f);
  EXPECT_TRUE(agent.has_path());
  world.run_frames(6 * 60);
  EXPECT_LT(flat_distance(agent.object().position(), {0, 0, 10}), 0.1f);
}

// A walker in a cell that is shifted and turned now and then, the walker put
// back where it stood each time, walks as one at the top of the scene does:
// its place is written under the parent's matrix of the moment.
TEST(Navigation, WalkerUnderAMovingParentIsPutWhereTheCrowdHasIt) {
  auto walk = [](bool parent_moves) {
    World world(quiet_settings());
    add_battlefield(world);
    SceneObject& cell = world.create_object("cell");
    NavAgent& agent = add_agent(world, "walker", {2, 0, -10});
    agent.object().set_parent(&cell, true);
    agent.set_enabled(true);
    EXPECT_TRUE(agent.set_destination({-2, 0, 10}));
    std::vector<glm::vec3> trace;
    for (int frame = 0; frame < 120; ++frame) {
      if (parent_moves && frame % 30 == 10) {
        const glm::vec3 at = agent.object().position();
        cell.set_position(cell.position() + glm::vec3(3.0f, 0.0f, 1.0f));
        cell.set_euler_angles({0.0f, 25.0f * static_cast<float>(frame / 30 + 1), 0.0f});
        agent.object().set_position(at);
      }
      world.step();
      trace.push_back(agent.object().position());
    }
    return trace;
  };
  const std::vector<glm::vec3> moved = walk(true);
  const std::vector<glm::vec3> still = walk(false);
  ASSERT_EQ(moved.size(), still.size());
  for (std::size_t i = 0; i < moved.size(); ++i) {
    ASSERT_LT(glm::distance(moved[i], still[i]), 1e-3f) << "frame " << i;
  }
  EXPECT_GT(still.back().z, -5.0f);  // it walked
}

// Twenty a side walk at each other, everyone chasing a fixed pick.
std::vector<glm::vec3> skirmish() {
  World world(quiet_settings());
  add_battlefield(world);
  std::vector<NavAgent*> players;
  std::vector<NavAgent*> enemies;
  for (int i = 0; i < 20; ++i) {
    const float x = -9.0f + 0.9f * static_cast<float>(i);
    // Names start with a character, not a one-letter string: g++ 12 at -O3
    // warns falsely (-Wrestrict) on a literal put in front of a temporary string.
    players.push_back(&add_agent(world, 'p' + std::to_string(i), {x, 0, -15}, 0.4f));
    enemies.push_back(&add_agent(world, 'e' + std::to_string(i), {-x, 0, 15}, 0.4f));
  }
  for (NavAgent* a : players) a->set_enabled(true);
  for (NavAgent* a : enemies) a->set_enabled(true);
  std::vector<glm::vec3> trace;
  for (int frame = 0; frame < 4 * 60; ++frame) {
    for (int i = 0; i < 20; ++i) {
      NavAgent* p = players[static_cast<std::size_t>(i)];
      NavAgent* e = enemies[static_cast<std::size_t>((i * 7) % 20)];
      if (p->enabled() && p->remaining_distance() < 2.0f) p->set_enabled(false);
      if (p->enabled()) p->set_destination(e->object().position());
      if (e->enabled()) e->set_destination(p->object().position());
    }
    world.step();
  }
  for (NavAgent* a : players) trace.push_back(a->object().position());
  for (NavAgent* a : enemies) trace.push_back(a->object().position());
  return trace;
}

TEST(Navigation, SameInputsGiveTheSameWalk) {
  const std::vector<glm::vec3> first = skirmish();
  const std::vector<glm::vec3> second = skirmish();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i], second[i]) << "agent " << i;
  }
  // And something happened: the lines left their starts.
  EXPECT_GT(first[0].z, -10.0f);
}

// The benchmark's measure of the crowd: nothing is summed unless asked for,
// the sum covers the crowd's steps, switching on starts it again at zero,
// and a timed walk goes exactly where an untimed one does.
TEST(Navigation, CrowdTimingSumsOnlyWhenOnAndLeavesTheWalkAlone) {
  auto walk = [](bool timed, double& seconds) {
    World world(quiet_settings());
    add_battlefield(world);
    NavAgent& agent = add_agent(world, "runner", {2, 0, -15});
    agent.set_enabled(true);
    EXPECT_TRUE(agent.set_destination({-2, 0, 15}));
    Navigation& navigation = world.service<Navigation>();
    for (int frame = 0; frame < 30; ++frame) world.step();
    navigation.set_crowd_timing(timed);
    EXPECT_EQ(navigation.crowd_seconds(), 0.0);
    for (int frame = 0; frame < 60; ++frame) world.step();
    seconds = navigation.crowd_seconds();
    return agent.object().position();
  };
  double untimed_seconds = -1.0;
  double timed_seconds = 0.0;
  const glm::vec3 untimed = walk(false, untimed_seconds);
  const glm::vec3 timed = walk(true, timed_seconds);
  EXPECT_EQ(untimed_seconds, 0.0);
  EXPECT_GT(timed_seconds, 0.0);
  EXPECT_EQ(untimed, timed);
}

}  // namespace
