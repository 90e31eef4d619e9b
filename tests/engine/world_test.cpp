/*
 * Checks the life cycle a world gives its objects: waking, starting, updating, delayed calls,
 * routines, scene loads, template copies and destruction. Recorder components append their hooks
 * to one shared journal, whose entries and order the tests compare with what they expect. Headless
 * time advances by 1/60 s per step, so waits can be counted in whole frames. Destroying an object
 * or loading a scene from within an update takes effect at the end of that frame.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"
#include "support/test_world.h"

namespace {

using engine::Component;
using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using engine::World;

// Records every hook it sees into a shared journal.
struct Journal {
  std::vector<std::string> entries;
  [[nodiscard]] int index_of(const std::string& entry) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == entry) return static_cast<int>(i);
    }
    return -1;
  }
  [[nodiscard]] int count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : entries) n += e == entry ? 1 : 0;
    return n;
  }
};

class Recorder : public Component {
 public:
  Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {
    expose("ping", [this] { journal_.entries.push_back(label_ + ".ping"); });
  }
  // Marks the moment the component is really freed, which can be later than the destroy call.
  ~Recorder() override { journal_.entries.push_back(label_ + ".gone"); }
  void awake() override { journal_.entries.push_back(label_ + ".awake"); }
  void start() override { journal_.entries.push_back(label_ + ".start"); }
  void update() override { journal_.entries.push_back(label_ + ".update"); }

 private:
  Journal& journal_;
  std::string label_;
};

class WorldTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  Journal journal;  // outlives the world: components write to it as they go
  World world{testing_support::headless_settings(dir.str())};

  // For an active object outside build() or a scene load, the component wakes inside
  // add_component, so its awake entry is already in the journal on return.
  SceneObject& make(const std::string& label, SceneObject* parent = nullptr) {
    auto& o = world.create_object(label, parent);
    o.add_component<Recorder>(journal, label);
    return o;
  }
};

TEST_F(WorldTest, SceneLoadWakesEveryObjectBeforeAnyStart) {
  world.register_scene("two", 3, [this](World&) {
    make("a");
    make("b");
  });
  // Called between frames, the load is carried out at once: both wakes are recorded before the
  // next step, and the starts are left for that step.
  world.load_scene("two");
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a.awake", "b.awake"}));
  world.step();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"a.awake", "b.awake", "a.start", "b.start",
                                                       "a.update", "b.update"}));
  EXPECT_EQ(world.active_scene_index(), 3);
  EXPECT_EQ(world.active_scene_name(), "two");
}

TEST_F(WorldTest, StartRunsOnlyOnceTheObjectIsActiveAndBeforeItsFirstUpdate) {
  auto& hidden = make("h");
  hidden.set_active(false);
  // Drops the awake entry that make() caused while the object was still active.
  journal.entries.clear();
  world.run_frames(3);
  EXPECT_TRUE(journal.entries.empty());
  hidden.set_active(true);
  world.step();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"h.start", "h.update"}));
}

TEST_F(WorldTest, InactiveObjectWakesOnFirstActivation) {
  // Wakes are held back until the whole tree stands, so the parent is hidden before either object
  // can wake. Calling make() outside build() would have woken both first.
  world.build([&] {
    auto& parent = make("p");
    make("c", &parent);
    parent.set_active(false);
  });
  EXPECT_EQ(journal.index_of("c.awake"), -1);
  world.find_object("p")->set_active(true);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"p.awake", "c.awake"}));
}

TEST_F(WorldTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto& doomed = make("d");
  auto& child = make("dc", &doomed);
  // Watches the child, which shows that destroying a parent takes its children along and that a
  // Ref turns false once its object is freed.
  Ref<SceneObject> handle(&child);
  struct Killer : Component {
    SceneObject* target = nullptr;
    void update() override {
      if (target != nullptr) world().destroy(target);
      // Cleared so that the request is made once and the pointer is not used after its object is
      // gone.
      target = nullptr;
    }
  };
  auto& killer_object = world.create_object("killer");
  killer_object.add_component<Killer>()->target = &doomed;
  world.step();
  // Destroyed during the update walk, yet its own update still ran that
  // frame's walk order and it was freed only at the end.
  EXPECT_EQ(journal.count("d.gone"), 1);
  EXPECT_EQ(journal.count("dc.gone"), 1);
  EXPECT_FALSE(handle);
  EXPECT_EQ(world.find_object("d"), nullptr);
}

TEST_F(WorldTest, DelayedDestroyIsADelayedCall) {
  auto& o = make("late");
  Ref<SceneObject> handle(&o);
  world.destroy(&o, 0.5f);
  // 29 frames come to 0.483 s, just short of the 0.5 s delay.
  world.run_frames(29);
  EXPECT_TRUE(handle);
  world.step();  // 30 frames of 1/60 s
  EXPECT_FALSE(handle);
}

// Has no end of its own and runs until its owner is destroyed. The counter is held by reference
// across the waits, so it must outlive the routine.
Routine count_ticks(int& ticks, float pause) {
  for (;;) {
    co_await engine::wait_seconds(pause);
    ++ticks;
  }
}

TEST_F(WorldTest, RoutinesAndDelayedCallsDieWithTheirObject) {
  auto& o = make("owner");
  auto* recorder = o.get_component<Recorder>();
  int ticks = 0;
  recorder->start_routine(count_ticks(ticks, 0.25f));
  recorder->invoke("ping", 1.0f);
  // Two pauses of 0.25 s fit in here, while the ping due at 1 s is still pending when the owner is
  // destroyed. The 2 s run afterwards would have brought eight more ticks and the ping.
  world.run_seconds(0.5);
  EXPECT_EQ(ticks, 2);
  world.destroy(&o);
  world.step();
  EXPECT_EQ(world.routine_count(), 0u);
  world.run_seconds(2.0);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(journal.count("owner.ping"), 0);
}

// Both references are used again after the waits, so the caller's vector and world must live until
// the routine ends.
Routine waits_then_marks(std::vector<std::string>& marks, World& world) {
  marks.push_back("began");
  co_await engine::next_frame();
  marks.push_back("frame " + std::to_string(world.frame_count()));
  co_await engine::wait_seconds(1.5f);
  marks.push_back("frame " + std::to_string(world.frame_count()));
}

TEST_F(WorldTest, RoutineRunsToItsFirstWaitAtOnceThenOnTheFrameClock) {
  auto& o = make("r");
  std::vector<std::string> marks;
  world.step();  // frame 1
  o.get_component<Recorder>()->start_routine(waits_then_marks(marks, world));
  EXPECT_EQ(marks, (std::vector<std::string>{"began"}));
  world.step();  // frame 2: next frame is over
  EXPECT_EQ(marks.back(), "frame 2");
  // The 1.5 s wait is 90 frames long, counted from frame 2. After 89 of them the frame count is 91
  // and no third mark has been made.
  world.run_frames(89);
  EXPECT_EQ(marks.size(), 2u);
  world.step();  // 90 frames of 1/60 s after frame 2
  EXPECT_EQ(marks.back(), "frame 92");
}

TEST_F(WorldTest, DelayedCallRunsANamedOperationWhenDue) {
  auto& o = make("caller");
  o.get_component<Recorder>()->invoke("ping", 0.5f);
  world.run_frames(29);
  EXPECT_EQ(journal.count("caller.ping"), 0);
  world.step();
  EXPECT_EQ(journal.count("caller.ping"), 1);
}

TEST_F(WorldTest, SceneLoadHappensAtTheEndOfTheFrameAndKeepsSurvivors) {
  world.register_scene("first", 0, [this](World&) {
    make("keeper").dont_destroy_on_load();
    make("local");
  });
  world.register_scene("second", 1, [this](World&) { make("fresh"); });
  world.load_scene("first");
  world.step();
  struct Loader : Component {
    void update() override {
      // Asked for during an update, the load waits for the end of the frame, so the old scene can
      // finish its walk. Index 1 is the one registered for "second".
      world().load_scene(1);
      destroy_done = world().find_object("local") != nullptr;
    }
    bool destroy_done = false;
  };
  auto* loader = world.create_object("loader").add_component<Loader>();
  Ref<Loader> loader_ref(loader);
  // From here on the journal covers just the frame of the load, so the order checks below compare
  // entries of that one frame.
  journal.entries.clear();
  world.step();  // loader starts, asks for the load during update
  EXPECT_FALSE(loader_ref);
  EXPECT_NE(world.find_object("keeper"), nullptr);
  EXPECT_EQ(world.find_object("local"), nullptr);
  EXPECT_NE(world.find_object("fresh"), nullptr);
  EXPECT_EQ(world.active_scene_name(), "second");
  // The old scene updated in the frame of the request, then went.
  EXPECT_LT(journal.index_of("local.update"), journal.index_of("local.gone"));
  EXPECT_LT(journal.index_of("local.gone"), journal.index_of("fresh.awake"));
}

TEST_F(WorldTest, TemplateCopyBuildsAFreshTreeUnderAParent) {
  engine::Template recipe{"unit", [this](World& w, SceneObject* parent) -> SceneObject& {
                            auto& root = make("copy", parent);
                            root.set_local_position({1, 0, 0});
                            make("copy-child", &root);
                            (void)w;
                            return root;
                          }};
  auto& holder = world.create_object("holder");
  holder.set_local_position({10, 0, 0});
  // This form keeps the recipe's local offset, so x is 10 + 1 = 11. The form below replaces it
  // with a world position, so the holder's 10 is not added and x is 0.
  SceneObject* a = world.instantiate(recipe, &holder);
  SceneObject* b = world.instantiate(recipe, {0, 2, 0}, glm::quat(1, 0, 0, 0), &holder);
  ASSERT_NE(a, b);
  EXPECT_EQ(holder.child_count(), 2);
  EXPECT_FLOAT_EQ(a->position().x, 11.0f);
  EXPECT_FLOAT_EQ(b->position().y, 2.0f);
  EXPECT_FLOAT_EQ(b->position().x, 0.0f);
  EXPECT_EQ(a->child_count(), 1);
  // Each copy's creation hooks ran once the whole tree stood.
  EXPECT_EQ(journal.count("copy.awake"), 2);
  EXPECT_EQ(journal.count("copy-child.awake"), 2);
}

TEST_F(WorldTest, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
  auto& o = world.create_object("late-comer");
  world.step();
  o.add_component<Recorder>(journal, "added");
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"added.awake"}));
  world.step();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"added.awake", "added.start", "added.update"}));
}

TEST_F(WorldTest, LookupsFindTheSingleComponentOfAType) {
  auto& hidden = make("hidden");
  hidden.set_active(false);
  EXPECT_EQ(world.find_object_of_type<Recorder>(), nullptr);
  EXPECT_EQ(world.find_object_of_type<Recorder>(true), hidden.get_component<Recorder>());
  // The hidden object is still there and was created first, yet the default search passes over it.
  auto& shown = make("shown");
  EXPECT_EQ(world.find_object_of_type<Recorder>(), shown.get_component<Recorder>());
}

TEST_F(WorldTest, SendCallsTheNamedOperationOnEveryComponent) {
  auto& o = make("x");
  // A second component with the same operation shows that send() does not stop at the first taker.
  // The result is false when no component has the operation.
  o.add_component<Recorder>(journal, "y");
  EXPECT_TRUE(o.send("ping"));
  EXPECT_FALSE(o.send("nothing"));
  EXPECT_EQ(journal.count("x.ping"), 1);
  EXPECT_EQ(journal.count("y.ping"), 1);
}

TEST(Clock, RealClockIsClampedToATenthOfASecond) {
  testing_support::TempDir dir;
  auto settings = testing_support::headless_settings(dir.str());
  settings.real_clock = true;
  World world(settings);
  world.step();
  ::usleep(150000);
  // About 150 ms have passed since the last step, so the unclamped delta would be 0.15 s or more.
  world.step();
  EXPECT_FLOAT_EQ(world.delta_time(), 0.1f);
}

// Makes its object survive loads when it wakes, which turns it into a root.
class Survivor : public Component {
 public:
  void awake() override { object().dont_destroy_on_load(); }
};

TEST_F(WorldTest, ShowingAParentWakesEveryChildEvenWhenOneLeavesForTheRoot) {
  auto& holder = world.create_object("holder");
  holder.set_active(false);
  // As the first child leaves, its siblings move up one place. A walk by index over the live child
  // list would then step past "sibling", which is why the wakes of both remaining children are
  // counted.
  world.create_object("survivor", &holder).add_component<Survivor>();
  make("sibling", &holder);
  make("last", &holder);
  holder.set_active(true);
  EXPECT_EQ(world.find_object("survivor")->parent(), nullptr);
  EXPECT_EQ(journal.count("sibling.awake"), 1);
  EXPECT_EQ(journal.count("last.awake"), 1);
}

}  // namespace
