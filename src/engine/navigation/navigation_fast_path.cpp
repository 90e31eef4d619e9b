#include "engine/navigation/navigation_fast_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <DetourCommon.h>
#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {

// A destination is first looked for this close (half width) around the point:
// a chased unit stands on the mesh, so the wide search is rarely needed.
constexpr float near_search = 0.25f;

glm::vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

float horizontal_distance(glm::vec3 a, glm::vec3 b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

void Navigation::FastPath::install(const dtNavMesh& mesh, const dtNavMeshQuery& query,
                                   const dtQueryFilter& filter) {
  clear();
  mesh_ = &mesh;
  query_ = &query;
  filter_ = &filter;
  const dtMeshTile* tile = mesh.getTile(0);
  if (tile == nullptr || tile->header == nullptr) return;
  constexpr float not_flat = std::numeric_limits<float>::quiet_NaN();
  flat_heights_.assign(static_cast<std::size_t>(tile->header->polyCount), not_flat);
  for (int i = 0; i < tile->header->polyCount; ++i) {
    const dtPoly& poly = tile->polys[i];
    if (poly.getType() != DT_POLYTYPE_GROUND || poly.vertCount == 0) continue;
    const float height = tile->verts[poly.verts[0] * 3 + 1];
    if (!std::isfinite(height) || (height == 0.0f && std::signbit(height))) continue;
    const auto same = [height](float y) { return std::memcmp(&y, &height, sizeof y) == 0; };
    bool flat = true;
    for (int v = 0; v < poly.vertCount && flat; ++v) {
      flat = same(tile->verts[poly.verts[v] * 3 + 1]);
    }
    const dtPolyDetail& detail = tile->detailMeshes[i];
    for (unsigned int v = 0; v < detail.vertCount && flat; ++v) {
      flat = same(tile->detailVerts[(detail.vertBase + v) * 3 + 1]);
    }
    if (flat) flat_heights_[static_cast<std::size_t>(i)] = height;
  }
}

void Navigation::FastPath::clear() {
  mesh_ = nullptr;
  query_ = nullptr;
  filter_ = nullptr;
  flat_heights_.clear();
}

// The point of a polygon under (or over) a point, as closestPointOnPoly()
// gives it for a point over the polygon; false when the point is not over it.
// For a flat polygon the point is taken to be over it, which only
// clear_of_edges() proves.
inline bool Navigation::FastPath::under_point(dtPolyRef ref, glm::vec3 point, float* found) const {
  if (const float height = flat_height(ref); !std::isnan(height)) {
    found[0] = point.x;
    found[1] = height;
    found[2] = point.z;
    return true;
  }
  bool over = false;
  return dtStatusSucceed(query_->closestPointOnPoly(ref, glm::value_ptr(point), found, &over)) &&
         over;
}

// The height of a ground polygon whose corners and detail points all stand
// at one height, bit for bit; NaN for any other.
inline float Navigation::FastPath::flat_height(dtPolyRef ref) const {
  const unsigned int tile = mesh_->decodePolyIdTile(ref);
  const unsigned int index = mesh_->decodePolyIdPoly(ref);
  if (tile != 0 || index >= flat_heights_.size()) return std::numeric_limits<float>::quiet_NaN();
  return flat_heights_[index];
}

// How far (squared, across) a point inside a polygon's outline is from its
// nearest edge; 0 outside it or on or near an edge.
inline float Navigation::FastPath::room_inside(dtPolyRef ref, glm::vec3 point) const {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  if (poly->getType() != DT_POLYTYPE_GROUND) return 0.0f;
  float verts[DT_VERTS_PER_POLYGON * 3];
  float edge_distance[DT_VERTS_PER_POLYGON];
  float edge_t[DT_VERTS_PER_POLYGON];
  const int count = poly->vertCount;
  for (int i = 0; i < count; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
  if (!dtDistancePtPolyEdgesSqr(glm::value_ptr(point), verts, count, edge_distance, edge_t)) {
    return 0.0f;
  }
  constexpr float margin = 1e-3f;
  const float nearest_edge = *std::min_element(edge_distance, edge_distance + count);
  return nearest_edge > margin * margin ? nearest_edge : 0.0f;
}

// Whether a point over a polygon is further than sqrt(scored) across from
// all its edges. A room measured in the same polygon around a point near
// this one answers first: the disc clear of the edges there, shrunk by the
// way the point moved (and a little more than the rounding of either
// measure), is still clear of them. Otherwise the room is measured here.
inline bool Navigation::FastPath::clear_of_edges(dtPolyRef ref, glm::vec3 point, float scored,
                                                 NavAgent::MeasuredRoom* known) const {
  constexpr float slack = 2e-3f;
  if (known != nullptr && known->polygon == ref && known->across > 0.0f) {
    const float left = known->across - horizontal_distance(point, known->around) - slack;
    if (left > slack && scored < left * left) return true;
  }
  const float room = room_inside(ref, point);
  if (known != nullptr) *known = {known->mesh, ref, point, std::sqrt(room)};
  return scored < room;
}

// Detour's own score of a polygon for a nearest-polygon search.
inline float Navigation::FastPath::score(dtPolyRef ref, glm::vec3 point, const float* found,
                                         bool over) const {
  if (!over) return dtVdistSqr(glm::value_ptr(point), found);
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  const float d = std::abs(point.y - found[1]) - tile->header->walkableClimb;
  return d > 0.0f ? d * d : 0.0f;
}

dtPolyRef Navigation::FastPath::nearest(glm::vec3 point, glm::vec3 extents, glm::vec3& on_mesh,
                                        dtPolyRef hint, NavAgent::MeasuredRoom* known) const {
  if (query_ == nullptr) return 0;
  // Over the polygon walked to, clear of its edges and within the search's
  // height: it is the answer when it scores less than the room to its edges
  // squared.
  if (hint != 0) {
    float found[3];
    if (under_point(hint, point, found) && std::abs(point.y - found[1]) < extents.y &&
        clear_of_edges(hint, point, score(hint, point, found, true), known)) {
      on_mesh = vec(found);
      return hint;
    }
  }
  // A narrow column first; a polygon found there that scores more than the
  // column proves (a point held above the ground, a unit's raised model)
  // is proved in a second column just wider than its score.
  float half = near_search;
  for (int pass = 0; pass < 2 && half < extents.x && half < extents.z; ++pass) {
    const glm::vec3 column(half, extents.y, half);
    dtPolyRef ref = 0;
    float found[3] = {point.x, point.y, point.z};
    bool over = false;
    if (dtStatusFailed(query_->findNearestPoly(glm::value_ptr(point), glm::value_ptr(column),
                                               filter_, &ref, found, &over)) ||
        ref == 0) {
      break;
    }
    const float scored = score(ref, point, found, over);
    if (scored < half * half) {
      on_mesh = vec(found);
      return ref;
    }
    half = std::sqrt(scored) * 1.001f + 1e-3f;
  }
  return 0;
}

}  // namespace engine
