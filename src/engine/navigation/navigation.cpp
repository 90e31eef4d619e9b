/*
 * Keeps agents walking on a Detour navigation mesh through a Detour crowd. Surfaces mark the mesh
 * dirty when they come or go, and the next call that needs it rebuilds it; ground handed in
 * directly overrides them. A frame first brings agents in line with their objects, then steps the
 * crowd, then writes positions and facings back to the objects. An agent's crowd_index_ ties it to
 * its body in the current crowd, -1 meaning none, so replacing the mesh resets it. Two counters
 * date cached answers: stamp_ for remaining distances, mesh_builds_ for remembered destinations.
 */
#include "platform/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/navigation/navigation_fast_path.h"
#include "engine/navigation/navmesh_builder.h"
#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

// Size of the stack buffers given to findPath(). A longer corridor is cut off at its far end, so
// callers check whether the last polygon is the one they asked for.
constexpr int max_path_polys = 256;
constexpr int max_straight_points = 256;
// Search nodes the query may use, which bounds how much of the mesh one findPath() can explore
// before it settles for a partial path.
constexpr int query_nodes = 2048;
// A destination this close to the one being walked to changes nothing.
constexpr float same_destination = 1e-3f;
// A followed target that moved less than this slides the end of the path
// along the mesh instead of planning a new one.
constexpr float follow_range = 2.0f;
// An object found this far from where the agent last put it was moved by
// someone else: the agent jumps there.
constexpr float moved_by_others = 1e-3f;
// Below this speed a unit keeps its facing (neighbours nudging it).
constexpr float turning_speed = 0.1f;

// Detour objects come from Detour's own allocator, so they must go back through its free functions
// and not through delete.
struct QueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

glm::vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

// Height is y, so the distance across the ground uses x and z alone.
float horizontal_distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

// Members go in reverse order of teardown: the crowd and the query refer to
// the mesh.
struct Navigation::Impl {
  NavMeshHandle mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  // The fast path keeps this filter's address, so the filter has to stay in place as long as Impl
  // lives.
  dtQueryFilter filter;
  // Polygon count of the mesh's first tile; 0 while there is no mesh.
  int polygons = 0;
  bool fast_path = true;
  // Holds plain pointers to the mesh, query and filter above, so it must be installed anew or
  // cleared whenever the mesh or query is replaced.
  FastPath fast;

  Impl() {
    // A polygon passes the filter when it carries this flag; with no exclude flags, nothing else
    // rules it out.
    filter.setIncludeFlags(walkable_polygon_flag);
    filter.setExcludeFlags(0);
  }

  // Searches a box of half sizes `extents` around the point. Returns 0 both when the query fails
  // and when the box holds no polygon, and then leaves on_mesh as it was.
  [[nodiscard]] dtPolyRef nearest(glm::vec3 point, glm::vec3 extents, glm::vec3& on_mesh) const {
    dtPolyRef ref = 0;
    float found[3] = {point.x, point.y, point.z};
    if (dtStatusFailed(query->findNearestPoly(glm::value_ptr(point), glm::value_ptr(extents),
                                              &filter, &ref, found))) {
      return 0;
    }
    if (ref != 0) on_mesh = vec(found);
    return ref;
  }

  // What nearest() gives, proved cheaply by the fast path where it can.
  [[nodiscard]] dtPolyRef nearest_wide(glm::vec3 point, glm::vec3 extents, glm::vec3& on_mesh,
                                       dtPolyRef hint = 0,
                                       NavAgent::MeasuredRoom* known = nullptr) const {
    // A 0 from the fast path means it could not prove an answer, not that there is none, so the
    // full search still has to run.
    if (fast_path) {
      if (const dtPolyRef ref = fast.nearest(point, extents, on_mesh, hint, known); ref != 0) {
        return ref;
      }
    }
    return nearest(point, extents, on_mesh);
  }

