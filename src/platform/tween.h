#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"
#include "platform/service.h"

namespace engine {

// Timed turns of scene objects, advanced at frame step 6 after animation.
class Tweens : public Service {
 public:
  explicit Tweens(World& world) : Service(world) {}

  // Turns the object's world rotation about the vertical axis only, from its
  // current heading to the heading whose forward (+z) faces the point, the
  // shortest way round, evenly over `duration` seconds. Tilt and roll are kept.
  // A newer turn of the same object replaces the older one; a turn of an
  // object that is destroyed vanishes. A point straight above or below the
  // object keeps its heading.
  void look_at_y(SceneObject& object, glm::vec3 point, float duration);

  [[nodiscard]] bool is_turning(const SceneObject& object) const;
  [[nodiscard]] std::size_t active_count() const { return turns_.size(); }

  void on_advance(float dt) override;
  [[nodiscard]] int advance_order() const override { return 20; }

 private:
  struct Turn {
    Ref<SceneObject> object;
    std::uint64_t id = 0;  // the object's
    float from_degrees = 0.0f;
    float delta_degrees = 0.0f;  // signed, within (-180, 180]
    float duration = 0.0f;
    float elapsed = 0.0f;
    // The object's rotation when the turn began, whose heading is from_degrees:
    // while the rotation is still the same, its heading need not be worked out again.
    glm::quat begun_at{1.0f, 0.0f, 0.0f, 0.0f};
    bool begun_at_known = false;
  };
  void reindex();
  std::vector<Turn> turns_;                                   // in the order they began
  std::unordered_map<std::uint64_t, std::size_t> by_object_;  // object id to turn
};

// Heading of an object in degrees: 0 faces +z, 90 faces +x.
[[nodiscard]] float heading_degrees(const SceneObject& object);

}  // namespace engine
