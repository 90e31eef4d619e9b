#pragma once

// A chaser aims again at its target every frame, and the target has mostly
// moved a few centimetres inside the polygon it stood in. Finding that place
// with Detour's wide nearest-polygon search scores every polygon within the
// search box; the fast path finds the same polygon and the same point, bit
// for bit, with far less work, or says it cannot prove them (0) and the wide
// search is asked as before. Switched off (the setting nav.fast_path), every
// destination is asked of Detour.
//
// It relies on these internals of Detour (the library's own code, not its
// documented interface), on a single-tile mesh of one layer as built by
// build_navmesh(), whose tile's polygons, vertices and detail meshes it reads
// directly (polygon references decoded, unchecked):
// - findNearestPoly() scores a polygon by the squared distance to its closest
//   point, or, for a point over it, by the squared height above it less the
//   tile's walkableClimb (0 within the climb), and keeps the first smallest
//   in an order the query box does not change. Any polygon outside a column
//   of half width w round the point scores more than w squared, so a polygon
//   in the column scoring less is what the wide search finds too.
// - On a mesh of one layer no polygon comes closer across to a point over a
//   polygon than that polygon's edges: one that scores less than the room to
//   them squared is the answer. The room is measured on the tile's own
//   vertices (dtDistancePtPolyEdgesSqr); a target that moved a little since
//   keeps that room less the way it moved.
// - closestPointOnPoly() gives a point over a polygon the height of the
//   polygon's detail triangle under it: a corner's height plus weighted
//   differences between heights. Where every corner and detail point stands
//   at one height, bit for bit, the differences are zero and the answer is
//   that height again (but for -0, which is left out).
#include <cstdint>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <glm/glm.hpp>

#include "platform/navigation.h"

namespace engine {

class Navigation::FastPath {
 public:
  // Learns a freshly built mesh (its flat polygons); the mesh, query and
  // filter must outlive the next clear() or install().
  void install(const dtNavMesh& mesh, const dtNavMeshQuery& query, const dtQueryFilter& filter);
  void clear();

  // What a wide findNearestPoly() within `extents` gives, when it can be
  // proved cheaply: in the polygon walked to (`hint`, the crowd's own target
  // polygon on this mesh, so a valid one, or 0) using the room `known`
  // measured there before (kept up to date), or in a narrow column round the
  // point. 0 when it cannot: ask the wide search.
  [[nodiscard]] dtPolyRef nearest(glm::vec3 point, glm::vec3 extents, glm::vec3& on_mesh,
                                  dtPolyRef hint, NavAgent::MeasuredRoom* known) const;

 private:
  // Inline in the source: a chase runs them every frame for every chaser.
  [[nodiscard]] bool under_point(dtPolyRef ref, glm::vec3 point, float* found) const;
  [[nodiscard]] float flat_height(dtPolyRef ref) const;
  [[nodiscard]] float room_inside(dtPolyRef ref, glm::vec3 point) const;
  [[nodiscard]] bool clear_of_edges(dtPolyRef ref, glm::vec3 point, float scored,
                                    NavAgent::MeasuredRoom* known) const;
  [[nodiscard]] float score(dtPolyRef ref, glm::vec3 point, const float* found, bool over) const;

  const dtNavMesh* mesh_ = nullptr;
  const dtNavMeshQuery* query_ = nullptr;
  const dtQueryFilter* filter_ = nullptr;
  // By polygon of the mesh's tile: see flat_height().
  std::vector<float> flat_heights_;
};

}  // namespace engine
