#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

class Navigation;

// How the walkable mesh is cut from the ground. Distances in scene units.
struct NavMeshSettings {
  float cell_size = 0.15f;
  float cell_height = 0.1f;
  // The mesh keeps this far from edges and obstacles, and needs this much
  // head room, so that a unit's body fits where its centre walks.
  float agent_radius = 0.3f;
  float agent_height = 2.0f;
  float agent_max_climb = 0.4f;
  float agent_max_slope = 45.0f;  // degrees
  int max_agents = 512;           // a 200 against 200 battle fits
  // Neighbours are looked for in a grid sized for agents up to this radius.
  float max_agent_radius = 1.0f;
  // How far (half extents) an object may stand from the mesh and still be put
  // on it when its agent is switched on.
  glm::vec3 placement_extents{1.0f, 4.0f, 1.0f};
  // How far a destination may lie from the mesh; it is moved to the nearest
  // point on it. Wide, because a unit's model may float above its feet.
  glm::vec3 destination_extents{4.0f, 8.0f, 4.0f};
};

// Ground given directly: world-space triangles (three vertices each, either
// winding; ground faces up) and convex outlines cut out of the walkable area.
struct WalkableGround {
  std::vector<glm::vec3> triangles;
  std::vector<std::vector<glm::vec3>> holes;
};

// Walkable ground, or with `walkable` false a hole or obstacle cut into it: a
// flat rectangle of `size` (x by z, in the object's own space) through the
// object's position, turned and scaled with it. The navigation service
// rebuilds the mesh from these when one is added or destroyed, so a level
// scene that carries its ground gets its mesh when it starts.
class NavMeshSurface : public Component {
 public:
  NavMeshSurface() = default;
  ~NavMeshSurface() override;
  void awake() override;

  glm::vec2 size{10.0f, 10.0f};
  bool walkable = true;

  // The rectangle's corners in world space, in order around it.
  [[nodiscard]] std::vector<glm::vec3> corners() const;

 private:
  friend class Navigation;
  Navigation* navigation_ = nullptr;
};

// Moves its object on the walkable mesh, avoiding the other agents. The
// object's world position follows the agent every frame, at the height it
// stood above the mesh when the agent was switched on.
class NavAgent : public Component {
 public:
  NavAgent() = default;
  ~NavAgent() override;
  void awake() override;

  float speed = 3.5f;  // units per second
  float radius = 0.5f;
  float height = 2.0f;
  float acceleration = 8.0f;     // units per second squared
  float angular_speed = 120.0f;  // degrees per second, turning to face the walk
  float stopping_distance = 0.0f;
  bool update_rotation = true;
  // While off, an obstacle keeps its place in the crowd where its object
  // stands: it never moves and has no path, and the walkers steer round it
  // and are pushed off it. An agent that is not an obstacle leaves the crowd
  // when switched off, and walkers pass through it.
  bool obstacle = false;

  // Off takes the agent out of the walk: it keeps no path and its object stays
  // where it is. On puts it on the mesh at its object's position; an object
  // too far from the mesh gets a log line and the agent stays without path.
  void set_enabled(bool enabled);
  [[nodiscard]] bool enabled() const { return enabled_; }
  // Whether the agent stands on the mesh: walking, or held still as an obstacle.
  [[nodiscard]] bool on_mesh() const;

  // Sends the agent towards a point, moved to the nearest point on the mesh.
  // Setting nearly the same point again (following a target) is cheap and
  // keeps the path. False (with a log line) when the agent is off, not on the
  // mesh, or the point is too far from it.
  bool set_destination(glm::vec3 point);
  void reset_path();
  // True while the agent is on and has a destination it is walking to or has
  // reached; false when off.
  [[nodiscard]] bool has_path() const;
  // Length along the path from the agent to its destination (not the straight
  // line); infinity without a path.
  [[nodiscard]] float remaining_distance() const;
  // remaining_distance() < limit, without measuring the walk when the
  // straight line to the destination is already longer than the limit (a
  // walk is never shorter than that line): what a chaser asks every frame.
  [[nodiscard]] bool remaining_distance_below(float limit) const;
  // The destination on the mesh.
  [[nodiscard]] glm::vec3 destination() const { return destination_; }
  [[nodiscard]] glm::vec3 velocity() const;

