#pragma once

#include <memory>
#include <string>

#include "platform/navigation.h"

class dtNavMesh;
class dtCrowd;
struct dtCrowdAgentParams;

namespace engine {

// The flag of every walkable polygon; queries include only these.
constexpr unsigned short walkable_polygon_flag = 1;

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const;
};
using NavMeshHandle = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Voxelises the ground with Recast and turns it into a single-tile Detour
// mesh. Null, with the reason in `error`, when no walkable mesh comes of it.
NavMeshHandle build_navmesh(const WalkableGround& ground, const NavMeshSettings& settings,
                            std::string& error);

// How every agent walks in the crowd: its size and pace, with avoidance of
// the others and path shortcuts switched on.
dtCrowdAgentParams crowd_agent_params(float radius, float height, float speed, float acceleration,
                                      void* user);
// The crowd's avoidance quality and the polygons it may walk on.
void configure_crowd(dtCrowd& crowd);

}  // namespace engine