  // Where a point an agent is sent to lies on the mesh of build `build`; 0
  // when too far from it. With the fast path, the same point asked again on
  // the same mesh lies where it lay, and a point near the last one is looked
  // for in the polygon walked to.
  [[nodiscard]] dtPolyRef destination(NavAgent& agent, glm::vec3 point, glm::vec3 extents,
                                      std::uint64_t build, glm::vec3& on_mesh) const {
    if (!fast_path) return nearest(point, extents, on_mesh);
    // Comparing bytes demands exactly the same point; a mere difference in the sign of zero costs
    // one more search and nothing worse. The build number has to match as well, because a polygon
    // reference means nothing on another mesh.
    if (agent.asked_mesh_ == build && std::memcmp(&point, &agent.asked_, sizeof point) == 0) {
      on_mesh = agent.asked_on_mesh_;
      return static_cast<dtPolyRef>(agent.asked_ref_);
    }
    const dtCrowdAgent* walking = crowd->getAgent(agent.crowd_index_);
    // The polygon now walked to is a good first guess when chasing something. Without a live
    // target the hint is 0 and the fast path goes straight to its column search.
    const dtPolyRef hint =
        agent.has_destination_ && walking != nullptr && walking->active ? walking->targetRef : 0;
    // A room measured on an earlier mesh is thrown away: its polygon number could match an
    // unrelated polygon of the new one.
    if (agent.room_.mesh != build) agent.room_ = {build, 0, glm::vec3(0.0f), 0.0f};
    const dtPolyRef ref = nearest_wide(point, extents, on_mesh, hint, &agent.room_);
    // Failures are not remembered, so a point off the mesh is searched for again at the next call.
    if (ref != 0) {
      agent.asked_mesh_ = build;
      agent.asked_ = point;
      agent.asked_ref_ = ref;
      agent.asked_on_mesh_ = on_mesh;
    }
    return ref;
  }

  // Length of the straight-line walk through a corridor of polygons.
  [[nodiscard]] float walk_length(const float* start, const float* end, const dtPolyRef* path,
                                  int count) const {
    float points[max_straight_points * 3];
    int point_count = 0;
    // The result is the list of corners of the taut path, start and end included. Legs between
    // (0,0,0), (3,0,0) and (3,0,4) add up to 3 + 4 = 7.
    const dtStatus status = query->findStraightPath(start, end, path, count, points, nullptr,
                                                    nullptr, &point_count, max_straight_points, 0);
    // With no corners to measure, the direct distance stands in, so callers still get a finite
    // length.
    if (dtStatusFailed(status) || point_count == 0) return glm::distance(vec(start), vec(end));
    float length = 0.0f;
    for (int i = 1; i < point_count; ++i) {
      length += glm::distance(vec(points + (i - 1) * 3), vec(points + i * 3));
    }
    return length;
  }
};

// --- NavMeshSurface ----------------------------------------------------------

NavMeshSurface::~NavMeshSurface() {
  // The pointer is null if the surface never registered or if Navigation was destroyed first; it
  // clears the pointer in its destructor.
  if (navigation_ != nullptr) {
    auto& list = navigation_->surfaces_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    navigation_->surfaces_changed();
  }
}

void NavMeshSurface::awake() {
  // Registers once, however often awake() runs. The mesh is not built here: surfaces_changed()
  // only marks it, so many surfaces waking together cost one build.
  if (navigation_ != nullptr) return;
  navigation_ = &world().service<Navigation>();
  navigation_->surfaces_.push_back(this);
  navigation_->surfaces_changed();
}

// Corners run around the outline in order, which surface_ground() needs to split them into
// triangles. size.y is the depth along local z: a size of (4, 2) gives local x,z corners (-2,-1),
// (2,-1), (2,1), (-2,1) before the object's matrix is applied.
std::vector<glm::vec3> NavMeshSurface::corners() const {
  const glm::mat4 to_world = object().local_to_world();
  const float hx = size.x * 0.5f;
  const float hz = size.y * 0.5f;
  std::vector<glm::vec3> out;
  for (const glm::vec2 c :
       {glm::vec2(-hx, -hz), glm::vec2(hx, -hz), glm::vec2(hx, hz), glm::vec2(-hx, hz)}) {
    out.emplace_back(to_world * glm::vec4(c.x, 0.0f, c.y, 1.0f));
  }
  return out;
}

// --- NavAgent ----------------------------------------------------------------

NavAgent::~NavAgent() {
  if (navigation_ != nullptr) navigation_->remove_agent(this);
}

void NavAgent::awake() {
  // The agent may already be registered, since set_enabled() and set_destination() do it on demand
  // before awake() has run.
  if (navigation_ == nullptr) world().service<Navigation>().add_agent(this);
}

void NavAgent::set_enabled(bool enabled) {
  if (navigation_ == nullptr) world().service<Navigation>().add_agent(this);
  if (!enabled) {
    enabled_ = false;
    has_destination_ = false;
    // A switched-off obstacle keeps its place in the crowd so that walkers go round it; another
    // agent leaves the crowd altogether.
    if (obstacle) {
      navigation_->hold_still(*this);
    } else {
      navigation_->take_off(*this);
    }
    return;
  }
  if (!enabled_) placement_failed_ = false;  // a fresh switch-on tries and reports again
  enabled_ = true;
  // enabled_ must already be true here, because place() freezes an agent that is not enabled.
  // let_walk() revives one that was held still in the crowd; place_if_needed() covers one that is
  // not in it.
  navigation_->let_walk(*this);
  navigation_->place_if_needed(*this);
}

