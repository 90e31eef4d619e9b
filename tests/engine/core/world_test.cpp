/*
 * Pins down the order in which a world runs its objects: waking, starting, updating, delayed
 * calls, routines, scene loads and destruction at the end of a frame. Most tests attach recorders
 * that write their hooks into a shared journal, step the world by a known number of frames, then
 * compare the journal or the counts. Others rebuild a value by hand, such as visibility or
 * placement, and compare it with what the world keeps. Frames last 1/60 s unless the real clock is
 * switched on, so times turn into exact frame counts.
 */
#include "platform/world.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/service.h"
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
  // Gives the first position of an entry, or -1 when it was never recorded. Since -1 is below
  // every real position, a missing entry compares as earlier than a recorded one.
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
  // Keeps a reference to the journal, which must therefore outlive the component. Exposing "ping"
  // by name is what lets both invoke and send reach it.
  Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {
    expose("ping", [this] { journal_.entries.push_back(label_ + ".ping"); });
  }
  // Written when the component is really freed, so it tells the end of an object apart from the
  // request to destroy it.
  ~Recorder() override { journal_.entries.push_back(label_ + ".gone"); }
  void awake() override { journal_.entries.push_back(label_ + ".awake"); }
  void start() override { journal_.entries.push_back(label_ + ".start"); }
  void update() override { journal_.entries.push_back(label_ + ".update"); }

 private:
  Journal& journal_;
  std::string label_;
};

// Starts and then has nothing to do each frame.
class OnStartOnly : public Component {
 public:
  void start() override { started_once = true; }
  bool started_once = false;
};

class WorldTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the folder is still there while the world, which
  // was given its path, is torn down.
  testing_support::TempDir dir;
  Journal journal;  // outlives the world: components write to it as they go
  World world{testing_support::headless_settings(dir.str())};

  // The recorder carries the same label as its object, so a journal entry such as "a.start" names
  // the object too. Outside a build, scene load or template the recorder wakes inside this call;
  // tests that do not care about that entry clear the journal afterwards.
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
  // Called between frames, the load is carried out at once: both objects exist and are awake
  // before any step. A load asked for during an update waits for the end of that frame instead.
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
  // The object was awake before it was hidden, so its "h.awake" entry is dropped here; what
  // follows can only be start or update.
  journal.entries.clear();
  world.run_frames(3);
  EXPECT_TRUE(journal.entries.empty());
  hidden.set_active(true);
  world.step();
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"h.start", "h.update"}));
}

TEST_F(WorldTest, InactiveObjectWakesOnFirstActivation) {
  // A build holds the creation hooks back until its function returns. By then the parent is
  // hidden, so neither object wakes.
  world.build([&] {
    auto& parent = make("p");
    make("c", &parent);
    parent.set_active(false);
  });
  EXPECT_EQ(journal.index_of("c.awake"), -1);
  world.find_object("p")->set_active(true);
  // Waking happens inside set_active, parent before child, without a frame being stepped.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"p.awake", "c.awake"}));
}

TEST_F(WorldTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto& doomed = make("d");
  auto& child = make("dc", &doomed);
  // A Ref turns false once its object is freed, so it can be tested afterwards where a plain
  // pointer would dangle.
  Ref<SceneObject> handle(&child);
  struct Killer : Component {
    SceneObject* target = nullptr;
    void update() override {
      if (target != nullptr) world().destroy(target);
      // Cleared after the first request, so a later update would not pass a pointer to a freed
      // object.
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
  // Half a second is 30 frames of 1/60 s: after 29 the object must still be there, and the next
  // step removes it.
  world.run_frames(29);
  EXPECT_TRUE(handle);
  world.step();  // 30 frames of 1/60 s
  EXPECT_FALSE(handle);
}

// Never finishes by itself; it ends when its owner is destroyed. The counter is held by reference
// across every wait, so it must outlive the routine.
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
  // 30 frames with a pause of 15 give two ticks. The ping is due after 60, so it is still pending
  // when the owner is destroyed.
  world.run_seconds(0.5);
  EXPECT_EQ(ticks, 2);
  world.destroy(&o);
  world.step();
  EXPECT_EQ(world.routine_count(), 0u);
  // Runs well past the moments when the next tick and the ping would have come, to show that
  // neither was left behind.
  world.run_seconds(2.0);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(journal.count("owner.ping"), 0);
}

// Both arguments are references kept in the suspended routine, so the caller's list and world must
// live until it is done.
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
  // Starting the routine runs its body up to the first wait before this call returns, hence
  // "began" without a step.
  o.get_component<Recorder>()->start_routine(waits_then_marks(marks, world));
  EXPECT_EQ(marks, (std::vector<std::string>{"began"}));
  world.step();  // frame 2: next frame is over
  EXPECT_EQ(marks.back(), "frame 2");
  // The wait of 1.5 s began in frame 2 and lasts 90 frames, so it ends in frame 92. These 89
  // frames reach frame 91, one short of it.
  world.run_frames(89);
  EXPECT_EQ(marks.size(), 2u);
  world.step();  // 90 frames of 1/60 s after frame 2
  EXPECT_EQ(marks.back(), "frame 92");
}

