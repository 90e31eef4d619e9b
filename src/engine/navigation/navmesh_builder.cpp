/*
 * Turns ground triangles and holes into a Detour mesh of one tile, and sets how a crowd walks on
 * it. build_navmesh() runs the stages in a fixed order: faces turned up, grid sizes, voxel cells,
 * polygons, tile. The first stage to fail leaves its reason in `error` and ends the build with
 * null, while unique pointers free what Recast had allocated so far. The flag that polygons() puts
 * on walkable ground is the one configure_crowd() lets agents walk on, so the two must change
 * together.
 */
#include "engine/navigation/navmesh_builder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

namespace engine {

namespace {

// Keeps Recast's own complaints so that a failed build says why.
class BuildContext : public rcContext {
 public:
  // Passing true switches Recast's log on; with it off doLog() would not be called and last_error
  // would stay empty.
  BuildContext() : rcContext(true) {}
  std::string last_error;

 protected:
  // Warnings and progress are dropped, and a later error replaces an earlier one.
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    if (category == RC_LOG_ERROR) last_error.assign(message, static_cast<std::size_t>(length));
  }
};

// The free function is part of the type, so each alias below is tied to the one Recast function
// that matches its object.
template <class T, void (*Free)(T*)>
struct RecastFree {
  void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastFree<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield,
                    RecastFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastFree<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastFree<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, RecastFree<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Gives "regions (Recast's words)", or just "regions" where Recast logged no error.
std::string failure(const char* step, const BuildContext& ctx) {
  std::string text = step;
  if (!ctx.last_error.empty()) text += " (" + ctx.last_error + ")";
  return text;
}

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Defined here, where dtNavMesh is complete, so that users of the handle need no Detour header.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

// Sizes and pace are raised to a floor, so a zero or negative radius still yields ranges above
// zero.
dtCrowdAgentParams crowd_agent_params(float radius, float height, float speed, float acceleration,
                                      void* user) {
  dtCrowdAgentParams p{};
  p.radius = std::max(radius, 0.01f);
  p.height = std::max(height, 0.01f);
  p.maxAcceleration = std::max(acceleration, 0.0f);
  p.maxSpeed = std::max(speed, 0.0f);
  // Ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and 15 units
  // ahead for shortcuts.
  p.collisionQueryRange = p.radius * 12.0f;
  p.pathOptimizationRange = p.radius * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  // Slot 0 in both cases: the avoidance settings and the filter that configure_crowd() changes.
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = user;
  return p;
}

// Call it after the crowd's own init(), which fills these slots with defaults. The settings are
// copied, changed and put back, so fields not named here keep their values.
void configure_crowd(dtCrowd& crowd) {
  // Medium-quality sampled avoidance: good enough for units in a melee
  // crowd, cheap enough for hundreds of them.
  dtObstacleAvoidanceParams avoidance = *crowd.getObstacleAvoidanceParams(0);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 2;
  crowd.setObstacleAvoidanceParams(0, &avoidance);
  crowd.getEditableFilter(0)->setIncludeFlags(walkable_polygon_flag);
  crowd.getEditableFilter(0)->setExcludeFlags(0);
}

namespace {

// The ground's triangles as Recast takes them, every face turned to face up:
// ground is walked on from above whichever way its triangles were wound.
struct Triangles {
  // Three floats to a vertex and three indices to a triangle, which is what the two counts below
  // divide by.
  std::vector<float> verts;
  std::vector<int> tris;
  [[nodiscard]] int vertex_count() const { return static_cast<int>(verts.size() / 3); }
  [[nodiscard]] int count() const { return static_cast<int>(tris.size() / 3); }
};

// Each face gets three vertices of its own, shared with no neighbour, so a dropped face leaves no
// gap in the numbering. Points left over after the last whole triangle are ignored: 7 points make
// 2 faces.
Triangles upward_triangles(const WalkableGround& ground) {
  Triangles out;
  const std::size_t face_count = ground.triangles.size() / 3;
  out.verts.reserve(face_count * 9);
  out.tris.reserve(face_count * 3);
  for (std::size_t f = 0; f < face_count; ++f) {
    glm::vec3 a = ground.triangles[f * 3];
    glm::vec3 b = ground.triangles[f * 3 + 1];
    glm::vec3 c = ground.triangles[f * 3 + 2];
    // One NaN or infinite corner would spoil the bounds of the whole grid, so its face is left
    // out.
    if (!finite(a) || !finite(b) || !finite(c)) continue;
    // Recast judges the slope by the normal's upward part, so a face wound downwards would count
    // as unwalkable. With a at the origin, b = (1,0,0) and c = (0,0,1) the cross product has y =
    // -1; swapping b and c makes it +1.
    if (glm::cross(b - a, c - a).y < 0.0f) std::swap(b, c);
    const int base = out.vertex_count();
    for (const glm::vec3& v : {a, b, c}) {
      out.verts.push_back(v.x);
      out.verts.push_back(v.y);
      out.verts.push_back(v.z);
    }
    out.tris.push_back(base);
    out.tris.push_back(base + 1);
    out.tris.push_back(base + 2);
  }
  return out;
}

// The voxel grid over the ground; an error text when it cannot be one tile.
std::string grid_config(const NavMeshSettings& s, const Triangles& ground, rcConfig& cfg) {
  cfg = rcConfig{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Height and radius round up and climb rounds down, so that the grid does not grant an agent
  // more than it has. With cells 0.2 high, a height of 1.7 becomes 9 cells and a climb of 0.5
  // becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
  // Twelve world units counted in cells: 48 at a cell size of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Both areas are counted in cells: an isolated region under 64 is dropped, and one under 400 is
  // joined to a neighbour where possible.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  // Unlike the fields above, the two detail values are in world units.
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(ground.verts.data(), ground.vertex_count(), cfg.bmin, cfg.bmax);
  // Flat ground alone would give a box without height; the room added on top also holds an agent
  // standing on the highest point.
  cfg.bmin[1] -= cfg.ch;
  cfg.bmax[1] += s.agent_height;
  // Sides are rounded to the nearest whole cell, so ground narrower than half a cell gets 0 and is
  // refused below.
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  if (cfg.width <= 0 || cfg.height <= 0) return "ground has no area";
  // A single tile holds at most 65535 vertices; and a grid of a million cells
  // still builds within a second, while one of ten million takes a minute.
  if (static_cast<long long>(cfg.width) * cfg.height > 1000LL * 1000LL) {
    // The product is taken in long long because two int sides could overflow it. A grid of exactly
    // 1000 by 1000 still passes.
    return "ground too large for the cell size";
  }
  return {};
}

// The cells an agent can stand on, with the holes cut out and the agents'
// radius kept from every edge.
CompactHeightfield walkable_field(const WalkableGround& ground, const Triangles& tris,
                                  const NavMeshSettings& s, const rcConfig& cfg, BuildContext& ctx,
                                  std::string& error) {
  Heightfield solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    error = failure("heightfield", ctx);
    return nullptr;
  }
  const int nv = tris.vertex_count();
  const int nt = tris.count();
  // Starts as unwalkable everywhere; the marking below changes just the faces within the slope
  // limit. Steeper ones are still rasterised and so stand in the way as obstacles.
  std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, tris.verts.data(), nv, tris.tris.data(), nt,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, tris.verts.data(), nv, tris.tris.data(), areas.data(), nt, *solid,
                            cfg.walkableClimb)) {
    error = failure("rasterising", ctx);
    return nullptr;
  }
  // This pass goes first: it makes low kerbs walkable again, and would otherwise undo what the
  // ledge pass takes away.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  CompactHeightfield chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    error = failure("compact heightfield", ctx);
    return nullptr;
  }
  // The compact field holds all that later steps read, so the solid one is freed before they
  // allocate more.
  solid.reset();

