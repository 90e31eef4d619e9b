/*
 * Runs the game frame by frame and owns its objects, services, routines, delayed calls and scenes.
 * step advances the clock, then passes control through services, start hooks, updates, routines
 * and calls, and finishes in end_of_frame. Components run by order_, a rising number given at
 * registration. Destroying an object only marks it; sweep_destroyed later takes it out of the
 * lists that point at it, then frees it. Hooks may call back into the world at many points, which
 * is why loops here go by index, swap lists out first or defer work to the end of the frame.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ads.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"

namespace engine {

// Calls the hook on a snapshot of the services, so a hook may add or replace one without upsetting
// the loop. The snapshot is rebuilt only when no walk is under way: a service added by a hook gets
// its first call in a later walk.
template <class Hook>
void World::walk_services(Hook&& hook) {
  if (services_changed_ && service_walks_ == 0) {
    service_walk_.clear();
    for (const ServiceEntry& entry : services_) service_walk_.push_back(entry.service.get());
    services_changed_ = false;
  }
  ++service_walks_;
  for (Service* service : service_walk_) hook(*service);
  // The snapshot may still point at a replaced service, so retired ones live until the outermost
  // walk ends.
  if (--service_walks_ == 0) retired_services_.clear();
}

namespace {
// In seconds. With the real clock, a stall of 2 seconds counts as 0.1, so the game does not leap
// ahead in one frame.
constexpr float max_real_step = 0.1f;
}  // namespace

// The seed is read from settings_ because the parameter has been moved from by then; settings_
// must therefore be declared before random_.
World::World(Settings settings) : settings_(std::move(settings)), random_(settings_.seed) {
  screen_size_ = {static_cast<float>(settings_.screen_width),
                  static_cast<float>(settings_.screen_height)};
}

World::~World() {
  shutdown();
  // Objects first (their components unregister from services), then services.
  for (auto& entry : routines_) entry.handle.destroy();
  routines_.clear();
  calls_.clear();
  // These lists hold plain pointers to components and objects, so they are emptied before objects_
  // frees what they point at.
  updating_ = {};
  start_queue_.clear();
  waking_.clear();
  doomed_.clear();
  cameras_.clear();
  by_type_.clear();
  objects_.clear();
  while (!services_.empty()) {
    services_.pop_back();
    // Cleared after each removal, so that a later destructor asking for input or preferences looks
    // them up again instead of following a pointer to a service already gone.
    input_ = nullptr;
    prefs_ = nullptr;
  }
}

void World::shutdown() {
  if (shut_down_) return;
  // Set before the hooks run, so a hook that calls shutdown again changes nothing, nor does the
  // destructor after an explicit call. The checkpoint comes last to include what the hooks wrote.
  shut_down_ = true;
  walk_services([](Service& service) { service.on_shutdown(); });
  checkpoint_store();
}

void World::checkpoint_store() {
  // Looks the store up rather than calling prefs(), which would create one just to checkpoint it.
  if (Service* store = find_service(std::type_index(typeid(Preferences)))) {
    static_cast<Preferences&>(*store).checkpoint();
  }
}

// --- objects ----------------------------------------------------------------

SceneObject& World::create_object(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& object = *owned;
  object.id_ = next_id_++;
  // slot_ is the object's index in objects_, by which sweep_destroyed finds its owner;
  // compact_objects renumbers it. id_ is not reused and gives the creation order.
  object.slot_ = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent != nullptr) {
    object.parent_ = parent;
    parent->children_.push_back(&object);
    object.shown_ = parent->shown_;
  }
  return object;
}

// Holds creation hooks back until the outermost assembly is complete, so that they see finished
// trees. A hook that builds something itself runs the loop below again from the start: awoken_
// skips those already done, and the list is empty when control returns, which ends the outer loop.
void World::build(const std::function<void()>& assemble) {
  ++build_depth_;
  assemble();
  --build_depth_;
  if (build_depth_ > 0) return;
  // Creation hooks in creation order; a hook may create more objects.
  for (std::size_t i = 0; i < waking_.size(); ++i) {
    Component* c = waking_[i];
    if (c->object_->destroy_pending_ && !c->object_->active_in_hierarchy()) continue;
    if (c->object_->active_in_hierarchy()) wake(c);
  }
  waking_.clear();
}

SceneObject* World::instantiate(const Template& recipe, SceneObject* parent) {
  if (!recipe) {
    log("cannot copy an empty template into the scene");
    return nullptr;
  }
  SceneObject* root = nullptr;
  build([&] { root = &recipe.build(*this, parent); });
  return root;
}

SceneObject* World::instantiate(const Template& recipe, glm::vec3 position, glm::quat rotation,
                                SceneObject* parent) {
  if (!recipe) {
    log("cannot copy an empty template into the scene");
    return nullptr;
  }
  SceneObject* root = nullptr;
  // The placement belongs inside the build, so that creation hooks already see the final position
  // and rotation.
  build([&] {
    root = &recipe.build(*this, parent);
    root->set_position(position);
    root->set_rotation(rotation);
  });
  return root;
}

// A delay is counted in game time and goes through calls_, where the Ref covers an object that
// dies earlier. Without a delay the object is only marked, and stays in memory until the next
// sweep; its children get their marks there.
void World::destroy(SceneObject* object, float delay_seconds) {
  if (object == nullptr) return;
  if (delay_seconds > 0.0f) {
    DelayedCall call{object->lifeline(), nullptr, "destroy", time_ + delay_seconds, {}};
    Ref<SceneObject> target(object);
    call.action = [this, target] {
      if (target) destroy(target.get());
    };
    calls_.push_back(std::move(call));
    return;
  }
  // Keeps an object from entering doomed_ twice.
  if (object->destroy_pending_) return;
  object->destroy_pending_ = true;
  doomed_.push_back(object);
}

SceneObject* World::find_object(std::string_view name) const {
  for (const auto& object : objects_) {
    if (object && !object->destroy_pending_ && object->name == name) return object.get();
  }
  return nullptr;
}

std::vector<SceneObject*> World::objects() const {
  std::vector<SceneObject*> all;
  // Slots emptied by a sweep stay null until compact_objects runs, so they are skipped below.
  // Objects marked for destruction are still included.
  all.reserve(object_count());
  for (const auto& o : objects_) {
    if (o) all.push_back(o.get());
  }
  return all;
}

void World::register_component(Component* component) {
  component->order_ = next_component_order_++;
  if (auto* camera = dynamic_cast<Camera*>(component)) cameras_.push_back(camera);
  // Filed under its dynamic type, so the component must be fully constructed by now;
  // sweep_destroyed uses the same key to remove it.
  by_type_[std::type_index(typeid(*component))].insert(component);
  const bool active = component->object_->active_in_hierarchy();
  // During a build the creation hook waits for the end of the assembly. Outside one it runs here
  // at once, or, for an inactive object, when wake_tree reaches it.
  if (build_depth_ > 0) {
    waking_.push_back(component);
  } else if (active) {
    wake(component);
  }
  if (active) queue_start(component);
}

void World::wake(Component* component) {
  if (component->awoken_) return;
  // Set before the hook, so that a hook which activates its own object is not run a second time.
  component->awoken_ = true;
  component->awake();
}

void World::wake_tree(SceneObject& object) {
  if (!object.active_) return;
  // By index, because a creation hook may add components and so move the array.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component* c = object.components_[i].get();
    wake(c);
    queue_start(c);
  }
  // A creation hook may move its object out from under this one (a singleton
  // that survives loads becomes a root), so the children are taken first.
  const std::vector<SceneObject*> children = object.children_;
  for (SceneObject* child : children) {
    if (child->active_in_hierarchy()) wake_tree(*child);
  }
}

void World::queue_start(Component* component) {
  if (component->started_ || component->start_queued_) return;
  component->start_queued_ = true;
  // A component that was waiting when this frame's start hooks began, and
  // comes after the one running now, starts in this pass, as its creation
  // order has it; any other starts next frame.
  if (start_pass_ != nullptr && component->order_ < start_pass_newest_ &&
      component->order_ > (*start_pass_)[start_pass_at_]->order_) {
    // With orders 3, 5 and 9 in the pass, 5 running and start_pass_newest_ at 12, a component of
    // order 7 goes in between 5 and 9. Order 4 has missed its turn and order 12 is too new, so
    // both wait for the next frame.
    auto rest = start_pass_->begin() + static_cast<std::ptrdiff_t>(start_pass_at_ + 1);
    auto at =
        std::upper_bound(rest, start_pass_->end(), component->order_,
                         [](std::uint64_t order, const Component* c) { return order < c->order_; });
    start_pass_->insert(at, component);
    return;
  }
  start_queue_.push_back(component);
}

// --- the frame --------------------------------------------------------------

void World::advance_clock() {
  float real = 0.0f;
  // A forced step sets game time directly: the time scale is not applied and real time does not
  // advance. -1 means that none is asked for. The tick is renewed so that the next real frame does
  // not count this interval again.
  if (forced_delta_ >= 0.0f) {
    delta_time_ = forced_delta_;
    forced_delta_ = -1.0f;
    if (settings_.real_clock) {
      clock_started_ = true;
      last_tick_ = std::chrono::steady_clock::now();
    }
  } else if (shown_delta_ >= 0.0f) {
    real = shown_delta_;
    shown_delta_ = -1.0f;
    delta_time_ = real * time_scale_;
  } else if (!settings_.real_clock) {
    delta_time_ = settings_.fixed_step;
    // Game time moves by the fixed step whatever the scale, and real time is worked back from it:
    // at scale 0.5 a step of 0.02 stands for 0.04 real seconds. set_time_scale keeps the divisor
    // above zero.
    real = settings_.fixed_step / time_scale_;
  } else {
    const auto now = std::chrono::steady_clock::now();
    if (!clock_started_) {
      clock_started_ = true;
      real = settings_.fixed_step;
    } else {
      real = std::min(std::chrono::duration<float>(now - last_tick_).count(), max_real_step);
    }
    last_tick_ = now;
    delta_time_ = real * time_scale_;
  }
  real_delta_time_ = real;
  real_time_ += real;
  time_ += delta_time_;
  ++frame_;
}

void World::step(float elapsed) {
  // Negative values mean "not asked for" in advance_clock, so they are raised to 0, which runs a
  // frame without passing time.
  forced_delta_ = std::max(elapsed, 0.0f);
  step();
}

void World::step_shown(float shown) {
  shown_delta_ = std::max(shown, 0.0f);
  step();
}

void World::set_time_scale(float scale) {
  // A clock that stood still would never finish a wait.
  constexpr float slowest = 0.05f;
  time_scale_ = std::clamp(scale, slowest, 1.0f);
}

void World::step() {
  // While this is set, load_scene only notes its request, so that no hook loses its objects while
  // running.
  in_frame_ = true;
  advance_clock();

  // 1. Input snapshot.
  walk_services([](Service& service) { service.on_input(); });
  // 2. Completions of finished requests and closed adverts.
  walk_services([](Service& service) { service.on_deliver(); });
  auto posted = std::move(posted_);
  // A moved-from vector has no promised content, so it is cleared. A completion that posts another
  // adds to this list, not the one being run, so that one waits for the next frame.
  posted_.clear();
  for (auto& completion : posted) completion();
  // 3. Start hooks.
  start_pending();
  // 4. Per-frame hooks.
  update_components();
  // 5. Timed routines and delayed calls.
  resume_routines();
  run_delayed_calls();
  // 6. Animation, tweens, navigation.
  walk_services([this](Service& service) { service.on_advance(delta_time_); });
  // 7. End of frame.
  end_of_frame();
  in_frame_ = false;
}

void World::run_frames(int frames) {
  // A quit request lets the current frame finish and prevents the next.
  for (int i = 0; i < frames && !quit_; ++i) step();
}

void World::run_seconds(double seconds) {
  // The slack keeps rounding in the summed steps from adding one frame too many.
  const double until = time_ + seconds - time_slack;
  while (time_ < until && !quit_) step();
}

void World::start_pending() {
  if (start_queue_.empty()) return;
  // In creation order. A start hook may create components: those start next frame.
  std::vector<Component*> pass;
  pass.swap(start_queue_);
  std::sort(pass.begin(), pass.end(),
            [](const Component* a, const Component* b) { return a->order_ < b->order_; });
  start_pass_ = &pass;
  start_pass_newest_ = next_component_order_;
  // By index, since queue_start may insert components behind the running one while its hook is
  // active.
  for (std::size_t i = 0; i < pass.size(); ++i) {
    start_pass_at_ = i;
    Component* c = pass[i];
    SceneObject& object = *c->object_;
    if (c->started_ || object.destroy_pending_ || !object.active_in_hierarchy()) {
      // Hidden again: it is queued once more when its object becomes active.
      c->start_queued_ = false;
      continue;
    }
    if (!c->awoken_) {
      // Its creation hook has not run yet. start_queued_ stays set, which keeps queue_start from
      // adding it a second time.
      start_queue_.push_back(c);
      continue;
    }
    c->start_queued_ = false;
    c->started_ = true;
    // Entered before the start hook, and step 4 follows step 3, so its updates can begin in this
    // same frame.
    begin_updates(c);
    c->start();
  }
  start_pass_ = nullptr;
}

void World::begin_updates(Component* component) {
  updating_.insert(component);
  set_resting(*component);
}

void World::set_resting(Component& component) {
  // Before its start a component has no entry and nothing happens here; begin_updates copies the
  // flag later.
  if (OrderedComponents::Entry* entry = updating_.find(&component)) {
    entry->resting = component.resting_;
  }
}

void World::update_components() {
  // Components start only at frame step 3, so the list holds still here.
  const std::size_t count = updating_.entries.size();
  // The components and their objects lie all over the heap: each is asked
  // for a few places ahead of its turn, so that a big battle's frame does not
  // wait on memory once per component.
  constexpr std::size_t component_ahead = 8;
  // Shorter than component_ahead because the object's address is read from the component, which
  // should have reached the cache by then.
  constexpr std::size_t object_ahead = 4;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + component_ahead < count) {
      __builtin_prefetch(updating_.entries[i + component_ahead].component);
    }
    if (i + object_ahead < count) {
      if (const Component* soon = updating_.entries[i + object_ahead].component) {
        __builtin_prefetch(soon->object_);
      }
    }
    const OrderedComponents::Entry& entry = updating_.entries[i];
    Component* c = entry.component;
    // The entry carries its own copy of the resting flag, so a resting component is passed over
    // without reading the component itself.
    if (c == nullptr || entry.resting) continue;
    const SceneObject& object = *c->object_;
    if (object.destroy_pending_ || !object.active_in_hierarchy()) continue;
    c->update();
    // Nothing to do on any frame: its place is left empty like a destroyed one's.
    if (c->no_update_) updating_.empty_at(i);
  }
  updating_.compact();
}

void World::OrderedComponents::insert(Component* component) {
  const auto at =
      std::upper_bound(entries.begin(), entries.end(), component->order_,
                       [](std::uint64_t order, const Entry& e) { return order < e.order; });
  entries.insert(at, Entry{component->order_, component, false});
}

void World::OrderedComponents::remove(const Component* component) {
  if (Entry* at = find(component)) empty_at(static_cast<std::size_t>(at - entries.data()));
}

World::OrderedComponents::Entry* World::OrderedComponents::find(const Component* component) {
  // An emptied entry keeps its order, so the list stays sorted and the search still works. The
  // component is compared as well, so one already removed is not found and not counted as empty
  // twice.
  const auto at =
      std::lower_bound(entries.begin(), entries.end(), component->order_,
                       [](const Entry& e, std::uint64_t order) { return e.order < order; });
  return at != entries.end() && at->component == component ? &*at : nullptr;
}

void World::OrderedComponents::empty_at(std::size_t index) {
  entries[index].component = nullptr;
  ++empty;
}

void World::OrderedComponents::compact() {
  // Moving the entries is put off until more than an eighth are empty: of 80 entries, 10 empty
  // ones stay and 11 are cleared out.
  if (empty * 8 <= entries.size()) return;
  std::erase_if(entries, [](const Entry& e) { return e.component == nullptr; });
  empty = 0;
}

void World::resume_routines() {
  // The count is taken first, so routines started during this pass are not resumed until the next
  // frame.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = routines_[i];
    if (!entry.handle || entry.owner->object == nullptr) continue;
    if (entry.owner->object->destroy_pending_) continue;
    auto& promise = entry.handle.promise();
    if (frame_ < promise.resume_frame) continue;
    if (time_ + time_slack < promise.resume_at) continue;
    // Tested after the frame and the time, so a condition is asked at most once a frame and not
    // before its first due frame.
    if (promise.ready && !promise.ready()) continue;
    // Must come before resume(): the routine may set a new condition there, which clearing
    // afterwards would lose. Left in place, the old one would also hold up a following WaitSeconds
    // or NextFrame.
    promise.ready = nullptr;
    entry.handle.resume();
    // resume() may have started routines: routines_ may have grown.
    RoutineEntry& again = routines_[i];
    if (again.handle.done()) {
      again.handle.destroy();
      again.handle = {};
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

void World::run_delayed_calls() {
  // Calls scheduled by a call run on a later pass of this loop only when due.
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].due > time_ + time_slack) continue;
    // Taken out of the list before it runs, because its action may schedule more calls and move
    // the array.
    DelayedCall call = std::move(calls_[i]);
    calls_.erase(calls_.begin() + static_cast<std::ptrdiff_t>(i));
    // The next call has moved into this place. At 0 the unsigned index wraps round, and the loop's
    // increment brings it back to 0.
    --i;
    if (call.owner->object == nullptr || call.owner->object->destroy_pending_) continue;
    if (call.action) {
      call.action();
    } else if (!call.component->call(call.operation)) {
      log("no operation named " + call.operation + " on " + call.owner->object->name);
    }
  }
}

void World::collect_tree(SceneObject* object, std::vector<SceneObject*>& out) {
  out.push_back(object);
  for (auto* c : object->children_) collect_tree(c, out);
}

void World::sweep_destroyed() {
  if (doomed_.empty()) return;
  std::vector<SceneObject*> doomed;
  for (SceneObject* root : doomed_) collect_tree(root, doomed);
  doomed_.clear();
  // A tree destroyed inside another one is collected twice. Newest first, so
  // children go before their parents.
  std::sort(doomed.begin(), doomed.end(),
            [](const SceneObject* a, const SceneObject* b) { return a->id_ > b->id_; });
  // unique drops only neighbours, which the sort provides: a root 3 and its child 7, both
  // destroyed, are collected as 3, 7, 7, sorted to 7, 7, 3 and cut to 7, 3.
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  // All marks are set before any list is filtered, since the checks below recognise a doomed child
  // by its own mark.
  for (auto* o : doomed) o->destroy_pending_ = true;
  for (auto* o : doomed) {
    for (const auto& c : o->components_) {
      // Must happen while the components still exist, as remove reads their order_. Only started
      // ones were put in updating_.
      if (c->started_) updating_.remove(c.get());
      by_type_[std::type_index(typeid(*c))].remove(c.get());
    }
  }
  updating_.compact();
  for (auto& [type, components] : by_type_) components.compact();
  // Routines and delayed calls of doomed objects end before the objects go.
  auto dead = [](const std::shared_ptr<Lifeline>& owner) {
    return owner->object == nullptr || owner->object->destroy_pending_;
  };
  for (auto& entry : routines_) {
    if (entry.handle && dead(entry.owner)) {
      // Destroying the handle runs the destructors of the routine's locals, which may still refer
      // to its object.
      entry.handle.destroy();
      entry.handle = {};
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
  std::erase_if(calls_, [&](const DelayedCall& c) { return dead(c.owner); });
  auto gone = [](const Component* c) { return c->object_->destroy_pending_; };
  std::erase_if(start_queue_, gone);
  std::erase_if(waking_, gone);
  std::erase_if(cameras_, gone);
  std::vector<std::unique_ptr<SceneObject>> dying;
  dying.reserve(doomed.size());
  for (auto* o : doomed) {
    // Only a parent that stays needs its child list corrected.
    if (o->parent_ != nullptr && !o->parent_->destroy_pending_)
      std::erase(o->parent_->children_, o);
    // Leaves a null slot behind, so the slot_ of the other objects stays right.
    dying.push_back(std::move(objects_[o->slot_]));
  }
  free_slots_ += dying.size();
  // Closed up once more than half are empty: 51 free of 100, but not 50.
  if (free_slots_ * 2 > objects_.size()) compact_objects();
  // Freed last, when the world's lists are consistent again, because destructors may call back
  // into the world. The order is still newest first.
  for (auto& o : dying) o.reset();
}

void World::compact_objects() {
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o; });
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  free_slots_ = 0;
}

void World::end_of_frame() {
  sweep_destroyed();
  if (pending_load_) {
    // The request is cleared before loading, so a load asked for by the scene's builder is kept
    // for the end of the next frame.
    const std::size_t scene = *pending_load_;
    pending_load_.reset();
    perform_scene_load(scenes_[scene]);
  }
  // Comes after the load, so services see the new scene in the frame that brought it in.
  walk_services([](Service& service) { service.on_end_of_frame(); });
}

// --- scenes -----------------------------------------------------------------

void World::register_scene(std::string name, int build_index, SceneBuilder builder) {
  scenes_.push_back(SceneEntry{std::move(name), build_index, std::move(builder)});
}

const World::SceneEntry* World::scene_by_name(std::string_view name) const {
  for (const auto& s : scenes_) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const World::SceneEntry* World::scene_by_index(int index) const {
  for (const auto& s : scenes_) {
    if (s.build_index == index) return &s;
  }
  return nullptr;
}

bool World::has_scene(std::string_view name) const { return scene_by_name(name) != nullptr; }

void World::load_scene(std::string_view name) {
  const SceneEntry* scene = scene_by_name(name);
  if (scene == nullptr) {
    log("no scene named " + std::string(name));
    return;
  }
  if (in_frame_) {
    // Kept as an index, which stays valid if scenes_ grows and moves. A later request in the same
    // frame replaces this one.
    pending_load_ = static_cast<std::size_t>(scene - scenes_.data());
  } else {
    perform_scene_load(*scene);
  }
}

void World::load_scene(int build_index) {
  const SceneEntry* scene = scene_by_index(build_index);
  if (scene == nullptr) {
    log("no scene with build index " + std::to_string(build_index));
    return;
  }
  if (in_frame_) {
    pending_load_ = static_cast<std::size_t>(scene - scenes_.data());
  } else {
    perform_scene_load(*scene);
  }
}

void World::perform_scene_load(const SceneEntry& scene) {
  // A slowed moment belongs to the scene that slowed it.
  time_scale_ = 1.0f;
  // What the scene left behind is worth keeping through a power cut.
  checkpoint_store();
  // Everything but the surviving objects (and their children) goes.
  for (auto& o : objects_) {
    // Only roots are tested: a child goes or stays with its root, whatever its own survives_ says.
    if (!o || o->parent_ != nullptr || o->survives_) continue;
    destroy(o.get());
  }
  // Swept at once, so the old scene's objects are gone before the builder creates the new ones.
  sweep_destroyed();
  active_index_ = scene.build_index;
  active_name_ = scene.name;
  ++scene_loads_;
  build([&] { scene.builder(*this); });
}

// --- services ---------------------------------------------------------------

void World::add_service(std::type_index key, std::unique_ptr<Service> service) {
  services_changed_ = true;
  // The service being added may replace the one a cached pointer refers to, so both are looked up
  // afresh.
  input_ = nullptr;
  prefs_ = nullptr;
  for (auto& entry : services_) {
    if (entry.key == key) {
      std::unique_ptr<Service> replaced = std::exchange(entry.service, std::move(service));
      // Outside a walk the replaced service is freed on return; during one it may be the very
      // service whose hook is running.
      if (service_walks_ > 0) retired_services_.push_back(std::move(replaced));
      return;
    }
  }
  // Kept sorted by advance order so frame step 6 runs in the documented order.
  const int order = service->advance_order();
  // Goes before the first service of a higher order, so equal orders keep the sequence in which
  // they were added.
  auto at = std::find_if(services_.begin(), services_.end(), [order](const ServiceEntry& e) {
    return e.service->advance_order() > order;
  });
  services_.insert(at, ServiceEntry{key, std::move(service)});
}

Input& World::input() {
  if (input_ == nullptr) input_ = &service<Input>();
  return *input_;
}

Preferences& World::prefs() {
  if (prefs_ != nullptr) return *prefs_;
  const std::type_index key(typeid(Preferences));
  if (Service* found = find_service(key)) {
    prefs_ = static_cast<Preferences*>(found);
    return *prefs_;
  }
  auto store = make_sqlite_preferences(*this, settings_.resolved_data_dir());
  // add_service clears prefs_, so this first call returns the new store through its own reference,
  // and the next call finds and caches it.
  Preferences& ref = *store;
  add_service(key, std::move(store));
  return ref;
}

Physics& World::physics() { return service<Physics>(); }
Advertising& World::ads() { return service<Advertising>(); }

Camera* World::main_camera() const {
  // The first main camera on an active object, in the objects' creation order.
  Camera* found = nullptr;
  for (Camera* camera : cameras_) {
    const SceneObject& o = camera->object();
    if (!camera->is_main || o.destroy_pending_ || !o.active_in_hierarchy()) continue;
    // cameras_ follows registration, which can differ from the objects' creation order, hence the
    // comparison of ids. Of two on one object, the first registered wins.
    if (found == nullptr || o.id_ < found->object().id_) found = camera;
  }
  return found;
}

glm::vec2 World::screen_size() const { return screen_size_; }

void World::set_screen_size(int width, int height) {
  // At least 1 by 1, so that an aspect ratio from a window reported as 0 high does not divide by
  // zero.
  screen_size_ = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

// Nothing locks this list, so post is for the thread that steps the world.
void World::post(std::function<void()> completion) { posted_.push_back(std::move(completion)); }

void World::request_quit() { quit_ = true; }

// --- routines and delayed calls ----------------------------------------------

void World::schedule_routine(SceneObject& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return;
  // The waits read the world from the promise, so it is set before the first resume.
  handle.promise().world = this;
  handle.promise().resume_frame = 0;
  handle.promise().resume_at = 0.0;
  // Runs at once up to its first wait.
  handle.resume();
  if (handle.done()) {
    handle.destroy();
    return;
  }
  routines_.push_back(RoutineEntry{owner.lifeline(), handle});
}

// The plain component pointer is covered by the owner's lifeline, so `component` must belong to
// `owner`. A negative delay counts as 0, due at the next pass over the calls.
void World::schedule_call(SceneObject& owner, Component& component, std::string operation,
                          float delay_seconds) {
  calls_.push_back(DelayedCall{owner.lifeline(),
                               &component,
                               std::move(operation),
                               time_ + std::max(delay_seconds, 0.0f),
                               {}});
}

}  // namespace engine