TEST_F(WorldTest, DelayedCallRunsANamedOperationWhenDue) {
  auto& o = make("caller");
  // 0.5 s is 30 frames: the call must be absent after 29 and made once after the next.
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
      // Asked for by index, 1, where the earlier load went by name. The walk is in progress, so
      // the old scene has to stay whole until the frame ends.
      world().load_scene(1);
      destroy_done = world().find_object("local") != nullptr;
    }
    bool destroy_done = false;
  };
  auto* loader = world.create_object("loader").add_component<Loader>();
  // The loader belongs to the scene being replaced and dies with it. The Ref lets the test see
  // that without touching the freed component.
  Ref<Loader> loader_ref(loader);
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
  // The recipe sets its own local position and passes the given parent on, so the copy hangs under
  // the holder from the start.
  engine::Template recipe{"unit", [this](World& w, SceneObject* parent) -> SceneObject& {
                            auto& root = make("copy", parent);
                            root.set_local_position({1, 0, 0});
                            make("copy-child", &root);
                            (void)w;
                            return root;
                          }};
  auto& holder = world.create_object("holder");
  holder.set_local_position({10, 0, 0});
  // Without a position the recipe's own is kept as local: 10 from the holder plus 1 gives a world
  // x of 11.
  SceneObject* a = world.instantiate(recipe, &holder);
  // The position given here is a world position and replaces the recipe's: x reads 0 even though
  // the holder stands at 10. The quaternion lists w first, so 1, 0, 0, 0 means no turn.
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
  // Added between frames to an object that is already active, the component wakes inside this
  // call; its start and first update both come with the next step.
  o.add_component<Recorder>(journal, "added");
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"added.awake"}));
  world.step();
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"added.awake", "added.start", "added.update"}));
}

TEST_F(WorldTest, LookupsFindTheSingleComponentOfAType) {
  auto& hidden = make("hidden");
  hidden.set_active(false);
  EXPECT_EQ(world.find_object_of_type<Recorder>(), nullptr);
  // Passing true includes hidden objects. Without it the hidden recorder is passed over, even
  // though it was created before the shown one.
  EXPECT_EQ(world.find_object_of_type<Recorder>(true), hidden.get_component<Recorder>());
  auto& shown = make("shown");
  EXPECT_EQ(world.find_object_of_type<Recorder>(), shown.get_component<Recorder>());
}

// A kind made from the recorder: found by the recorder's look-ups, never
// among the recorder's exact type.
class LoudRecorder : public Recorder {
 public:
  using Recorder::Recorder;
};

