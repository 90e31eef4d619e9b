#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/service.h"
#include "platform/settings.h"

namespace engine {

// Game time is summed from fixed steps, so the end of a wait is compared with
// a little slack: a wait of 1.5 s is over on the 90th frame at 60 a second
// even when the summed steps fall a hair short.
inline constexpr double time_slack = 1e-6;

class Input;
class Preferences;
class Physics;
class Advertising;
class Camera;

// A template object: a recipe that builds a fresh object tree under a parent
// (or at the root) with its own placement. Copying it into the scene runs it.
struct Template {
  std::string name;
  std::function<SceneObject&(World&, SceneObject* parent)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

// The engine: objects, the frame loop, routines, scenes and services.
//
// One frame, in this order:
//   1. input snapshot (pointer pressed / held / released this frame, keys);
//   2. completions of finished web requests and closed adverts are delivered;
//   3. start() of every active component that has not started yet;
//   4. update() of every active component, in creation order;
//   5. timed routines whose wait is over resume; delayed calls that are due run;
//   6. animation (its events call operations), tweens, navigation advance;
//   7. end of frame: pending destroys happen, a requested scene load happens,
//      the preference store commits what this frame wrote.
// Creation hooks run when an object is created or first activated; a scene
// load creates every object of the new scene (creation hooks in order) before
// any start hook. A step that calls the services goes over them as they were
// when it began: a service made by one of their hooks joins from the next step.
class World {
 public:
  explicit World(Settings settings = {});
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  [[nodiscard]] const Settings& settings() const { return settings_; }

  // --- objects -------------------------------------------------------------
  // Creates an object. Outside a build its components wake as they are added;
  // inside one (scene assembly, template copies) they wake when it ends.
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  // Copies a template into the scene at its own placement, or at a world
  // position and rotation, under a parent.
  SceneObject* instantiate(const Template& recipe, SceneObject* parent = nullptr);
  SceneObject* instantiate(const Template& recipe, glm::vec3 position, glm::quat rotation,
                           SceneObject* parent = nullptr);
  // Takes effect at the end of the frame; a delay makes it a delayed call.
  void destroy(SceneObject* object, float delay_seconds = 0.0f);

  // Runs `assemble` as one build: the creation hooks of everything it creates
  // run after it returns, in creation order.
  void build(const std::function<void()>& assemble);