  // Holes are cut before erosion so that agents keep their radius from them
  // as they do from the ground's edges.
  for (const auto& hole : ground.holes) {
    if (hole.size() < 3) continue;
    std::vector<float> outline;
    // The cut reaches one agent height below the lowest point and above the highest, so an outline
    // drawn slightly off the ground still meets it. Points from 0 to 1 with an agent of 2 cut from
    // -2 to 3.
    float low = hole.front().y;
    float high = hole.front().y;
    for (const glm::vec3& v : hole) {
      outline.push_back(v.x);
      outline.push_back(v.y);
      outline.push_back(v.z);
      low = std::min(low, v.y);
      high = std::max(high, v.y);
    }
    rcMarkConvexPolyArea(&ctx, outline.data(), static_cast<int>(hole.size()), low - s.agent_height,
                         high + s.agent_height, RC_NULL_AREA, *chf);
  }

  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = failure("erosion", ctx);
    return nullptr;
  }
  return chf;
}

// The walkable cells as polygons and their detail heights.
bool polygons(rcCompactHeightfield& chf, const rcConfig& cfg, BuildContext& ctx, PolyMesh& pmesh,
              PolyMeshDetail& dmesh, std::string& error) {
  // Regions grow from the distance field, so it must be built first. The border is 0 because a
  // single tile has no neighbours to overlap.
  if (!rcBuildDistanceField(&ctx, chf) ||
      !rcBuildRegions(&ctx, chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = failure("regions", ctx);
    return false;
  }
  ContourSet cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = failure("contours", ctx);
    return false;
  }
  pmesh.reset(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = failure("polygons", ctx);
    return false;
  }
  dmesh.reset(rcAllocPolyMeshDetail());
  // Still needs the compact field, from which it samples the real heights that the flat polygons
  // have lost.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    error = failure("detail mesh", ctx);
    return false;
  }
  // Caught here because dtCreateNavMeshData() would refuse an empty mesh without saying why.
  if (pmesh->npolys == 0) {
    error = "no walkable area left";
    return false;
  }
  // Vertex indices have 16 bits and 0xffff means "no vertex", so Detour refuses this many.
  if (pmesh->nverts >= 0xffff) {
    error = "too many vertices for one tile";
    return false;
  }
  // Recast leaves the flags at 0, and a Detour filter passes a polygon only if it carries an
  // included flag; without this loop no path could be found.
  for (int i = 0; i < pmesh->npolys; ++i) {
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? walkable_polygon_flag : 0;
  }
  return true;
}

