#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

constexpr float flat_epsilon = 1e-6f;

// Into (-180, 180].
float shortest_degrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

// None for a direction straight up or down.
std::optional<float> heading_of(glm::vec3 direction) {
  if (std::abs(direction.x) < flat_epsilon && std::abs(direction.z) < flat_epsilon) return {};
  return glm::degrees(std::atan2(direction.x, direction.z));
}

// Turns the object, now at heading `current`, about the world's vertical axis
// so that its heading becomes `degrees`; a rotation about y keeps its tilt and
// roll as they are.
void set_heading(SceneObject& object, float current, float degrees) {
  const float change = shortest_degrees(degrees - current);
  if (change == 0.0f) return;
  const glm::quat yaw = glm::angleAxis(glm::radians(change), glm::vec3(0.0f, 1.0f, 0.0f));
  object.set_rotation(yaw * object.rotation());
}

}  // namespace

float heading_degrees(const SceneObject& object) {
  const glm::quat rotation = object.rotation();
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  if (auto heading = heading_of(forward)) return *heading;
  // Facing straight down (or up), the up axis points along the heading (or against it).
  const glm::vec3 up = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
  return heading_of(forward.y < 0.0f ? up : -up).value_or(0.0f);
}

void Tweens::look_at_y(SceneObject& object, glm::vec3 point, float duration) {
  const glm::vec3 to_point = point - object.position();
  const glm::quat rotation = object.rotation();
  const float from = heading_degrees(object);
  const float target = heading_of(to_point).value_or(from);
  Turn turn{Ref<SceneObject>(&object),
            object.id(),
            from,
            shortest_degrees(target - from),
            std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f,
            0.0f,
            rotation,
            true};
  const auto [at, added] = by_object_.try_emplace(object.id(), turns_.size());
  if (added) {
    turns_.push_back(turn);
  } else {
    turns_[at->second] = turn;
  }
}

bool Tweens::is_turning(const SceneObject& object) const {
  const auto found = by_object_.find(object.id());
  return found != by_object_.end() && turns_[found->second].object;
}

void Tweens::reindex() {
  by_object_.clear();
  for (std::size_t i = 0; i < turns_.size(); ++i) by_object_.emplace(turns_[i].id, i);
}

void Tweens::on_advance(float dt) {
  for (auto& turn : turns_) {
    SceneObject* object = turn.object.get();
    if (object == nullptr) continue;
    turn.elapsed += std::max(dt, 0.0f);
    const float k = turn.duration > 0.0f ? std::min(turn.elapsed / turn.duration, 1.0f) : 1.0f;
    // A turn begun this frame finds the rotation it began from, its heading
    // worked out already; a turn going on, or a rotation changed by something
    // else since, has its heading read again.
    const glm::quat rotation = object->rotation();
    const float current =
        turn.begun_at_known && std::memcmp(&rotation, &turn.begun_at, sizeof rotation) == 0
            ? turn.from_degrees
            : heading_degrees(*object);
    turn.begun_at_known = false;
    set_heading(*object, current, turn.from_degrees + turn.delta_degrees * k);
  }
  if (std::erase_if(turns_, [](const Turn& t) { return !t.object || t.elapsed >= t.duration; }) >
      0) {
    reindex();
  }
}

}  // namespace engine