bool NavAgent::on_mesh() const { return crowd_index_ >= 0; }

bool NavAgent::set_destination(glm::vec3 point) {
  if (navigation_ == nullptr) world().service<Navigation>().add_agent(this);
  return navigation_->agent_set_destination(*this, point);
}

// Forgets the destination even when the agent is not in the crowd, so that a later placement does
// not ask for the old path again.
void NavAgent::reset_path() {
  has_destination_ = false;
  if (navigation_ != nullptr && crowd_index_ >= 0 && navigation_->impl_->crowd) {
    navigation_->impl_->crowd->resetMoveTarget(crowd_index_);
  }
}

bool NavAgent::has_path() const {
  return navigation_ != nullptr && navigation_->agent_has_path(*this);
}

float NavAgent::remaining_distance() const {
  // No path reads as infinitely far, so a caller testing for arrival with "less than" does not
  // take it for having arrived.
  if (navigation_ == nullptr) return std::numeric_limits<float>::infinity();
  return navigation_->compute_remaining(*this);
}

bool NavAgent::remaining_distance_below(float limit) const {
  return navigation_ != nullptr && navigation_->remaining_below(*this, limit);
}

glm::vec3 NavAgent::velocity() const {
  if (navigation_ == nullptr) return glm::vec3(0.0f);
  return navigation_->agent_velocity(*this);
}

// --- Navigation --------------------------------------------------------------

Navigation::Navigation(World& world) : Service(world), impl_(std::make_unique<Impl>()) {
  impl_->fast_path = world.settings().get_flag("nav.fast_path", true);
}

Navigation::~Navigation() {
  // Objects may outlive the service while the world tears down.
  for (NavAgent* agent : agents_) {
    // A null pointer makes the destructors of agents and surfaces that outlive the service skip
    // their unregistering.
    agent->navigation_ = nullptr;
    agent->crowd_index_ = -1;
  }
  for (NavMeshSurface* surface : surfaces_) surface->navigation_ = nullptr;
}

void Navigation::add_agent(NavAgent* agent) {
  // This pointer doubles as the mark of being registered; callers check it for null first, which
  // keeps an agent from being listed twice.
  agent->navigation_ = this;
  agents_.push_back(agent);
}

void Navigation::remove_agent(NavAgent* agent) {
  take_off(*agent);
  agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
  agent->navigation_ = nullptr;
}

void Navigation::surfaces_changed() {
  // A mesh from given ground does not follow the surfaces, so their changes are ignored while it
  // is in use.
  if (source_ != Source::given) surfaces_dirty_ = true;
}

