/*
 * Implements the scene tree and the components on it. Each object stores its local position,
 * rotation and scale, works out the world values on demand and keeps them; a change drops the kept
 * values down the tree. That walk stops at an object with nothing kept, which works only because
 * computing a value also computes it for every parent. Visibility is pushed down at once by
 * refresh_shown. Components act through their object's world and offer named operations, which
 * call runs on one component and send on a whole object.
 */
#include "platform/object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/world.h"

namespace engine {

World& Component::world() const { return object_->world(); }

void Component::pause_updates() {
  if (resting_) return;
  resting_ = true;
  world().set_resting(*this);
}

void Component::resume_updates() {
  if (!resting_) return;
  resting_ = false;
  world().set_resting(*this);
}

void Component::start_routine(Routine routine) {
  world().schedule_routine(*object_, std::move(routine));
}

// Lets one object at a time hold a role. If another live one already does, this object is handed
// to destroy and the result is false, so the caller should stop setting itself up; a holder
// already due for destruction gives way.
bool Component::claim_single(const Component* current) {
  if (current != nullptr && current != this && !current->object().destroy_pending()) {
    world().destroy(object_);
    return false;
  }
  object_->dont_destroy_on_load();
  return true;
}

void Component::invoke(const std::string& operation, float delay_seconds) {
  world().schedule_call(*object_, *this, operation, delay_seconds);
}

bool Component::call(const std::string& operation) {
  auto found = operations_.find(operation);
  if (found == operations_.end()) return false;
  // Copy: the operation may expose or replace operations while it runs.
  auto fn = found->second;
  fn();
  return true;
}

bool Component::has_operation(const std::string& operation) const {
  return operations_.contains(operation);
}

void Component::expose(std::string name, std::function<void()> operation) {
  operations_[std::move(name)] = std::move(operation);
}

SceneObject::SceneObject(World& world, std::string object_name)
    : name(std::move(object_name)), world_(world), life_(std::make_shared<Lifeline>()) {
  life_->object = this;
}

// Whoever still shares the lifeline reads null from now on.
SceneObject::~SceneObject() { life_->object = nullptr; }

// An object is shown when it and every parent are active. Children depend only on their parent's
// shown_, so the walk ends where that does not change.
void SceneObject::refresh_shown() {
  const bool shown = active_ && (parent_ == nullptr || parent_->shown_);
  if (shown == shown_) return;
  shown_ = shown;
  for (SceneObject* c : children_) c->refresh_shown();
}

void SceneObject::set_active(bool active) {
  if (active_ == active) return;
  active_ = active;
  refresh_shown();
  // An object switched on under a hidden parent is not shown yet, so it is not woken here.
  if (active && active_in_hierarchy()) world_.wake_tree(*this);
}

SceneObject* SceneObject::child(int index) const {
  if (index < 0 || index >= child_count()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

SceneObject* SceneObject::find_child(std::string_view child_name) const {
  for (auto* c : children_) {
    if (c->name == child_name) return c;
  }
  return nullptr;
}

void SceneObject::set_parent(SceneObject* new_parent, bool keep_world) {
  if (new_parent == parent_) return;
  for (SceneObject* p = new_parent; p != nullptr; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  // Read before the links change: afterwards these would describe the place under the new parent.
  // Position and rotation can be restored from them, but scale is not, so the size may change
  // under a scaled parent.
  const bool was_active = active_in_hierarchy();
  const glm::vec3 world_pos = position();
  const glm::quat world_rot = rotation();
  if (parent_ != nullptr) std::erase(parent_->children_, this);
  parent_ = new_parent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  refresh_shown();
  moved();
  rescaled();
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
  }
  // Moved out from under a hidden parent: as if shown.
  if (!was_active && active_in_hierarchy()) world_.wake_tree(*this);
}

namespace {
// Bit for bit: a write of the same value keeps what was built from it.
template <class T>
bool same_bits(const T& a, const T& b) {
  // By bits, 0 and -0 differ, which only costs a rebuild, and a NaN equals itself.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void SceneObject::set_local_position(glm::vec3 p) {
  if (same_bits(p, local_position_)) return;
  local_position_ = p;
  shifted();
}

void SceneObject::set_local_rotation(glm::quat r) {
  if (same_bits(r, local_rotation_)) return;
  local_rotation_ = r;
  moved();
}

void SceneObject::set_local_scale(glm::vec3 s) {
  if (same_bits(s, local_scale_)) return;
  local_scale_ = s;
  shifted();
  rescaled();
}

void SceneObject::moved() {
  // Either value may be kept alone, so the walk may stop only when both are gone.
  if (!matrix_kept_ && !rotation_kept_) return;
  matrix_kept_ = false;
  rotation_kept_ = false;
  for (SceneObject* c : children_) c->moved();
}

// Position and scale do not enter the world rotation, so that stays kept and only matrices are
// dropped.
void SceneObject::shifted() {
  if (!matrix_kept_) return;
  matrix_kept_ = false;
  for (SceneObject* c : children_) c->shifted();
}

void SceneObject::rescaled() {
  if (!scale_kept_) return;
  scale_kept_ = false;
  for (SceneObject* c : children_) c->rescaled();
}

std::optional<float> SceneObject::uniform_scale() const {
  if (!scale_kept_) {
    // Kept only under kept products, like the world values, so a change of
    // scale stops at the first object already dropped.
    if (parent_ != nullptr) (void)parent_->uniform_scale();
    // Multiplied from this object up, one scale after another.
    float product = 1.0f;
    // A single uneven or zero scale on the way up spoils the result, and NaN records that. A scale
    // of 2 under one of 0.5 gives 1; (1, 2, 1) anywhere gives nullopt.
    for (const SceneObject* o = this; o != nullptr; o = o->parent_) {
      const glm::vec3 s = o->local_scale_;
      if (s.x != s.y || s.y != s.z || s.x == 0.0f) {
        product = std::numeric_limits<float>::quiet_NaN();
        break;
      }
      product *= s.x;
    }
    uniform_scale_ = product;
    scale_kept_ = true;
  }
  if (std::isnan(uniform_scale_)) return std::nullopt;
  return uniform_scale_;
}

const glm::mat4& SceneObject::world_matrix() const {
  if (!matrix_kept_) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), local_position_) *
                            glm::mat4_cast(local_rotation_) *
                            glm::scale(glm::mat4(1.0f), local_scale_);
    world_matrix_ = parent_ != nullptr ? parent_->world_matrix() * local : local;
    matrix_kept_ = true;
  }
  return world_matrix_;
}

const glm::quat& SceneObject::world_rotation() const {
  if (!rotation_kept_) {
    world_rotation_ =
        parent_ != nullptr ? parent_->world_rotation() * local_rotation_ : local_rotation_;
    rotation_kept_ = true;
  }
  return world_rotation_;
}

glm::mat4 SceneObject::local_to_world() const { return world_matrix(); }

glm::vec3 SceneObject::position() const {
  if (parent_ == nullptr) return local_position_;
  return glm::vec3(parent_->world_matrix() * glm::vec4(local_position_, 1.0f));
}

void SceneObject::set_position(glm::vec3 world_position) {
  if (parent_ == nullptr) {
    set_local_position(world_position);
    return;
  }
  // From world to parent space; the parent's matrix must have an inverse, so no zero scale above.
  set_local_position(
      glm::vec3(glm::inverse(parent_->world_matrix()) * glm::vec4(world_position, 1.0f)));
}

glm::quat SceneObject::rotation() const { return world_rotation(); }

void SceneObject::set_rotation(glm::quat world_rotation) {
  set_local_rotation(parent_ != nullptr
                         ? glm::normalize(glm::inverse(parent_->world_rotation()) * world_rotation)
                         : glm::normalize(world_rotation));
}

glm::vec3 SceneObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 SceneObject::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 SceneObject::right() const { return rotation() * glm::vec3(1, 0, 0); }

glm::vec3 SceneObject::euler_angles() const { return euler_degrees_from_quat(rotation()); }

void SceneObject::set_euler_angles(glm::vec3 degrees) {
  set_rotation(quat_from_euler_degrees(degrees));
}

void SceneObject::look_at(glm::vec3 point, glm::vec3 world_up) {
  const glm::vec3 dir = point - position();
  if (glm::length(dir) < 1e-6f) return;
  set_rotation(looking_along(dir, world_up));
}

glm::quat SceneObject::looking_along(glm::vec3 direction, glm::vec3 world_up) {
  if (glm::length(direction) < 1e-6f) return {1.0f, 0.0f, 0.0f, 0.0f};
  const glm::vec3 dir = glm::normalize(direction);
  glm::vec3 up_axis = world_up;
  // An up axis along the direction leaves the roll open. Looking straight up with up (0, 1, 0)
  // gives a zero cross product, and as dir.y is 1 the z axis takes over.
  if (glm::length(glm::cross(dir, up_axis)) < 1e-6f) {
    up_axis = std::abs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  }
  return glm::quatLookAtLH(dir, up_axis);
}

glm::vec3 SceneObject::inverse_transform_vector(glm::vec3 world_vector) const {
  // The 3 by 3 part leaves out the translation but keeps the scale: under a scale of 2 a world
  // length of 4 becomes 2.
  return glm::inverse(glm::mat3(world_matrix())) * world_vector;
}

bool SceneObject::send(const std::string& operation) {
  bool any = false;
  // Index walk: an operation may add components to this object.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // call stands first so that every component gets its turn even after one has answered.
    any = components_[i]->call(operation) || any;
  }
  return any;
}