TEST_F(WorldTest, ComponentsOfAnExactTypeLeaveOutTheirKinTheHiddenAndTheDestroyed) {
  auto& first = make("first");
  auto& hidden = make("hidden");
  auto& gone = make("gone");
  world.create_object("kin").add_component<LoudRecorder>(journal, "kin");
  auto& last = make("last");
  hidden.set_active(false);
  // Destruction is only requested here and no frame has ended, yet both lists below must already
  // leave the object out, even the one that includes hidden objects.
  world.destroy(&gone);
  auto labels = [](const std::vector<Recorder*>& found) {
    std::vector<std::string> out;
    for (const Recorder* r : found) out.push_back(r->object().name);
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(labels(world.components_of_exact_type<Recorder>()), (Names{"first", "last"}));
  EXPECT_EQ(labels(world.components_of_exact_type<Recorder>(true)),
            (Names{"first", "hidden", "last"}));
  world.step();
  world.destroy(&first);
  world.step();
  hidden.set_active(true);
  // Shown again, "hidden" comes before "last" because the list follows creation order and not the
  // order of showing.
  EXPECT_EQ(labels(world.components_of_exact_type<Recorder>()), (Names{"hidden", "last"}));
  EXPECT_EQ(world.components_of_exact_type<LoudRecorder>().size(), 1u);
  EXPECT_TRUE(world.components_of_exact_type<engine::Camera>().empty());
  (void)last;
}

// Whether an object is shown is kept, not looked up: after any mix of
// showing, hiding and moving between parents it is what a walk up its
// parents says.
TEST_F(WorldTest, ShownFollowsEveryShowHideAndMoveAbove) {
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 12; ++i) {
    SceneObject* parent = i == 0 ? nullptr : objects[static_cast<std::size_t>((i * 7) % i)];
    // A character first: GCC 12 warns wrongly on a short literal before a string at -O3.
    objects.push_back(&world.create_object('o' + std::to_string(i), parent));
  }
  // Works the answer out from scratch: an object is shown when it and every object above it are
  // switched on. It must not use active_in_hierarchy, the kept value under test.
  auto walked = [](const SceneObject* o) {
    for (; o != nullptr; o = o->parent()) {
      if (!o->active_self()) return false;
    }
    return true;
  };
  // A fixed seed makes the 600 moves the same in every run, so the move number in a failure
  // message can be reproduced.
  engine::Random random(7);
  for (int move = 0; move < 600; ++move) {
    SceneObject& o = *objects[static_cast<std::size_t>(random.range(0, 12))];
    const int kind = random.range(0, 3);
    if (kind == 0) {
      o.set_active(!o.active_self());
    } else if (kind == 1) {
      // The chosen parent may be the object itself or one of its descendants. Such a move has to
      // be refused, or the walk up the parents would never end.
      o.set_parent(objects[static_cast<std::size_t>(random.range(0, 12))]);  // cycles refused
    } else {
      o.set_parent(nullptr, false);
    }
    if (move % 50 == 0) world.step();
    // Every object is checked after every move, since one change can alter the state of a whole
    // branch below it.
    for (const SceneObject* each : objects) {
      ASSERT_EQ(each->active_in_hierarchy(), walked(each)) << each->name << " after move " << move;
    }
  }
}

// A component whose class has no per-frame hook leaves the frames; the
// others go on in order, also after many idle ones are destroyed.
TEST_F(WorldTest, IdleComponentsLeaveTheFramesWithoutDisturbingTheOthers) {
  std::vector<SceneObject*> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(&world.create_object("idle"));
    idle.back()->add_component<OnStartOnly>();
    // Created among the idle objects, with idle ones on both sides, so dropping and destroying
    // them has to close up around it.
    if (i == 20) make("busy");
  }
  world.run_frames(3);
  for (SceneObject* o : idle) world.destroy(o);
  world.run_frames(2);
  make("late");
  world.run_frames(2);
  // The busy object was there for 3 + 2 + 2 = 7 frames, the late one only for the last 2.
  EXPECT_EQ(journal.count("busy.update"), 7);
  EXPECT_EQ(journal.count("late.update"), 2);
  EXPECT_LT(journal.index_of("busy.start"), journal.index_of("busy.update"));
}

TEST_F(WorldTest, SendCallsTheNamedOperationOnEveryComponent) {
  auto& o = make("x");
  o.add_component<Recorder>(journal, "y");
  // One call reaches both recorders on the object. The result tells whether some component knew
  // the name, so an unknown one gives false.
  EXPECT_TRUE(o.send("ping"));
  EXPECT_FALSE(o.send("nothing"));
  EXPECT_EQ(journal.count("x.ping"), 1);
  EXPECT_EQ(journal.count("y.ping"), 1);
}

// Runs a function from its start hook.
class OnStart : public Component {
 public:
  explicit OnStart(std::function<void()> action) : action_(std::move(action)) {}
  void start() override { action_(); }

 private:
  std::function<void()> action_;
};

// Every way a waiting component's object becomes active: the start hook runs
// once, on the next frame, before the first update, and never again.
struct Activation {
  // Also used as the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  const char* way;
  // Builds "w" (with its recorder) out of sight and returns the move that shows it.
  std::function<std::function<void()>(World&, Journal&)> arrange;
};

// Plays the part of make for the arrangements below, which are built outside the fixture. The name
// is fixed to "w" because the test finds the object and its journal entries by it.
SceneObject& recorded(World& world, Journal& journal, SceneObject* parent = nullptr) {
  SceneObject& w = world.create_object("w", parent);
  w.add_component<Recorder>(journal, "w");
  return w;
}

