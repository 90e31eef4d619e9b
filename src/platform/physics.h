#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

using LayerMask = std::uint32_t;
constexpr LayerMask layer_bit(int layer) { return LayerMask{1} << layer; }

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

struct RayHit {
  SceneObject* object = nullptr;
  glm::vec3 point{0.0f};
  float distance = 0.0f;
};

class Physics;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;
  void awake() override;
  // Distance along the ray to this collider, if the ray hits it.
  [[nodiscard]] virtual std::optional<float> intersect(const Ray& ray) const = 0;
  bool enabled = true;

 private:
  Physics* object_registered_ = nullptr;
};

// An oriented box in the object's space (scaled and rotated with it).
class BoxCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  [[nodiscard]] std::optional<float> intersect(const Ray& ray) const override;
};

// An unbounded plane through the object's position, facing its up axis.
class PlaneCollider : public Collider {
 public:
  [[nodiscard]] std::optional<float> intersect(const Ray& ray) const override;
};

// Ray casts of unlimited length against the colliders of active objects
// whose layer is in the mask; the nearest hit wins.
class Physics : public Service {
 public:
  explicit Physics(World& world) : Service(world) {}
  [[nodiscard]] std::optional<RayHit> raycast(const Ray& ray, LayerMask mask) const;

 private:
  friend class Collider;
  std::vector<Collider*> colliders_;
};

}  // namespace engine