void SceneObject::dont_destroy_on_load() {
  // Only a root object can survive on its own; take it out of its parent.
  if (parent_ != nullptr) set_parent(nullptr, true);
  survives_ = true;
}

void SceneObject::attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before registering, because a component finds its world through its object.
  raw->object_ = this;
  components_.push_back(std::move(component));
  world_.register_component(raw);
}

glm::quat quat_from_euler_degrees(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Applied to a vector: z first, then x, then y.
  return glm::normalize(qy * qx * qz);
}

namespace {
float wrap_degrees(float d) {
  float w = std::fmod(d, 360.0f);
  if (w < 0.0f) w += 360.0f;
  // A tiny negative angle plus 360 can round to 360 itself; this keeps the result below it. An
  // angle of -90 becomes 270.
  if (w >= 360.0f) w -= 360.0f;
  return w;
}
}  // namespace

glm::vec3 euler_degrees_from_quat(glm::quat q) {
  // R = Ry * Rx * Rz; read the angles back from the matrix.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  const float r12 = m[2][1];  // row 1, col 2 = -sin(x)
  // Rounding can push the sine just past 1, where asin would give NaN.
  float x = std::asin(std::clamp(-r12, -1.0f, 1.0f));
  float y = 0.0f;
  float z = 0.0f;
  // Past about 89.2 degrees of pitch, y and z turn about nearly the same axis and cannot be told
  // apart. Angles of (90, 50, 20) come back as (90, 30, 0), which is the same rotation.
  if (std::abs(r12) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);  // r02, r22
    z = std::atan2(m[0][1], m[1][1]);  // r10, r11
  } else {
    // Gimbal lock: fold z into y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {wrap_degrees(glm::degrees(x)), wrap_degrees(glm::degrees(y)),
          wrap_degrees(glm::degrees(z))};
}

}  // namespace engine