class Activations : public WorldTest, public ::testing::WithParamInterface<Activation> {};

TEST_P(Activations, StartRunsOnceBeforeTheFirstUpdate) {
  // The arrangement leaves "w" hidden and returns the function that shows it. Whatever that
  // function refers to must belong to the world, because the locals of the arrangement are gone by
  // then.
  const std::function<void()> show = GetParam().arrange(world, journal);
  world.run_frames(3);
  EXPECT_EQ(journal.count("w.start"), 0);
  EXPECT_EQ(journal.count("w.update"), 0);
  show();
  world.step();
  ASSERT_EQ(journal.count("w.start"), 1);
  EXPECT_LT(journal.index_of("w.start"), journal.index_of("w.update"));
  EXPECT_EQ(journal.count("w.update"), 1);
  // Hidden and shown again: updates go on, the start hook does not come back.
  SceneObject& w = *world.find_object("w");
  // The hidden frame adds no update and the two shown ones add one each, so the count goes from 1
  // to 3.
  w.set_active(false);
  world.step();
  w.set_active(true);
  world.run_frames(2);
  EXPECT_EQ(journal.count("w.start"), 1);
  EXPECT_EQ(journal.count("w.update"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Activations,
    ::testing::Values(
        Activation{"shown",
                   [](World& world, Journal& journal) {
                     SceneObject& w = recorded(world, journal);
                     w.set_active(false);
                     // Capturing the reference w refers to the object itself, which the world
                     // owns, so it stays valid after the arrangement has returned.
                     return std::function<void()>([&w] { w.set_active(true); });
                   }},
        Activation{"parent_shown",
                   [](World& world, Journal& journal) {
                     SceneObject& parent = world.create_object("parent");
                     recorded(world, journal, &parent);
                     parent.set_active(false);
                     return std::function<void()>([&parent] { parent.set_active(true); });
                   }},
        Activation{"grandparent_shown_in_a_build",
                   [](World& world, Journal& journal) {
                     SceneObject* top = nullptr;
                     // Inside the build nothing wakes before the top is hidden, so in this case
                     // "w" has not even woken when it is shown.
                     world.build([&] {
                       top = &world.create_object("top");
                       SceneObject& middle = world.create_object("middle", top);
                       recorded(world, journal, &middle);
                       top->set_active(false);
                     });
                     // Here top is a local pointer, so it is captured by copy; a reference to it
                     // would dangle once the arrangement returns.
                     return std::function<void()>([top] { top->set_active(true); });
                   }},
        Activation{"moved_under_a_shown_parent",
                   [](World& world, Journal& journal) {
                     SceneObject& hidden = world.create_object("hidden");
                     hidden.set_active(false);
                     SceneObject& shown = world.create_object("shown");
                     // Created under a parent that is already hidden, so "w" itself is switched on
                     // and only its place in the tree keeps it out of sight.
                     SceneObject& w = recorded(world, journal, &hidden);
                     return std::function<void()>([&w, &shown] { w.set_parent(&shown); });
                   }},
        Activation{"moved_to_the_root",
                   [](World& world, Journal& journal) {
                     SceneObject& hidden = world.create_object("hidden");
                     hidden.set_active(false);
                     SceneObject& w = recorded(world, journal, &hidden);
                     return std::function<void()>([&w] { w.set_parent(nullptr, false); });
                   }},
        Activation{"shown_by_a_start_hook",
                   [](World& world, Journal& journal) {
                     SceneObject& w = recorded(world, journal);
                     w.set_active(false);
                     // This way steps a frame of its own. In that frame the turn of "w" has
                     // already passed when the shower starts, so its start and first update fall
                     // in the step the test makes next.
                     return std::function<void()>([&world, &w] {
                       world.create_object("shower").add_component<OnStart>(
                           [&w] { w.set_active(true); });
                       // The shower starts this frame and shows w, created before it.
                       world.step();
                     });
                   }}),
    [](const auto& info) { return std::string(info.param.way); });

TEST_F(WorldTest, ComponentsShownByAStartHookStartInCreationOrder) {
  auto& early = make("early");
  early.set_active(false);
  // The objects are looked up by name when the hook runs, because "later" does not exist yet when
  // this function is made.
  world.create_object("shower").add_component<OnStart>([&] {
    world.find_object("early")->set_active(true);
    world.find_object("later")->set_active(true);
  });
  auto& later = make("later");
  later.set_active(false);
  journal.entries.clear();
  world.step();
  // Later than the shower: its turn in this frame's start hooks is still to come.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"later.start", "later.update"}));
  journal.entries.clear();
  world.step();
  // The early object's turn had passed in the frame it was shown, so it starts one frame
  // afterwards, and does not update before it has started.
  EXPECT_EQ(journal.entries,
            (std::vector<std::string>{"early.start", "early.update", "later.update"}));
}

TEST_F(WorldTest, DestroyingTreesInsideTreesTakesEachObjectOnce) {
  auto& top = make("top");
  auto& middle = make("middle", &top);
  make("leaf", &middle);
  auto& other = make("other");
  std::vector<Ref<SceneObject>> many;
  for (int i = 0; i < 40; ++i) many.emplace_back(&make("many" + std::to_string(i)));
  world.step();
  journal.entries.clear();
  world.destroy(&middle);
  // The middle object is now doomed twice, by its own request and as part of this tree, and the
  // next line repeats the request for the top. Each object must still be freed once.
  world.destroy(&top);
  world.destroy(&top);
  for (int i = 0; i < 40; i += 2) world.destroy(many[static_cast<std::size_t>(i)].get());
  world.step();
  for (const char* label : {"top", "middle", "leaf", "many0", "many38"}) {
    EXPECT_EQ(journal.count(std::string(label) + ".gone"), 1) << label;
  }
  // Children go before their parents.
  EXPECT_LT(journal.index_of("leaf.gone"), journal.index_of("middle.gone"));
  EXPECT_LT(journal.index_of("middle.gone"), journal.index_of("top.gone"));
  // 44 objects were made: top, middle, leaf, other and 40 more. Three go with the tree and 20 with
  // the even numbers, which leaves 21.
  EXPECT_EQ(world.object_count(), 21u);
  EXPECT_EQ(world.objects().size(), 21u);
  EXPECT_EQ(world.find_object("many39"), many[39].get());
  EXPECT_EQ(world.find_object("top"), nullptr);
  // The survivors update in creation order.
  journal.entries.clear();
  world.step();
  EXPECT_EQ(journal.entries.front(), "other.update");
  EXPECT_EQ(journal.entries[1], "many1.update");
  EXPECT_EQ(journal.entries.back(), "many39.update");
  EXPECT_EQ(other.child_count(), 0);
}

// The world placement of a child follows every change above it.
TEST_F(WorldTest, WorldPlacementFollowsEveryMoveAbove) {
  auto& top = world.create_object("top");
  auto& middle = world.create_object("middle", &top);
  auto& leaf = world.create_object("leaf", &middle);
  // An offset from the middle object's origin is needed: at the origin the leaf would not move
  // when the middle turns.
  leaf.set_local_position({0.0f, 0.0f, 1.0f});
  // Rebuilds the leaf's world position from local values, applying scale, then turn, then shift at
  // each level, with the top outermost. It is valid only while the middle hangs under the top; the
  // loop handles the other case itself.
  auto chain = [&] {
    glm::mat4 m(1.0f);
    for (const SceneObject* o : {&top, &middle}) {
      m = m * glm::translate(glm::mat4(1.0f), o->local_position()) *
          glm::mat4_cast(o->local_rotation()) * glm::scale(glm::mat4(1.0f), o->local_scale());
    }
    return glm::vec3(m * glm::vec4(leaf.local_position(), 1.0f));
  };
  const std::vector<std::function<void()>> moves = {
      [&] {
        top.set_position({3.0f, 0.0f, 0.0f});
      },
      [&] {
        middle.set_local_rotation(engine::quat_from_euler_degrees({0.0f, 90.0f, 0.0f}));
      },
      [&] {
        top.set_local_scale({2.0f, 2.0f, 2.0f});
      },
      [&] {
        middle.set_euler_angles({0.0f, 180.0f, 0.0f});
      },
      [&] { middle.set_parent(nullptr, false); },
      [&] { middle.set_parent(&top, false); },
  };
  for (std::size_t i = 0; i < moves.size(); ++i) {
    (void)leaf.position();  // keeps the values built before the move
    // The leaf was read just before, so a position kept from that read and not dropped by this
    // move would show up as a wrong distance.
    moves[i]();
    const glm::vec3 expected =
        middle.parent() != nullptr
            ? chain()
            : glm::vec3(glm::translate(glm::mat4(1.0f), middle.local_position()) *
                        glm::mat4_cast(middle.local_rotation()) *
                        glm::scale(glm::mat4(1.0f), middle.local_scale()) *
                        glm::vec4(leaf.local_position(), 1.0f));
    EXPECT_LT(glm::distance(leaf.position(), expected), 1e-5f) << "move " << i;
  }
  // The top was never turned and the middle ends at 180 degrees about y, so the leaf's forward
  // direction is reversed.
  EXPECT_LT(glm::distance(leaf.rotation() * glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)), 1e-5f);
}

// A move keeps the turns below and a scale keeps them too, but whatever was
// read before a change, every value read after it is built afresh.
TEST_F(WorldTest, KeptTurnsAndScalesFollowEveryChangeAbove) {
  auto& top = world.create_object("top");
  auto& middle = world.create_object("middle", &top);
  auto& leaf = world.create_object("leaf", &middle);
  auto& other = world.create_object("other");
  other.set_local_scale({3.0f, 3.0f, 3.0f});
  other.set_euler_angles({0.0f, 45.0f, 0.0f});
  leaf.set_local_scale({0.5f, 0.5f, 0.5f});
  leaf.set_euler_angles({10.0f, 0.0f, 0.0f});
  // Each round changes every value again (a write of the same value is no
  // change at all).
  float k = 1.0f;
  // The functions hold k by reference, so raising it between rounds changes the values they write.
  // Their order matters too: each change acts on the tree the ones before it left.
  const std::vector<std::function<void()>> changes = {
      [&] {
        top.set_position({3.0f * k, 0.0f, 0.0f});
      },
      [&] {
        middle.set_euler_angles({0.0f, 90.0f + k, 0.0f});
      },
      [&] {
        top.set_local_scale({2.0f * k, 2.0f * k, 2.0f * k});
      },
      [&] {
        middle.set_local_scale({1.0f, 4.0f * k, 1.0f});
      },
      [&] {
        middle.set_local_scale({4.0f * k, 4.0f * k, 4.0f * k});
      },
      [&] { middle.set_parent(&other, false); },
      [&] {
        other.set_local_scale({0.0f, 0.0f, 0.0f});
      },
      [&] {
        other.set_local_scale({k, k, k});
      },
      [&] { middle.set_parent(&top, true); },
  };
  // What the leaf reads before each change: nothing, its turn, its scale, or
  // everything (a kept value below a dropped one would go stale).
  const std::vector<std::function<void()>> reads = {
      [] {},
      [&] { (void)leaf.rotation(); },
      [&] { (void)middle.uniform_scale(); },
      [&] {
        (void)leaf.position();
        (void)leaf.rotation();
        (void)leaf.uniform_scale();
      },
  };
  // Each round pairs one kind of reading with all the changes. k takes the values 1, 1.75, 2.5 and
  // 3.25.
  for (std::size_t r = 0; r < reads.size(); ++r) {
    k = 1.0f + 0.75f * static_cast<float>(r);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      reads[r]();
      changes[i]();
      glm::quat turn = leaf.local_rotation();
      std::optional<float> scale = 1.0f;
      for (const SceneObject* o = &leaf; o != nullptr; o = o->parent()) {
        const glm::vec3 s = o->local_scale();
        // One level with unequal or zero scale leaves the whole chain without a uniform scale:
        // once emptied, the value is not filled again further up. In the first round the scale 1,
        // 4, 1 on the middle does this.
        if (s.x != s.y || s.y != s.z || s.x == 0.0f) scale.reset();
        if (scale) *scale *= s.x;
        // A parent's turn is applied after the child's, so it is multiplied on the left while the
        // walk goes upwards.
        if (o->parent() != nullptr) turn = o->parent()->local_rotation() * turn;
      }
      // The four components are compared directly, so a result with all signs flipped would fail
      // although it describes the same turn.
      const glm::quat read = leaf.rotation();
      EXPECT_LT(glm::length(
                    glm::vec4(read.x - turn.x, read.y - turn.y, read.z - turn.z, read.w - turn.w)),
                1e-5f)
          << "read " << r << ", change " << i;
      // Compared without a tolerance, and empty must match empty. With k at 1.75, the leaf's 0.5,
      // the middle's 7 and the top's 3.5 give 12.25, which a float holds exactly.
      EXPECT_EQ(leaf.uniform_scale(), scale) << "read " << r << ", change " << i;
    }
  }
}

