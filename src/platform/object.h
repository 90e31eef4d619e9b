#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class World;
class SceneObject;
class Component;
class Routine;

// Shared between an object and every handle to it; cleared when the object
// is destroyed so that handles read as absent instead of dangling.
struct Lifeline {
  SceneObject* object = nullptr;
};

// A weak handle to a scene object or to a component on one. It reads as
// absent once its object has been destroyed, so it can safely outlive its
// target (statics, references across trees, anything held over a load).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target);         // NOLINT(google-explicit-constructor)
  template <class U>
  Ref(const Ref<U>& other)  // NOLINT(google-explicit-constructor)
      : life_(other.life_), target_(other.target_) {}

  [[nodiscard]] T* get() const { return (life_ && life_->object != nullptr) ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    life_.reset();
    target_ = nullptr;
  }
  // Identity comparison: the same unit means the same object.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return get() == other.get();
  }
  bool operator==(const T* other) const { return get() == other; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<Lifeline> life_;
  T* target_ = nullptr;
};

// Base of every game class. The three hooks follow the frame order written
// down in world.h.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Creation hook: runs when the object is created or first activated.
  virtual void awake() {}
  // Start hook: the first time the object is active, before its first update.
  virtual void start() {}
  // Per-frame hook. A class without one is left out of the frames after its
  // first: this one marks it.
  virtual void update() { no_update_ = true; }

  [[nodiscard]] SceneObject& object() const { return *object_; }
  [[nodiscard]] World& world() const;

  // Runs a timed routine owned by this component's object: it runs at once up
  // to its first wait and ends when the object is destroyed.
  void start_routine(Routine routine);
  // A delayed call of one of this component's named operations.
  void invoke(const std::string& operation, float delay_seconds);
  // Calls a named operation now; false when the component has none by that name.
  bool call(const std::string& operation);
  [[nodiscard]] bool has_operation(const std::string& operation) const;

  [[nodiscard]] bool started() const { return started_; }

 protected:
  // Makes an operation callable by name: by delayed calls, animation events
  // and buttons bound in the scene assembly.
  void expose(std::string name, std::function<void()> operation);

  // For a component that has nothing to do until something wakes it (an
  // effect that finished playing): the frame's walk passes over it without
  // calling its per-frame hook until it resumes. Its place in the creation
  // order stays, so once resumed it updates in its turn, this frame too if
  // its turn has not come yet.
  void pause_updates();
  void resume_updates();

  // The opening of a singleton's creation hook. The first copy of a run takes
  // `instance` and survives scene loads; a later copy (its scene loaded
  // again) destroys its own object. An instance already on its way out
  // counts as gone. True when this component is the one kept.
  template <class Self>
  bool keep_single(Ref<Self>& instance) {
    if (!claim_single(instance.get())) return false;
    instance = static_cast<Self*>(this);
    return true;
  }

 private:
  bool claim_single(const Component* current);

  friend class SceneObject;
  friend class World;
  SceneObject* object_ = nullptr;
  std::uint64_t order_ = 0;  // creation order among all components
  bool awoken_ = false;
  bool started_ = false;
  bool start_queued_ = false;
  bool no_update_ = false;  // its class has no per-frame hook
  bool resting_ = false;    // paused: passed over by the frame's walk
  std::unordered_map<std::string, std::function<void()>> operations_;
};