// Detour's navigation mesh of one tile from the polygons.
NavMeshHandle tile_mesh(const rcPolyMesh& pmesh, const rcPolyMeshDetail& dmesh,
                        const NavMeshSettings& s, const rcConfig& cfg, std::string& error) {
  // Fields not set below stay zero, among them the off-mesh connections and the tile's place in
  // the grid.
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // Detour takes these three in world units, not in the cell counts kept in `cfg`.
  params.walkableHeight = s.agent_height;
  params.walkableRadius = s.agent_radius;
  params.walkableClimb = s.agent_max_climb;
  // The vertices are whole cells counted from this corner, which Detour turns back into world
  // positions with cs and ch.
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int data_size = 0;
  if (!dtCreateNavMeshData(&params, &data, &data_size)) {
    error = "navmesh data";
    return nullptr;
  }
  NavMeshHandle mesh(dtAllocNavMesh());
  if (!mesh) {
    // Until init succeeds nothing else owns the data, so each early return has to free it.
    dtFree(data);
    error = "out of memory";
    return nullptr;
  }
  // With DT_TILE_FREE_DATA the mesh owns the data once init succeeds.
  if (dtStatusFailed(mesh->init(data, data_size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    error = "navmesh init";
    return nullptr;
  }
  return mesh;
}

}  // namespace

NavMeshHandle build_navmesh(const WalkableGround& ground, const NavMeshSettings& settings,
                            std::string& error) {
  error.clear();
  const NavMeshSettings& s = settings;
  // Written as !(x > 0) so that NaN is refused too, which x <= 0 would let through. A radius or
  // climb of 0 is allowed.
  if (!(s.cell_size > 0.0f) || !(s.cell_height > 0.0f) || !(s.agent_height > 0.0f) ||
      s.agent_radius < 0.0f || s.agent_max_climb < 0.0f) {
    error = "bad cell or agent sizes";
    return nullptr;
  }
  const Triangles tris = upward_triangles(ground);
  if (tris.count() == 0) {
    error = "no ground to build from";
    return nullptr;
  }
  rcConfig cfg;
  if (error = grid_config(s, tris, cfg); !error.empty()) return nullptr;
  BuildContext ctx;
  CompactHeightfield chf = walkable_field(ground, tris, s, cfg, ctx, error);
  if (!chf) return nullptr;
  PolyMesh pmesh;
  PolyMeshDetail dmesh;
  if (!polygons(*chf, cfg, ctx, pmesh, dmesh, error)) return nullptr;
  // Detour's data is a copy, so the Recast meshes may be freed when this returns.
  return tile_mesh(*pmesh, *dmesh, s, cfg, error);
}

}  // namespace engine