TEST_F(WorldTest, TheMainCameraIsTheFirstShownOne) {
  auto& first = world.create_object("first");
  auto* a = first.add_component<engine::Camera>();
  auto& second = world.create_object("second");
  auto* b = second.add_component<engine::Camera>();
  EXPECT_EQ(world.main_camera(), a);
  first.set_active(false);
  EXPECT_EQ(world.main_camera(), b);
  first.set_active(true);
  // Shown is not enough: a camera with this flag cleared is passed over. Once the second camera is
  // destroyed as well, there is no main camera.
  a->is_main = false;
  EXPECT_EQ(world.main_camera(), b);
  world.destroy(&second);
  world.step();
  EXPECT_EQ(world.main_camera(), nullptr);
  a->is_main = true;
  EXPECT_EQ(world.main_camera(), a);
}

TEST(Clock, RealClockIsClampedToATenthOfASecond) {
  testing_support::TempDir dir;
  auto settings = testing_support::headless_settings(dir.str());
  // Must be set before the world is built from these settings; the other tests rely on the fixed
  // 1/60 s frame.
  settings.real_clock = true;
  World world(settings);
  world.step();
  ::usleep(150000);
  world.step();
  // At least 0.15 s passed between the two steps, but the frame may report no more than 0.1.
  EXPECT_FLOAT_EQ(world.delta_time(), 0.1f);
}

