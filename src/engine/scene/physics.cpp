/*
 * Finds the nearest collider a ray hits. Colliders enter the physics list when awakened and take
 * themselves out when destroyed, so the list holds plain pointers. A raycast filters them by state
 * and layer, then asks each shape for its ray parameter.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/world.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  if (object_registered_ != nullptr) std::erase(object_registered_->colliders_, this);
}

void Collider::awake() {
  Physics& physics = world().physics();
  physics.colliders_.push_back(this);
  object_registered_ = &physics;
}

std::optional<float> BoxCollider::intersect(const Ray& ray) const {
  // Slab test in the box's own space.
  const glm::mat4 to_local = glm::inverse(object().local_to_world());
  const glm::vec3 origin = glm::vec3(to_local * glm::vec4(ray.origin, 1.0f));
  const glm::vec3 dir = glm::vec3(to_local * glm::vec4(ray.direction, 0.0f));
  const glm::vec3 lo = center - size * 0.5f;
  const glm::vec3 hi = center + size * 0.5f;
  // Starting at 0 discards hits behind the origin and makes a ray that begins inside the box hit
  // at 0.
  float t_min = 0.0f;
  float t_max = std::numeric_limits<float>::max();
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of faces never crosses them, so it misses unless it already lies
    // between them.
    if (std::abs(dir[axis]) < 1e-9f) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    // For faces at -1 and 1, origin -3 and direction 1, the slab is entered at 2 and left at 4.
    // The ray hits only if the spans of all three axes overlap.
    float t1 = (lo[axis] - origin[axis]) / dir[axis];
    float t2 = (hi[axis] - origin[axis]) / dir[axis];
    if (t1 > t2) std::swap(t1, t2);
    t_min = std::max(t_min, t1);
    t_max = std::min(t_max, t2);
    if (t_min > t_max) return std::nullopt;
  }
  // The local parameter is the world parameter: the direction went through
  // the same linear map, so points match at the same t.
  return t_min;
}

std::optional<float> PlaneCollider::intersect(const Ray& ray) const {
  const glm::vec3 normal = object().up();
  const float denom = glm::dot(normal, ray.direction);
  if (std::abs(denom) < 1e-9f) return std::nullopt;
  const float t = glm::dot(object().position() - ray.origin, normal) / denom;
  if (t < 0.0f) return std::nullopt;
  return t;
}

std::optional<RayHit> Physics::raycast(const Ray& ray, LayerMask mask) const {
  std::optional<RayHit> best;
  for (const Collider* c : colliders_) {
    const SceneObject& object = c->object();
    if (!c->enabled || object.destroy_pending() || !object.active_in_hierarchy()) continue;
    if ((layer_bit(object.layer) & mask) == 0) continue;
    const auto t = c->intersect(ray);
    // On equal distances the collider listed first wins. The distance is the ray parameter, so it
    // is in world units only for a direction of unit length.
    if (!t || (best && *t >= best->distance)) continue;
    best = RayHit{const_cast<SceneObject*>(&object), ray.origin + ray.direction * *t, *t};
  }
  return best;
}

}  // namespace engine