 private:
  friend class Navigation;
  Navigation* navigation_ = nullptr;
  bool enabled_ = true;
  int crowd_index_ = -1;
  bool placement_failed_ = false;
  glm::vec3 failed_at_{0.0f};
  bool has_destination_ = false;
  glm::vec3 destination_{0.0f};
  float height_offset_ = 0.0f;
  glm::vec3 written_position_{0.0f};
  // The parent's world matrix the last place was written under, and its
  // inverse: a unit's parent seldom moves, so the inverse is seldom worked out.
  bool parent_known_ = false;
  glm::mat4 parent_matrix_{1.0f};
  glm::mat4 parent_inverse_{1.0f};
  float params_key_[4] = {};
  mutable std::uint64_t remaining_stamp_ = 0;
  mutable float remaining_ = 0.0f;
  // The last point asked for and where it lies on the mesh of that build: a
  // chaser asks for the same point every frame while its target stands.
  std::uint64_t asked_mesh_ = 0;
  glm::vec3 asked_{0.0f};
  std::uint64_t asked_ref_ = 0;
  glm::vec3 asked_on_mesh_{0.0f};
  // How far a point lay from the nearest edge of the polygon it was found
  // in, measured on the mesh of that build: a target moving a little stays
  // clear of those edges by that much less the way it moved.
  struct MeasuredRoom {
    std::uint64_t mesh = 0;
    std::uint64_t polygon = 0;
    glm::vec3 around{0.0f};
    float across = 0.0f;
  };
  MeasuredRoom room_;
};

// The level's walkable mesh and the crowd of agents walking on it. Advances
// after animation and tweens.
class Navigation : public Service {
 public:
  explicit Navigation(World& world);
  ~Navigation() override;

  [[nodiscard]] int advance_order() const override { return 30; }
  void on_advance(float dt) override;

  // Used by the next build.
  void set_settings(const NavMeshSettings& settings) { settings_ = settings; }
  [[nodiscard]] const NavMeshSettings& settings() const { return settings_; }

  // Builds the mesh from the scene's NavMeshSurface objects.
  bool build_from_ground();
  // Builds the mesh from ground given directly; surfaces added or removed
  // later do not replace it until build_from_ground() or clear().
  bool build_from_ground(const WalkableGround& ground);
  void clear();
  [[nodiscard]] bool has_mesh();
  [[nodiscard]] int polygon_count();

  // The nearest point on the mesh within the half extents, if any.
  [[nodiscard]] std::optional<glm::vec3> nearest_point(glm::vec3 point, glm::vec3 half_extents);
  // Length of the shortest walk between two points, if one exists.
  [[nodiscard]] std::optional<float> path_length(glm::vec3 from, glm::vec3 to);
  // Agents standing on the mesh.
  [[nodiscard]] int agent_count() const;

  // Two triangles covering an axis-aligned rectangle (x by z) at a height.
  [[nodiscard]] static std::vector<glm::vec3> rectangle(glm::vec3 center, glm::vec2 size);

  // Whether a chaser's re-aim takes the shortcuts that give Detour's answers
  // without its wide search (the setting nav.fast_path, read at the start).
  [[nodiscard]] bool fast_path() const;

  // Sums the wall-clock time of the crowd's own step while on, so a benchmark
  // can weigh the crowd against the whole frame it runs in; off (the game's
  // way) the frame reads no clock. Switching it on starts the sum at zero.
  void set_crowd_timing(bool on);
  [[nodiscard]] double crowd_seconds() const { return crowd_seconds_; }

 private:
  friend class NavAgent;
  friend class NavMeshSurface;
  struct Impl;
  class FastPath;
  enum class Source { none, surfaces, given };

  void ensure_mesh();
  [[nodiscard]] WalkableGround surface_ground() const;
  bool install(const WalkableGround& ground, Source source);
  void surfaces_changed();
  void add_agent(NavAgent* agent);
  void remove_agent(NavAgent* agent);
  void sync_agent(NavAgent& agent);
  bool place_if_needed(NavAgent& agent);
  bool place(NavAgent& agent, bool log_failure);
  void take_off(NavAgent& agent);
  void hold_still(NavAgent& agent);
  void let_walk(NavAgent& agent);
  bool agent_set_destination(NavAgent& agent, glm::vec3 point);
  void request_target(NavAgent& agent);
  void update_params(NavAgent& agent, bool force);
  void write_back(NavAgent& agent, float dt);
  [[nodiscard]] float compute_remaining(const NavAgent& agent) const;
  [[nodiscard]] bool remaining_below(const NavAgent& agent, float limit) const;
  [[nodiscard]] bool agent_has_path(const NavAgent& agent) const;
  [[nodiscard]] glm::vec3 agent_velocity(const NavAgent& agent) const;
  void log_no_mesh();

  NavMeshSettings settings_;
  std::unique_ptr<Impl> impl_;
  std::vector<NavAgent*> agents_;  // creation order
  std::vector<NavMeshSurface*> surfaces_;
  Source source_ = Source::none;
  std::uint64_t mesh_builds_ = 0;  // each mesh installed, so 0 is none
  bool surfaces_dirty_ = false;
  bool no_mesh_logged_ = false;
  std::uint64_t stamp_ = 1;
  bool crowd_timing_ = false;
  double crowd_seconds_ = 0.0;
};

}  // namespace engine