// Makes its object survive loads when it wakes, which turns it into a root.
class Survivor : public Component {
 public:
  // Runs while the parent is waking its children and takes this object out from under that parent,
  // so the set of children changes during the walk.
  void awake() override { object().dont_destroy_on_load(); }
};

TEST_F(WorldTest, ShowingAParentWakesEveryChildEvenWhenOneLeavesForTheRoot) {
  auto& holder = world.create_object("holder");
  // Hidden before the children are made, so none of them wakes until the holder is shown and all
  // three wake in one walk.
  holder.set_active(false);
  world.create_object("survivor", &holder).add_component<Survivor>();
  make("sibling", &holder);
  make("last", &holder);
  holder.set_active(true);
  EXPECT_EQ(world.find_object("survivor")->parent(), nullptr);
  // These two come after the child that leaves. A walk by position over the changing list would
  // skip one of them.
  EXPECT_EQ(journal.count("sibling.awake"), 1);
  EXPECT_EQ(journal.count("last.awake"), 1);
}

// Counts its hooks; in its first frame it brings in a service that comes
// before it in the frame's order.
struct Early : engine::Service {
  using Service::Service;
  void on_input() override { ++inputs; }
  // Lower than the other service's 1000, so this one belongs in front of the service that creates
  // it.
  [[nodiscard]] int advance_order() const override { return 1; }
  int inputs = 0;
};
struct Late : engine::Service {
  using Service::Service;
  void on_input() override {
    ++inputs;
    // The first call creates the service in the middle of the input walk; later calls get the same
    // one back.
    world().service<Early>();
  }
  void on_end_of_frame() override { ++ends; }
  [[nodiscard]] int advance_order() const override { return 1000; }
  int inputs = 0;
  int ends = 0;
};