class SceneObject {
 public:
  SceneObject(World& world, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  std::string name;
  int layer = 0;

 private:
  // Beside the layer, in room the object has anyway: the kept product of
  // uniform_scale(), not a number where the scales are not uniform.
  mutable float uniform_scale_ = 1.0f;

 public:
  [[nodiscard]] World& world() const { return world_; }
  [[nodiscard]] std::uint64_t id() const { return id_; }

  // Shown / hidden.
  [[nodiscard]] bool active_self() const { return active_; }
  // Active itself and under active parents only; kept up to date as objects
  // are shown, hidden and moved between parents, so a look costs nothing.
  [[nodiscard]] bool active_in_hierarchy() const { return shown_; }
  void set_active(bool active);

  // Hierarchy.
  [[nodiscard]] SceneObject* parent() const { return parent_; }
  [[nodiscard]] int child_count() const { return static_cast<int>(children_.size()); }
  [[nodiscard]] SceneObject* child(int index) const;
  [[nodiscard]] const std::vector<SceneObject*>& children() const { return children_; }
  [[nodiscard]] SceneObject* find_child(std::string_view child_name) const;
  // Keeps the world placement when keep_world is true.
  void set_parent(SceneObject* parent, bool keep_world = true);

  // Transform. Local values are relative to the parent; world values are
  // composed through every parent.
  // World values are kept until the object or a parent moves.
  [[nodiscard]] glm::vec3 local_position() const { return local_position_; }
  void set_local_position(glm::vec3 p);
  [[nodiscard]] glm::quat local_rotation() const { return local_rotation_; }
  void set_local_rotation(glm::quat r);
  [[nodiscard]] glm::vec3 local_scale() const { return local_scale_; }
  void set_local_scale(glm::vec3 s);

  [[nodiscard]] glm::vec3 position() const;
  void set_position(glm::vec3 world_position);
  [[nodiscard]] glm::quat rotation() const;
  void set_rotation(glm::quat world_rotation);
  [[nodiscard]] glm::mat4 local_to_world() const;
  [[nodiscard]] glm::vec3 forward() const;  // +z
  [[nodiscard]] glm::vec3 up() const;       // +y
  [[nodiscard]] glm::vec3 right() const;    // +x
  // World rotation as Euler degrees, each in [0, 360).
  [[nodiscard]] glm::vec3 euler_angles() const;
  void set_euler_angles(glm::vec3 degrees);
  // Turns the object's forward axis towards a world point.
  void look_at(glm::vec3 point, glm::vec3 world_up = {0, 1, 0});
  // The world rotation that look_at gives for a direction (identity for a
  // direction of no length).
  [[nodiscard]] static glm::quat looking_along(glm::vec3 direction, glm::vec3 world_up);
  // A world-space vector (a direction with length) in this object's own
  // space, through its rotation and scale.
  [[nodiscard]] glm::vec3 inverse_transform_vector(glm::vec3 world_vector) const;
  // The product of the local scales from this object up (its own first),
  // when every one of them is the same on all three axes and not zero; none
  // otherwise. Kept until a scale above changes or the object changes parent.
  [[nodiscard]] std::optional<float> uniform_scale() const;

  // Components.
  template <class T, class... Args>
  T* add_component(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    attach(std::move(owned));
    return raw;
  }
  template <class T>
  [[nodiscard]] T* get_component() const {
    for (const auto& c : components_) {
      // The exact type, the usual case, needs no search of the class tree
      // (nor a comparison of type names: the one program has one record a type).
      if (&typeid(*c) == &typeid(T)) return static_cast<T*>(c.get());
      // A final class has no kin to look for in the class tree.
      if constexpr (!std::is_final_v<T>) {
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
      }
    }
    return nullptr;
  }
  template <class T>
  [[nodiscard]] T* get_component_in_children() const {
    if (auto* here = get_component<T>()) return here;
    for (auto* c : children_) {
      if (auto* found = c->get_component_in_children<T>()) return found;
    }
    return nullptr;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const {
    return components_;
  }
  // Calls the named operation on every component of this object that has one
  // (animation events); false when none had it.
  bool send(const std::string& operation);

  // Keeps this object (with its children) across scene loads.
  void dont_destroy_on_load();
  [[nodiscard]] bool survives_loads() const { return survives_; }
  [[nodiscard]] bool destroy_pending() const { return destroy_pending_; }

  [[nodiscard]] const std::shared_ptr<Lifeline>& lifeline() const { return life_; }

 private:
  friend class World;
  void attach(std::unique_ptr<Component> component);
  // Drops the kept world values of this object and everything under it.
  void moved();
  // The same for a move or a scale that turns nothing: the world rotations
  // below (the product of the local rotations alone) stay kept.
  void shifted();
  // Drops the kept scale products of this object and everything under it.
  void rescaled();
  // Works out again whether this object and those under it are shown.
  void refresh_shown();
  [[nodiscard]] const glm::mat4& world_matrix() const;
  [[nodiscard]] const glm::quat& world_rotation() const;

  World& world_;
  std::uint64_t id_ = 0;
  std::size_t slot_ = 0;  // place in the world's object list
  bool active_ = true;
  bool shown_ = true;  // active here and in every parent
  bool survives_ = false;
  bool destroy_pending_ = false;
  // Whether world_matrix_ and world_rotation_ hold: beside the flags above,
  // so that the frame's walks over objects read one line of each.
  mutable bool matrix_kept_ = false;
  mutable bool rotation_kept_ = false;
  mutable bool scale_kept_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale_{1.0f};
  // Built from the locals through every parent on first use after a move; a
  // kept matrix is only ever under kept matrices and a kept rotation under
  // kept rotations, so a move stops at the first object whose values are
  // already dropped.
  mutable glm::mat4 world_matrix_{1.0f};
  mutable glm::quat world_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<Lifeline> life_;
};

template <class T>
Ref<T>::Ref(T* target) {
  if (target == nullptr) return;
  target_ = target;
  if constexpr (std::is_base_of_v<SceneObject, T>) {
    life_ = target->lifeline();
  } else {
    life_ = target->object().lifeline();
  }
}

// Shows or hides an object held by a handle; nothing when it is gone.
inline void set_shown(const Ref<SceneObject>& object, bool shown) {
  if (object) object->set_active(shown);
}

// Rotation helpers in the engine's Euler convention: about z, then x, then y.
glm::quat quat_from_euler_degrees(glm::vec3 degrees);
glm::vec3 euler_degrees_from_quat(glm::quat q);  // each in [0, 360)

}  // namespace engine