WalkableGround Navigation::surface_ground() const {
  WalkableGround ground;
  for (const NavMeshSurface* surface : surfaces_) {
    const SceneObject& object = surface->object();
    // Objects that are hidden or about to be destroyed add neither ground nor holes.
    if (object.destroy_pending() || !object.active_in_hierarchy()) continue;
    const std::vector<glm::vec3> c = surface->corners();
    if (surface->walkable) {
      // Splits the four-cornered outline along the diagonal from corner 0 to corner 2: triangles
      // 0-1-2 and 0-2-3.
      ground.triangles.insert(ground.triangles.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
    } else {
      ground.holes.push_back(c);
    }
  }
  return ground;
}

void Navigation::ensure_mesh() {
  if (!surfaces_dirty_) return;
  // Cleared before building, so a build that fails is not repeated by every later call but waits
  // for the next surface change.
  surfaces_dirty_ = false;
  if (source_ == Source::given) return;
  const WalkableGround ground = surface_ground();
  if (ground.triangles.empty()) {
    // With no walkable surface left, a mesh made from surfaces goes away too.
    if (source_ == Source::surfaces) clear();
    return;
  }
  install(ground, Source::surfaces);
}

// Builds at once and, on success, puts the surfaces back in charge even if the mesh came from
// given ground. On failure the present mesh and its source stay.
bool Navigation::build_from_ground() {
  surfaces_dirty_ = false;
  const WalkableGround ground = surface_ground();
  if (ground.triangles.empty()) {
    log("walkable mesh not built: no ground to build from");
    return false;
  }
  return install(ground, Source::surfaces);
}

bool Navigation::build_from_ground(const WalkableGround& ground) {
  surfaces_dirty_ = false;
  // From here on surface changes are ignored, until clear() or a successful build_from_ground()
  // from the surfaces changes the source.
  return install(ground, Source::given);
}

// Builds the mesh, query and crowd in locals first and swaps them in once they all work, so a
// failure at any point leaves the old mesh and its agents untouched.
bool Navigation::install(const WalkableGround& ground, Source source) {
  std::string error;
  NavMeshHandle mesh = build_navmesh(ground, settings_, error);
  if (!mesh) {
    log("walkable mesh not built: " + error);
    return false;
  }
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
  if (!query || dtStatusFailed(query->init(mesh.get(), query_nodes)) || !crowd ||
      !crowd->init(std::max(1, settings_.max_agents), std::max(0.01f, settings_.max_agent_radius),
                   mesh.get())) {
    log("walkable mesh not built: out of memory");
    return false;
  }
  configure_crowd(*crowd);

  // The old crowd goes with the old mesh; agents are put on the new one by
  // the next frame or the next call that needs them there.
  for (NavAgent* agent : agents_) {
    // The index belonged to the old crowd. has_destination_ is kept on purpose: place() then asks
    // for the path again on the new mesh.
    agent->crowd_index_ = -1;
    agent->placement_failed_ = false;
  }
  // Crowd and query go before the mesh is replaced, since both point into it.
  impl_->crowd.reset();
  impl_->query.reset();
  impl_->mesh = std::move(mesh);
  impl_->query = std::move(query);
  impl_->crowd = std::move(crowd);
  const dtNavMesh& built = *impl_->mesh;
  const dtMeshTile* tile = built.getTile(0);
  impl_->polygons = (tile != nullptr && tile->header != nullptr) ? tile->header->polyCount : 0;
  // Has to follow the replacement above, as the fast path remembers the addresses of the mesh and
  // query now installed.
  if (impl_->fast_path) impl_->fast.install(*impl_->mesh, *impl_->query, impl_->filter);
  source_ = source;
  no_mesh_logged_ = false;
  // The first counter outdates measured distances, the second outdates remembered destinations,
  // whose polygon references belong to the old mesh.
  ++stamp_;
  ++mesh_builds_;
  return true;
}

void Navigation::clear() {
  for (NavAgent* agent : agents_) {
    agent->crowd_index_ = -1;
    agent->placement_failed_ = false;
  }
  impl_->crowd.reset();
  impl_->query.reset();
  impl_->mesh.reset();
  impl_->polygons = 0;
  impl_->fast.clear();
  source_ = Source::none;
  // The surfaces still registered do not bring a mesh back by themselves; one of them has to
  // change, or a build has to be asked for.
  surfaces_dirty_ = false;
  ++stamp_;
}

bool Navigation::has_mesh() {
  // Asking can trigger the pending build, which is why this method is not const.
  ensure_mesh();
  return impl_->crowd != nullptr;
}

bool Navigation::fast_path() const { return impl_->fast_path; }

int Navigation::polygon_count() {
  ensure_mesh();
  return impl_->polygons;
}

std::optional<glm::vec3> Navigation::nearest_point(glm::vec3 point, glm::vec3 half_extents) {
  if (!has_mesh()) return std::nullopt;
  glm::vec3 found(0.0f);
  if (impl_->nearest(point, half_extents, found) == 0) return std::nullopt;
  return found;
}

// Gives nothing when there is no mesh, when either end is too far from it, or when no complete
// path was found. The start is searched with the extents used for placing agents, the end with
// those used for destinations.
std::optional<float> Navigation::path_length(glm::vec3 from, glm::vec3 to) {
  if (!has_mesh()) return std::nullopt;
  glm::vec3 start(0.0f);
  glm::vec3 end(0.0f);
  const dtPolyRef start_ref = impl_->nearest(from, settings_.placement_extents, start);
  const dtPolyRef end_ref = impl_->nearest(to, settings_.destination_extents, end);
  if (start_ref == 0 || end_ref == 0) return std::nullopt;
  dtPolyRef path[max_path_polys];
  int count = 0;
  // findPath() succeeds even when it only gets part of the way, ending in the polygon nearest the
  // goal. Checking the last polygon keeps such a partial length from passing as the full one.
  if (dtStatusFailed(impl_->query->findPath(start_ref, end_ref, glm::value_ptr(start),
                                            glm::value_ptr(end), &impl_->filter, path, &count,
                                            max_path_polys)) ||
      count == 0 || path[count - 1] != end_ref) {
    return std::nullopt;
  }
  return impl_->walk_length(glm::value_ptr(start), glm::value_ptr(end), path, count);
}

// Counts agents with a place in the crowd, obstacles held still included.
int Navigation::agent_count() const {
  return static_cast<int>(std::count_if(agents_.begin(), agents_.end(),
                                        [](const NavAgent* a) { return a->crowd_index_ >= 0; }));
}

// Two triangles sharing the diagonal a-c, wound like those of surface_ground(). A center at the
// origin and a size of (4, 2) span x from -2 to 2 and z from -1 to 1.
std::vector<glm::vec3> Navigation::rectangle(glm::vec3 center, glm::vec2 size) {
  const float hx = size.x * 0.5f;
  const float hz = size.y * 0.5f;
  const glm::vec3 a = center + glm::vec3(-hx, 0.0f, -hz);
  const glm::vec3 b = center + glm::vec3(hx, 0.0f, -hz);
  const glm::vec3 c = center + glm::vec3(hx, 0.0f, hz);
  const glm::vec3 d = center + glm::vec3(-hx, 0.0f, hz);
  return {a, b, c, a, c, d};
}

void Navigation::log_no_mesh() {
  // Says it once per spell without a mesh; a successful install() arms it again.
  if (no_mesh_logged_) return;
  no_mesh_logged_ = true;
  log("no walkable mesh: navigation agents stand still");
}

void Navigation::take_off(NavAgent& agent) {
  // Leaves has_destination_ alone, so callers decide whether the path is resumed when the agent is
  // placed again.
  if (agent.crowd_index_ >= 0 && impl_->crowd) impl_->crowd->removeAgent(agent.crowd_index_);
  agent.crowd_index_ = -1;
}

// The crowd steers, moves and pushes only agents in the walking state, but
// every agent stands in its neighbour grid: out of that state, an agent is a
// still body the walkers see and collide with.
void Navigation::hold_still(NavAgent& agent) {
  if (agent.crowd_index_ < 0 || !impl_->crowd) return;
  impl_->crowd->resetMoveTarget(agent.crowd_index_);
  dtCrowdAgent* a = impl_->crowd->getEditableAgent(agent.crowd_index_);
  if (a == nullptr) return;
  // Walkers steer by their neighbours' velocities, so leftover ones would make them dodge a motion
  // that is not happening.
  dtVset(a->vel, 0.0f, 0.0f, 0.0f);
  dtVset(a->dvel, 0.0f, 0.0f, 0.0f);
  dtVset(a->nvel, 0.0f, 0.0f, 0.0f);
  a->desiredSpeed = 0.0f;
  // This state also makes agent_has_path() answer false for the agent.
  a->state = DT_CROWDAGENT_STATE_INVALID;
}

void Navigation::let_walk(NavAgent& agent) {
  if (agent.crowd_index_ < 0 || !impl_->crowd) return;
  dtCrowdAgent* a = impl_->crowd->getEditableAgent(agent.crowd_index_);
  // Only an agent held still comes back: it was put on the mesh when placed.
  if (a != nullptr && a->state == DT_CROWDAGENT_STATE_INVALID)
    a->state = DT_CROWDAGENT_STATE_WALKING;
}

bool Navigation::place_if_needed(NavAgent& agent) {
  ensure_mesh();
  if (!impl_->crowd) {
    log_no_mesh();
    return false;
  }
  if (agent.crowd_index_ >= 0) return true;
  const SceneObject& object = agent.object();
  if (!object.active_in_hierarchy() || object.destroy_pending()) return false;
  // Searching again from the very same spot is skipped until the object moves or the failure mark
  // is reset by a new mesh or a fresh switch-on.
  if (agent.placement_failed_ && object.position() == agent.failed_at_) return false;
  return place(agent, !agent.placement_failed_);
}

namespace {

// The top speed is passed apart from agent.speed because update_params() lowers it while braking.
dtCrowdAgentParams agent_params(const NavAgent& agent, float max_speed) {
  return crowd_agent_params(agent.radius, agent.height, max_speed, agent.acceleration,
                            const_cast<NavAgent*>(&agent));
}

}  // namespace

// Puts the agent into the crowd at the nearest mesh point. The crowd must exist and the agent must
// not be in it yet, or its old slot would be lost.
bool Navigation::place(NavAgent& agent, bool log_failure) {
  SceneObject& object = agent.object();
  const glm::vec3 position = object.position();
  glm::vec3 on_mesh(0.0f);
  const dtPolyRef ref = impl_->nearest(position, settings_.placement_extents, on_mesh);
  int index = -1;
  if (ref != 0) {
    const dtCrowdAgentParams params = agent_params(agent, agent.speed);
    index = impl_->crowd->addAgent(glm::value_ptr(on_mesh), &params);
    if (index < 0 && log_failure) log(object.name + ": no room for another navigation agent");
  } else if (log_failure) {
    log(object.name + ": not on the walkable mesh");
  }
  // Reached both off the mesh and with a full crowd. The spot is noted so that the attempt is
  // repeated only once something changes.
  if (index < 0) {
    agent.placement_failed_ = true;
    agent.failed_at_ = position;
    return false;
  }
  agent.crowd_index_ = index;
  agent.placement_failed_ = false;
  // How far the object's origin stands above the mesh: an object at y 1.5 over ground at 0.5 keeps
  // an offset of 1.0, which write_back() adds again.
  agent.height_offset_ = position.y - on_mesh.y;
  agent.remaining_stamp_ = 0;
  // Forced, since the remembered values may match from an earlier stay in the crowd.
  update_params(agent, true);
  if (!agent.enabled_) {
    // An obstacle stays exactly where its object stands.
    hold_still(agent);
    agent.written_position_ = position;
    return true;
  }
  object.set_position(on_mesh + glm::vec3(0.0f, agent.height_offset_, 0.0f));
  // Read back instead of reusing the computed value: going through a parent's transform can round
  // it, and sync_agent() compares against what the object reports.
  agent.written_position_ = object.position();
  if (agent.has_destination_) request_target(agent);
  return true;
}

void Navigation::request_target(NavAgent& agent) {
  glm::vec3 on_mesh(0.0f);
  const dtPolyRef ref =
      impl_->nearest_wide(agent.destination_, settings_.destination_extents, on_mesh);
  // The mesh may have changed since the destination was given; if the point no longer lies near
  // it, the walk is dropped without a message.
  if (ref == 0) {
    agent.has_destination_ = false;
    return;
  }
  agent.destination_ = on_mesh;
  impl_->crowd->requestMoveTarget(agent.crowd_index_, ref, glm::value_ptr(on_mesh));
}

bool Navigation::agent_set_destination(NavAgent& agent, glm::vec3 point) {
  const std::string& name = agent.object().name;
  if (!agent.enabled_) {
    log(name + ": destination given to a switched-off agent");
    return false;
  }
  if (!place_if_needed(agent)) return false;
  glm::vec3 on_mesh(0.0f);
  const dtPolyRef ref =
      impl_->destination(agent, point, settings_.destination_extents, mesh_builds_, on_mesh);
  // A bad destination also ends the walk in progress, so the agent stops instead of carrying on to
  // the old point.
  if (ref == 0) {
    log(name + ": destination not on the walkable mesh");
    agent.has_destination_ = false;
    impl_->crowd->resetMoveTarget(agent.crowd_index_);
    return false;
  }
  dtCrowdAgent* crowd_agent = impl_->crowd->getEditableAgent(agent.crowd_index_);
  if (agent_has_path(agent) && crowd_agent != nullptr) {
    // Three cases by distance from the current destination: 0.0005 changes nothing, 0.5 tries to
    // slide the path's end, 3.0 plans a new path.
    const float moved = glm::distance(on_mesh, agent.destination_);
    // The same path: the length measured this frame still holds.
    if (moved <= same_destination) return true;
    agent.remaining_stamp_ = 0;
    if (moved < follow_range) {
      const unsigned char state = crowd_agent->targetState;
      if (state == DT_CROWDAGENT_TARGET_VALID && crowd_agent->corridor.getPathCount() > 0 &&
          crowd_agent->corridor.moveTargetPosition(glm::value_ptr(on_mesh), impl_->query.get(),
                                                   &impl_->filter)) {
        const glm::vec3 reached = vec(crowd_agent->corridor.getTarget());
        // Sliding stops at the mesh's borders, so the end may come to rest short of the point, for
        // instance behind a wall. Then the code falls through to a full request.
        if (horizontal_distance(reached, on_mesh) < 0.01f) {
          // The crowd's own target must match the corridor's new end, or it would see the path
          // ending in another polygon than the one requested and plan again.
          crowd_agent->targetRef = crowd_agent->corridor.getLastPoly();
          dtVcopy(crowd_agent->targetPos, crowd_agent->corridor.getTarget());
          agent.destination_ = reached;
          return true;
        }
      } else if (state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                 state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
        // A long path is being planned: asking again would start it over.
        return true;
      }
    }
  }
  agent.remaining_stamp_ = 0;
  agent.has_destination_ = true;
  agent.destination_ = on_mesh;
  impl_->crowd->requestMoveTarget(agent.crowd_index_, ref, glm::value_ptr(on_mesh));
  return true;
}

// A request still waiting to be planned counts as a path, so this is true right after a
// destination is accepted.
bool Navigation::agent_has_path(const NavAgent& agent) const {
  if (!impl_->crowd || agent.crowd_index_ < 0 || !agent.has_destination_) return false;
  const dtCrowdAgent* a = impl_->crowd->getAgent(agent.crowd_index_);
  if (a == nullptr || !a->active || a->state == DT_CROWDAGENT_STATE_INVALID) return false;
  if (!agent.object().active_in_hierarchy()) return false;
  return a->targetState != DT_CROWDAGENT_TARGET_NONE &&
         a->targetState != DT_CROWDAGENT_TARGET_FAILED &&
         a->targetState != DT_CROWDAGENT_TARGET_VELOCITY;
}

float Navigation::compute_remaining(const NavAgent& agent) const {
  if (!agent_has_path(agent)) return std::numeric_limits<float>::infinity();
  // The length is worked out at most once per stamp, however many callers ask; changes of target
  // or placement reset the agent's stamp.
  if (agent.remaining_stamp_ == stamp_) return agent.remaining_;
  const dtCrowdAgent* a = impl_->crowd->getAgent(agent.crowd_index_);
  float length = 0.0f;
  if (a->targetState == DT_CROWDAGENT_TARGET_VALID) {
    length = impl_->walk_length(a->npos, a->corridor.getTarget(), a->corridor.getPath(),
                                a->corridor.getPathCount());
  } else {
    // The crowd has not planned this request yet: plan it here so that the
    // answer is never the length of a stale or partial path.
    dtPolyRef path[max_path_polys];
    int count = 0;
    const dtStatus status =
        impl_->query->findPath(a->corridor.getFirstPoly(), a->targetRef, a->npos, a->targetPos,
                               &impl_->filter, path, &count, max_path_polys);
    if (dtStatusFailed(status) || count == 0) {
      length = glm::distance(vec(a->npos), vec(a->targetPos));
    } else {
      float end[3];
      dtVcopy(end, a->targetPos);
      // A partial path stops in another polygon, so the walk is measured to that polygon's point
      // closest to the target.
      if (path[count - 1] != a->targetRef) {
        impl_->query->closestPointOnPoly(path[count - 1], a->targetPos, end, nullptr);
      }
      length = impl_->walk_length(a->npos, end, path, count);
    }
  }
  agent.remaining_ = length;
  agent.remaining_stamp_ = stamp_;
  return length;
}

// Gives the same yes or no as comparing compute_remaining(), but answers cheaply for agents that
// are far away, as no walk is shorter than the straight line.
bool Navigation::remaining_below(const NavAgent& agent, float limit) const {
  if (!agent_has_path(agent)) return false;
  if (agent.remaining_stamp_ != stamp_) {
    const dtCrowdAgent* a = impl_->crowd->getAgent(agent.crowd_index_);
    if (a->targetState == DT_CROWDAGENT_TARGET_VALID) {
      // The walk runs from the agent to the corridor's end, both on their
      // polygons (moved onto them, if at all, by far less than the margin).
      const float straight = glm::distance(vec(a->npos), vec(a->corridor.getTarget()));
      // With a limit of 2 and a straight distance of 10 the margin is 0.26; 10 exceeds 2.26, so
      // the answer is no without tracing corners. Nearer cases are measured exactly.
      const float margin = 0.25f + 1e-3f * straight;
      if (straight > limit + margin) return false;
    }
  }
  return compute_remaining(agent) < limit;
}

glm::vec3 Navigation::agent_velocity(const NavAgent& agent) const {
  if (!impl_->crowd || agent.crowd_index_ < 0) return glm::vec3(0.0f);
  const dtCrowdAgent* a = impl_->crowd->getAgent(agent.crowd_index_);
  return a != nullptr ? vec(a->vel) : glm::vec3(0.0f);
}

void Navigation::update_params(NavAgent& agent, bool force) {
  float max_speed = agent.speed;
  if (agent.stopping_distance > 0.0f && agent_has_path(agent)) {
    // Brakes so as to come to rest at the stopping distance.
    const float left = compute_remaining(agent) - agent.stopping_distance;
    // From v² = 2·a·d, the highest speed that can still be braked away in the distance left. At
    // acceleration 8, 1 unit left allows a speed of 4 and 0.25 allows 2; at or inside the stopping
    // distance it is 0.
    max_speed = std::min(
        max_speed, std::sqrt(2.0f * std::max(agent.acceleration, 0.0f) * std::max(left, 0.0f)));
  }
  const float key[4] = {max_speed, agent.radius, agent.height, agent.acceleration};
  // Exact comparison is enough here: it merely spares the crowd an update with unchanged values.
  if (!force && std::equal(std::begin(key), std::end(key), std::begin(agent.params_key_))) return;
  std::copy(std::begin(key), std::end(key), std::begin(agent.params_key_));
  const dtCrowdAgentParams params = agent_params(agent, max_speed);
  impl_->crowd->updateAgentParameters(agent.crowd_index_, &params);
}

void Navigation::sync_agent(NavAgent& agent) {
  SceneObject& object = agent.object();
  const bool shown = object.active_in_hierarchy() && !object.destroy_pending();
  // A switched-off agent stays in the crowd only as an obstacle.
  if (!shown || !(agent.enabled_ || agent.obstacle)) {
    if (agent.crowd_index_ >= 0) {
      // A hidden unit, or one no longer in anybody's way, leaves the crowd
      // and forgets its path.
      take_off(agent);
      agent.has_destination_ = false;
    }
    return;
  }
  // Only a walker's failure to stand on the mesh is worth a line.
  if (agent.crowd_index_ < 0) {
    if (agent.placement_failed_ && object.position() == agent.failed_at_) return;
    place(agent, agent.enabled_ && !agent.placement_failed_);
    return;
  }
  // Taken off and placed afresh, the agent gets a new height offset, and place() asks for the path
  // again from the new spot if there is a destination.
  if (glm::distance(object.position(), agent.written_position_) > moved_by_others) {
    take_off(agent);
    place(agent, agent.enabled_);
    return;
  }
  update_params(agent, false);
}

void Navigation::write_back(NavAgent& agent, float dt) {
  const dtCrowdAgent* a = impl_->crowd->getAgent(agent.crowd_index_);
  SceneObject& object = agent.object();
  const glm::vec3 place = vec(a->npos) + glm::vec3(0.0f, agent.height_offset_, 0.0f);
  if (const SceneObject* parent = object.parent()) {
    // What set_position works out, with the parent's inverse kept while its
    // matrix stays the same to the bit.
    const glm::mat4 matrix = parent->local_to_world();
    // The inverse is costly and parents often stand still, so it is worked out again only when the
    // matrix differs.
    if (!agent.parent_known_ || std::memcmp(&matrix, &agent.parent_matrix_, sizeof matrix) != 0) {
      agent.parent_matrix_ = matrix;
      agent.parent_inverse_ = glm::inverse(matrix);
      agent.parent_known_ = true;
    }
    object.set_local_position(glm::vec3(agent.parent_inverse_ * glm::vec4(place, 1.0f)));
  } else {
    object.set_position(place);
  }
  if (agent.update_rotation) {
    const glm::vec2 walk(a->vel[0], a->vel[2]);
    if (glm::length(walk) > turning_speed) {
      // Yaw is measured from +z towards +x: walking along +z gives 0, along +x gives 90 degrees.
      const float wanted = std::atan2(walk.x, walk.y);
      const glm::vec3 facing = object.forward();
      float yaw = wanted;
      // An object facing straight up or down has no heading to turn from, so it takes the wanted
      // yaw at once.
      if (glm::length(glm::vec2(facing.x, facing.z)) > 1e-4f) {
        const float current = std::atan2(facing.x, facing.z);
        // Brought into half a turn either way so the unit takes the shorter side: from 170 to -170
        // degrees the difference of -340 becomes 20.
        float turn = wanted - current;
        while (turn > glm::pi<float>()) turn -= glm::two_pi<float>();
        while (turn < -glm::pi<float>()) turn += glm::two_pi<float>();
        // Largest turn this frame: 120 degrees a second over 0.05 seconds allows 6 degrees.
        const float step = glm::radians(std::max(agent.angular_speed, 0.0f)) * dt;
        yaw = current + std::clamp(turn, -step, step);
      }
      // The rotation is about the vertical alone, so any tilt the object had is dropped.
      object.set_rotation(glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)));
    }
  }
  // Recorded last, so that the next sync_agent() does not take the crowd's own movement for
  // someone else's.
  agent.written_position_ = object.position();
}