TEST_F(WorldTest, AServiceMadeByAnotherServicesHookJoinsTheNextWalkAndNoneRunsTwice) {
  Late& late = world.service<Late>();
  world.step();
  // A service put in front of the running one must not push it along so that the walk meets it a
  // second time.
  EXPECT_EQ(late.inputs, 1);
  EXPECT_EQ(late.ends, 1);
  EXPECT_EQ(world.service<Early>().inputs, 0) << "made during the input walk, it joins later";
  world.run_frames(3);
  EXPECT_EQ(late.inputs, 4);
  EXPECT_EQ(late.ends, 4);
  // Four frames were run, but the service missed the one it was made in, so it counts 3.
  EXPECT_EQ(world.service<Early>().inputs, 3);
}

TEST_F(WorldTest, ScenesRegisteredAfterALoadRequestStillLoadTheRequestedOne) {
  world.register_scene("asked", 0, [this](World&) { make("asked-for"); });
  struct Asker : Component {
    void update() override {
      // Keeps the request and the registrations to a single frame, should the component be updated
      // again.
      if (asked) return;
      asked = true;
      world().load_scene("asked");
      // Enough new scenes to move the list that the request was made in.
      for (int i = 1; i <= 64; ++i) {
        // Each of these scenes would create "wrong", so a request that ended up pointing at
        // another scene shows in the look-ups below.
        world().register_scene('s' + std::to_string(i), i,
                               [](World& w) { w.create_object("wrong"); });
      }
    }
    bool asked = false;
  };
  world.create_object("asker").add_component<Asker>();
  world.step();
  EXPECT_EQ(world.active_scene_name(), "asked");
  EXPECT_NE(world.find_object("asked-for"), nullptr);
  EXPECT_EQ(world.find_object("wrong"), nullptr);
}

}  // namespace