  // The single component of a type on an active object of the scene.
  template <class T>
  [[nodiscard]] T* find_object_of_type(bool include_inactive = false) const {
    for (const auto& object : objects_) {
      if (!object || object->destroy_pending_) continue;
      if (!include_inactive && !object->active_in_hierarchy()) continue;
      if (auto* c = object->get_component<T>()) return c;
    }
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> find_objects_of_type(bool include_inactive = false) const {
    std::vector<T*> found;
    for (const auto& object : objects_) {
      if (!object || object->destroy_pending_) continue;
      if (!include_inactive && !object->active_in_hierarchy()) continue;
      for (const auto& c : object->components()) {
        if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
      }
    }
    return found;
  }
  // The first object of that name (active or not), or null.
  [[nodiscard]] SceneObject* find_object(std::string_view name) const;
  [[nodiscard]] std::vector<SceneObject*> objects() const;
  [[nodiscard]] std::size_t object_count() const { return objects_.size() - free_slots_; }

  // Every component of exactly this type (not of types made from it) on an
  // active object of the scene, in creation order of the components; with
  // `include_inactive`, also those on hidden objects. Costs what it finds of
  // that type, not a walk of the scene.
  template <class T>
  [[nodiscard]] std::vector<T*> components_of_exact_type(bool include_inactive = false) const {
    std::vector<T*> found;
    const auto bucket = by_type_.find(std::type_index(typeid(T)));
    if (bucket == by_type_.end()) return found;
    for (const OrderedComponents::Entry& entry : bucket->second.entries) {
      Component* c = entry.component;
      if (c == nullptr || c->object().destroy_pending_) continue;
      if (!include_inactive && !c->object().active_in_hierarchy()) continue;
      found.push_back(static_cast<T*>(c));
    }
    return found;
  }

  // --- the frame -----------------------------------------------------------
  void step();
  // One frame that lasts `elapsed` seconds whatever the clock says (a frame
  // run twice over to play faster); the real clock goes on from now.
  void step(float elapsed);
  // One drawn frame that was on screen for `shown` seconds of real time: the
  // game's clock moves by that times the time scale, as on the real clock.
  void step_shown(float shown);
  void run_frames(int frames);
  // Steps frames until `seconds` of game time have passed.
  void run_seconds(double seconds);
  [[nodiscard]] float delta_time() const { return delta_time_; }
  [[nodiscard]] double time() const { return time_; }
  // How fast the game's clock runs against the real one, for a moment shown
  // in slow motion: at most 1, and back to 1 with every scene load. On the
  // fixed clock the game's steps stay as they are (a replay plays the same)
  // and each stands for more real time; on the real clock the steps shrink.
  void set_time_scale(float scale);
  [[nodiscard]] float time_scale() const { return time_scale_; }
  // The real time the frames stood for: what a player watched. The extra
  // steps of a sped-up frame (step(elapsed)) add none.
  [[nodiscard]] double real_time() const { return real_time_; }
  [[nodiscard]] float real_delta_time() const { return real_delta_time_; }
  [[nodiscard]] std::uint64_t frame_count() const { return frame_; }
  // True while step() runs a frame.
  [[nodiscard]] bool in_frame() const { return in_frame_; }

  // --- scenes --------------------------------------------------------------
  using SceneBuilder = std::function<void(World&)>;
  void register_scene(std::string name, int build_index, SceneBuilder builder);
  // Loads at the end of the current frame (or at once when no frame runs).
  void load_scene(std::string_view name);
  void load_scene(int build_index);
  [[nodiscard]] int active_scene_index() const { return active_index_; }
  [[nodiscard]] const std::string& active_scene_name() const { return active_name_; }
  [[nodiscard]] bool has_scene(std::string_view name) const;
  [[nodiscard]] int scene_loads() const { return scene_loads_; }

  // --- services ------------------------------------------------------------
  // A service of this world, created on first use.
  template <class S>
  S& service() {
    const std::type_index key(typeid(S));
    if (Service* found = find_service(key)) return static_cast<S&>(*found);
    auto made = std::make_unique<S>(*this);
    S& ref = *made;
    add_service(key, std::move(made));
    return ref;
  }
  // Installs a specific implementation of a service type (backends).
  template <class S>
  void install_service(std::unique_ptr<S> implementation) {
    add_service(std::type_index(typeid(S)), std::move(implementation));
  }
  Input& input();
  Preferences& prefs();
  Physics& physics();
  Advertising& ads();
  Random& random() { return random_; }
  [[nodiscard]] Camera* main_camera() const;
  [[nodiscard]] glm::vec2 screen_size() const;
  void set_screen_size(int width, int height);

  // Runs a function on the main thread at frame step 2 (completions).
  void post(std::function<void()> completion);

  void request_quit();
  [[nodiscard]] bool quit_requested() const { return quit_; }
  // Makes what the preference store holds safe from a power cut: the world
  // calls it on each scene load and on quit, the game when a level is won or
  // lost and the window when the game pauses. Nothing without a store.
  void checkpoint_store();
  // Commits and closes what must not be lost; the destructor calls it too.
  void shutdown();

  // --- used by components and routines -------------------------------------
  void schedule_routine(SceneObject& owner, Routine routine);
  void schedule_call(SceneObject& owner, Component& component, std::string operation,
                     float delay_seconds);
  [[nodiscard]] std::size_t routine_count() const { return routines_.size(); }

 private:
  friend class SceneObject;
  friend class Component;
  struct ServiceEntry {
    std::type_index key;
    std::unique_ptr<Service> service;
  };
  struct RoutineEntry {
    std::shared_ptr<Lifeline> owner;
    Routine::Handle handle;
  };
  struct DelayedCall {
    std::shared_ptr<Lifeline> owner;
    Component* component;
    std::string operation;
    double due;
    std::function<void()> action;  // set for delayed destroys
  };
  struct SceneEntry {
    std::string name;
    int build_index;
    SceneBuilder builder;
  };

  void add_service(std::type_index key, std::unique_ptr<Service> service);
  // Services are asked for many times a frame. A type's name is one string in
  // the program, so its address tells the types apart without comparing the
  // strings of every service passed; a type named by another library's copy
  // of the string is still found by its name.
  [[nodiscard]] Service* find_service(const std::type_index& key) const {
    for (const ServiceEntry& entry : services_) {
      if (entry.key.name() == key.name()) return entry.service.get();
    }
    for (const ServiceEntry& entry : services_) {
      if (entry.key == key) return entry.service.get();
    }
    return nullptr;
  }
  // Calls `hook` on every service in frame order, over the list as it stood
  // when the walk began: a service that a hook makes joins from the next walk.
  template <class Hook>
  void walk_services(Hook&& hook);
  void register_component(Component* component);
  // Copies a component's paused flag to its place among the per-frame hooks.
  void set_resting(Component& component);
  void wake(Component* component);
  // Wakes the active part of a tree that has just become active and queues
  // the start of every component in it that has not started.
  void wake_tree(SceneObject& object);
  void queue_start(Component* component);
  void start_pending();
  void begin_updates(Component* component);
  void update_components();
  void resume_routines();
  void run_delayed_calls();
  void end_of_frame();
  void sweep_destroyed();
  void collect_tree(SceneObject* object, std::vector<SceneObject*>& out);
  void compact_objects();
  void perform_scene_load(const SceneEntry& scene);
  [[nodiscard]] const SceneEntry* scene_by_name(std::string_view name) const;
  [[nodiscard]] const SceneEntry* scene_by_index(int index) const;
  void advance_clock();

  Settings settings_;
  Random random_;
  // Creation order; a destroyed object leaves an empty slot until there are
  // as many empty slots as objects, so a sweep costs what it destroys.
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::size_t free_slots_ = 0;
  // Components in creation order. One taken out leaves its place empty
  // (found by its order) until an eighth of the places are empty, so taking
  // one out costs a search, not a move of all that follow, and the frame's
  // walk passes few empty places.
  struct OrderedComponents {
    struct Entry {
      std::uint64_t order;
      Component* component;  // null: an empty place
      bool resting = false;  // its per-frame hook is paused
    };
    std::vector<Entry> entries;
    std::size_t empty = 0;

    void insert(Component* component);
    void remove(const Component* component);
    [[nodiscard]] Entry* find(const Component* component);
    void empty_at(std::size_t index);
    void compact();
  };
  // Started components: the per-frame hooks to call.
  OrderedComponents updating_;
  // Components whose object is active and that have not started: next
  // frame's start hooks. A component on a hidden object waits outside it
  // until the object becomes active.
  std::vector<Component*> start_queue_;
  // The start hooks running now (creation order) and where they stand.
  std::vector<Component*>* start_pass_ = nullptr;
  std::size_t start_pass_at_ = 0;
  std::uint64_t start_pass_newest_ = 0;
  std::vector<Component*> waking_;    // created inside a build
  std::vector<SceneObject*> doomed_;  // destroyed this frame (roots and others)
  std::vector<Camera*> cameras_;      // creation order
  // Every component by its exact type.
  std::unordered_map<std::type_index, OrderedComponents> by_type_;
  std::uint64_t next_component_order_ = 1;
  std::vector<ServiceEntry> services_;
  // The two services asked for most, kept from their first look-up until
  // the services change.
  Input* input_ = nullptr;
  Preferences* prefs_ = nullptr;
  // What the frame's walks go over, rebuilt only between walks.
  std::vector<Service*> service_walk_;
  bool services_changed_ = false;
  int service_walks_ = 0;
  // Services replaced during a walk, kept until no walk can reach them.
  std::vector<std::unique_ptr<Service>> retired_services_;
  std::vector<RoutineEntry> routines_;
  std::vector<DelayedCall> calls_;
  std::vector<std::function<void()>> posted_;
  std::vector<SceneEntry> scenes_;
  // An index into scenes_, which may grow before the load happens.
  std::optional<std::size_t> pending_load_;
  int build_depth_ = 0;
  bool in_frame_ = false;
  bool quit_ = false;
  bool shut_down_ = false;
  std::uint64_t next_id_ = 1;
  std::uint64_t frame_ = 0;
  double time_ = 0.0;
  float delta_time_ = 0.0f;
  std::chrono::steady_clock::time_point last_tick_{};
  bool clock_started_ = false;
  float forced_delta_ = -1.0f;  // set by step(elapsed) for one frame
  float shown_delta_ = -1.0f;   // set by step_shown(shown) for one frame
  float time_scale_ = 1.0f;
  double real_time_ = 0.0;
  float real_delta_time_ = 0.0f;
  int active_index_ = -1;
  std::string active_name_;
  int scene_loads_ = 0;
  glm::vec2 screen_size_{540.0f, 960.0f};
};

}  // namespace engine