void Navigation::set_crowd_timing(bool on) {
  crowd_timing_ = on;
  // Switching either way starts the total from zero.
  crowd_seconds_ = 0.0;
}

void Navigation::on_advance(float dt) {
  ensure_mesh();
  if (!impl_->crowd) {
    for (const NavAgent* agent : agents_) {
      // Logged only if some visible agent actually wants to walk; obstacles and hidden units do
      // not miss the mesh.
      if (agent->enabled_ && agent->object().active_in_hierarchy()) {
        log_no_mesh();
        break;
      }
    }
    return;
  }
  // Comes before the step so that the crowd moves agents from where their objects now stand and
  // with their current settings.
  for (NavAgent* agent : agents_) sync_agent(*agent);
  if (dt > 0.0f) {
    if (crowd_timing_) {
      const auto began = std::chrono::steady_clock::now();
      impl_->crowd->update(dt, nullptr);
      crowd_seconds_ +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    } else {
      impl_->crowd->update(dt, nullptr);
    }
  }
  // Agents have moved, so distances measured before the step are out of date.
  ++stamp_;
  for (NavAgent* agent : agents_) {
    // Agents held still are skipped: an obstacle's object stays exactly where it was put, not at
    // the mesh point beneath it.
    if (agent->crowd_index_ >= 0 && agent->enabled_) write_back(*agent, dt);
  }
}

}  // namespace engine