// Counts its frames and rests when told; `wakes` is resumed on its frames.
class Sleeper : public Component {
 public:
  // The pause comes after the count, so the frame in which the component goes to rest is still
  // counted. The flag is cleared each time, so a resumed component keeps going until told to rest
  // again.
  void update() override {
    ++updates;
    if (wakes != nullptr) wakes->resume();
    if (rest_now) pause_updates();
    rest_now = false;
  }
  void rest() { pause_updates(); }
  void resume() { resume_updates(); }
  int updates = 0;
  bool rest_now = false;
  Sleeper* wakes = nullptr;
};

TEST_F(WorldTest, APausedComponentIsPassedOverUntilResumedAndThenUpdatesInItsTurn) {
  auto* early = world.create_object("early").add_component<Sleeper>();
  auto* middle = world.create_object("middle").add_component<Sleeper>();
  auto* late = world.create_object("late").add_component<Sleeper>();
  middle->rest_now = true;
  world.run_frames(1);
  world.run_frames(3);
  EXPECT_EQ(middle->updates, 1) << "it rested from its first frame on";

  // Resumed by a hook that comes before it: this very frame.
  early->wakes = middle;
  // The early component updates first and resumes the middle one before the walk gets there, so
  // the middle one still has its turn in this frame.
  world.step();
  early->wakes = nullptr;
  EXPECT_EQ(middle->updates, 2);

  // Resumed by a hook that comes after it: its turn has passed, so next frame.
  middle->rest();
  world.step();
  late->wakes = middle;
  world.step();
  late->wakes = nullptr;
  // The late component resumed it after its turn had gone by, so the count stays at 2 and reaches
  // 3 only in the next step.
  EXPECT_EQ(middle->updates, 2);
  world.step();
  EXPECT_EQ(middle->updates, 3);
  // Eight frames so far: 1 + 3, then one with the early wake, then three around the late one. The
  // neighbours missed none of them.
  EXPECT_EQ(early->updates, 8);
  EXPECT_EQ(late->updates, 8);

  // Paused before its first frame: it starts but waits; destroyed resting.
  auto& fresh = world.create_object("fresh");
  auto* waiting = fresh.add_component<Sleeper>();
  waiting->rest();
  world.run_frames(2);
  // Resting holds back updates only; the start hook still runs.
  EXPECT_TRUE(waiting->started());
  EXPECT_EQ(waiting->updates, 0);
  waiting->resume();
  world.step();
  EXPECT_EQ(waiting->updates, 1);
  waiting->rest();
  world.destroy(&fresh);
  world.run_frames(2);
  EXPECT_EQ(world.find_object("fresh"), nullptr);
  // Eight frames before, then 2 + 1 + 2 more. Destroying a resting component must not cost the
  // others a turn.
  EXPECT_EQ(early->updates, 13);
}

// A service of the test's own, replaced by an installed one.
struct Counter : engine::Service {
  using Service::Service;
  int count = 0;
};

TEST_F(WorldTest, AServiceIsTheSameOneEveryTimeAndAReplacementIsFoundInItsPlace) {
  Counter& made = world.service<Counter>();
  made.count = 3;
  EXPECT_EQ(&world.service<Counter>(), &made);
  EXPECT_EQ(&world.service<Early>(), &world.service<Early>());
  // The two types are unrelated, so their addresses are compared as plain pointers.
  EXPECT_NE(static_cast<void*>(&world.service<Early>()), static_cast<void*>(&made));
  auto replacement = std::make_unique<Counter>(world);
  // Taken before the move, which leaves the owning pointer empty.
  Counter* installed = replacement.get();
  world.install_service(std::move(replacement));
  EXPECT_EQ(&world.service<Counter>(), installed);
  // The 3 stored in the first service is not carried over: the replacement brings its own state.
  EXPECT_EQ(world.service<Counter>().count, 0);
}
