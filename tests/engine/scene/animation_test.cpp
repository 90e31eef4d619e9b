/*
 * Advances engine::World by fixed steps and checks how Animator moves through its clips and fires
 * their events. An event carries the name of an operation, and components on the same object
 * expose operations under such names. The test components append the called names to a vector
 * owned by the test, so both number and order can be compared. Further tests cover restarts,
 * unknown names, replaced lists of states, an event that starts another state, and hidden or
 * destroyed objects.
 */
#include "platform/animation.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::AnimationClip;
using engine::AnimationEvent;
using engine::Animator;

// Stands in for a unit: records which of its operations the animation called.
class Recorder : public engine::Component {
 public:
  explicit Recorder(std::vector<std::string>* calls) : calls_(calls) {
    // Capturing name by value copies a pointer to a string literal, which lives as long as the
    // program, so the stored operations can go on using it.
    for (const char* name : {"OnAttack", "active_arrow", "OnAttackEnd", "fight_arrow"}) {
      expose(name, [this, name] { calls_->push_back(name); });
    }
  }

 private:
  std::vector<std::string>* calls_;
};

// The step fixes how much time a frame covers, so results do not depend on the machine's speed: 30
// frames at the default are 0.5 s.
engine::Settings quiet_settings(float step = 1.0f / 60.0f) {
  engine::set_log_echo(false);
  engine::Settings settings;
  settings.fixed_step = step;
  return settings;
}

int count(const std::vector<std::string>& calls, const std::string& name) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

struct EventCase {
  const char* label;
  float length;
  bool loop;
  float event_time;
  float step;
  int frames;
  int expected_fires;
  // The position within the current cycle, not the total: 110 frames of 1/60 s are 1.833 cycles of
  // a 1 s clip, which gives 0.833. A clip that does not loop stays at 1.
  float expected_normalized;
};

class AnimationEventTiming : public ::testing::TestWithParam<EventCase> {};

TEST_P(AnimationEventTiming, FiresOncePerCycleCrossed) {
  const EventCase& c = GetParam();
  engine::World world(quiet_settings(c.step));
  std::vector<std::string> calls;
  auto& unit = world.create_object("unit");
  unit.add_component<Recorder>(&calls);
  auto* anim = unit.add_component<Animator>();
  anim->states = {
      AnimationClip{"hit", c.length, c.loop, {AnimationEvent{c.event_time, "OnAttack"}}}};
  anim->play("hit");
  world.run_frames(c.frames);
  EXPECT_EQ(count(calls, "OnAttack"), c.expected_fires);
  EXPECT_NEAR(anim->normalized_time(), c.expected_normalized, 1e-3);
}

// In 1.833 s a loop passes 0.3 s twice, at 0.3 and 1.3, but reaches its end once. A single step of
// 2.5 s must fire at 0.5, 1.5 and 2.5, its own end included, or at 0, 1 and 2 for an event at the
// start. The 100.25 s step is capped in the events it fires, yet its position is still 0.25. A
// clip of no length fires once, although it loops.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationEventTiming,
    ::testing::Values(
        EventCase{"loop_mid_clip", 1.0f, true, 0.3f, 1.0f / 60, 110, 2, 110.0f / 60 - 1},
        EventCase{"loop_at_start", 1.0f, true, 0.0f, 1.0f / 60, 110, 2, 110.0f / 60 - 1},
        EventCase{"once_mid_clip", 1.0f, false, 0.3f, 1.0f / 60, 120, 1, 1.0f},
        EventCase{"once_at_end", 1.0f, false, 1.0f, 1.0f / 60, 120, 1, 1.0f},
        EventCase{"past_the_end_is_the_end", 1.0f, true, 2.0f, 1.0f / 60, 110, 1, 110.0f / 60 - 1},
        EventCase{"step_spans_cycles", 1.0f, true, 0.5f, 2.5f, 1, 3, 0.5f},
        EventCase{"step_spans_cycle_starts", 1.0f, true, 0.0f, 2.5f, 1, 3, 0.5f},
        EventCase{"huge_step_is_bounded", 1.0f, true, 0.5f, 100.25f, 1,
                  Animator::max_cycles_per_advance, 0.25f},
        EventCase{"zero_length_fires_once", 0.0f, true, 0.0f, 1.0f / 60, 10, 1, 0.0f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Animator, EventsCallEveryComponentOperationInClipOrder) {
  engine::World world(quiet_settings());
  std::vector<std::string> calls;
  std::vector<std::string> second;
  auto& archer = world.create_object("archer");
  archer.add_component<Recorder>(&calls);
  archer.add_component<Recorder>(&second);
  auto* anim = archer.add_component<Animator>();
  // Listed out of order on purpose: the clip fires them by time.
  anim->states = {AnimationClip{
      "hit", 1.0f, true, {{0.8f, "active_arrow"}, {0.255f, "OnAttack"}, {0.9f, "fight_arrow"}}}};
  anim->play("hit");

  world.run_frames(15);  // 0.25 s
  EXPECT_TRUE(calls.empty());
  world.step();  // 0.2667 s: past the release
  ASSERT_EQ(calls, std::vector<std::string>{"OnAttack"});
  // Both recorders on the object receive the call; the first one to handle an event does not use
  // it up.
  EXPECT_EQ(second, calls);

  world.run_frames(45);  // 1.0 s
  // This is frame 61, about 1.017 s: the clip has wrapped, but the next OnAttack is not due until
  // 1.255 s.
  EXPECT_EQ(calls, (std::vector<std::string>{"OnAttack", "active_arrow", "fight_arrow"}));
}

TEST(Animator, PlayRestartsTheClipAndItsEvents) {
  engine::World world(quiet_settings());
  std::vector<std::string> calls;
  auto& unit = world.create_object("melee");
  unit.add_component<Recorder>(&calls);
  auto* anim = unit.add_component<Animator>();
  anim->states = {AnimationClip{"hit", 1.0f, true, {{0.0f, "OnAttackEnd"}, {0.2f, "OnAttack"}}}};
  anim->play("hit");
  world.run_frames(30);
  EXPECT_EQ(count(calls, "OnAttackEnd"), 1);
  EXPECT_EQ(count(calls, "OnAttack"), 1);
  EXPECT_NEAR(anim->state_time(), 0.5f, 1e-3);

  anim->play("hit");  // the same state starts over
  EXPECT_EQ(anim->state_time(), 0.0f);
  // Without the restart the clip would reach 1.0 s here and have passed its 0.2 s event just once.
  // Starting over makes both events fire again and leaves no cycle completed.
  world.run_frames(30);
  EXPECT_EQ(count(calls, "OnAttackEnd"), 2);
  EXPECT_EQ(count(calls, "OnAttack"), 2);
  EXPECT_EQ(anim->completed_cycles(), 0);
}

TEST(Animator, StartsIdleAndKeepsTheStateOnAnUnknownName) {
  engine::World world(quiet_settings());
  // Drops earlier messages so that the count below covers this test alone.
  engine::clear_log();
  auto& unit = world.create_object("Monster01");
  auto* anim = unit.add_component<Animator>();
  anim->states = {AnimationClip{"idle", 2.0f, true, {}}, AnimationClip{"run", 1.0f, true, {}}};
  EXPECT_EQ(anim->current_state(), "idle");
  world.run_frames(30);
  EXPECT_NEAR(anim->normalized_time(), 0.25f, 1e-3);  // idle plays on its own

  anim->play("run");
  // An unknown name leaves run in place and is logged once however often it is asked for, so a
  // repeated mistake does not flood the log.
  anim->play("dance");
  anim->play("dance");
  EXPECT_EQ(anim->current_state(), "run");
  EXPECT_EQ(engine::log_count("no animation state named dance on Monster01"), 1);
}

TEST(Animator, ANewListOfStatesIsSearchedForTheCurrentOne) {
  engine::World world(quiet_settings());
  auto& unit = world.create_object("unit");
  auto* anim = unit.add_component<Animator>();
  anim->states = {AnimationClip{"idle", 2.0f, true, {}}, AnimationClip{"run", 1.0f, false, {}}};
  anim->play("run");
  world.run_frames(6);
  EXPECT_NEAR(anim->normalized_time(), 0.1f, 1e-5f);
  // The time already played carries over to the new clip of the same name: 6 frames are 0.1 s,
  // which is 0.1 of the old 1 s clip and 0.2 of the new 0.5 s one.
  anim->states = {AnimationClip{"run", 0.5f, false, {}}};
  EXPECT_EQ(anim->current_clip(), &anim->states.front());
  EXPECT_NEAR(anim->normalized_time(), 0.2f, 1e-5f);
  // With idle added before run is erased, the list is not empty at the check. The animator must
  // look for run by name and not settle for the clip that is left.
  anim->states.push_back(AnimationClip{"idle", 2.0f, true, {}});
  anim->states.edit().erase(anim->states.edit().begin());
  EXPECT_EQ(anim->current_clip(), nullptr) << "no state named run any more";
}

TEST(Animator, NonLoopingClipHoldsAtItsEnd) {
  engine::World world(quiet_settings());
  auto& unit = world.create_object("unit");
  auto* anim = unit.add_component<Animator>();
  anim->states = {AnimationClip{"die", 0.5f, false, {}}};
  anim->play("die");
  // These 1.5 s are three times the clip's length. The checks below use exact equality because the
  // time must rest on the end itself.
  world.run_frames(90);
  EXPECT_EQ(anim->normalized_time(), 1.0f);
  EXPECT_EQ(anim->state_time(), 0.5f);
}

// A player archer with no enemy left plays "win" from inside its own release
// event: the shooting clip must not fire anything more after that.
class WinsOnRelease : public engine::Component {
 public:
  explicit WinsOnRelease(std::vector<std::string>* calls) : calls_(calls) {
    expose("OnAttack", [this] {
      calls_->push_back("OnAttack");
      // Called while the animator is still firing events of the clip that is being replaced.
      object().get_component<Animator>()->play("win");
    });
    expose("active_arrow", [this] { calls_->push_back("active_arrow"); });
  }

 private:
  std::vector<std::string>* calls_;
};

TEST(Animator, EventThatPlaysAnotherStateEndsTheOldClip) {
  // A step of 3 s spans three cycles, so a clip that was not stopped would go on to call
  // active_arrow and then both operations again in the later cycles.
  engine::World world(quiet_settings(3.0f));
  std::vector<std::string> calls;
  auto& archer = world.create_object("archer");
  archer.add_component<WinsOnRelease>(&calls);
  auto* anim = archer.add_component<Animator>();
  anim->states = {AnimationClip{"hit", 1.0f, true, {{0.3f, "OnAttack"}, {0.6f, "active_arrow"}}},
                  AnimationClip{"win", 1.0f, true, {}}};
  anim->play("hit");
  world.step();  // three cycles in one step; the first release ends it
  EXPECT_EQ(calls, std::vector<std::string>{"OnAttack"});
  EXPECT_EQ(anim->current_state(), "win");
  // What remains of the long step is not spent on the new state, which begins at 0.
  EXPECT_EQ(anim->state_time(), 0.0f);
}

TEST(Animator, HiddenOrDestroyedUnitsDoNotAnimate) {
  engine::World world(quiet_settings());
  std::vector<std::string> calls;
  auto& hidden = world.create_object("hidden");
  hidden.add_component<Recorder>(&calls);
  auto* anim = hidden.add_component<Animator>();
  anim->states = {AnimationClip{"hit", 0.1f, true, {{0.05f, "OnAttack"}}}};
  anim->play("hit");
  hidden.set_active(false);
  // Half a second is five cycles of this 0.1 s clip, so an animator that still ran would have
  // called OnAttack several times.
  world.run_frames(30);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(anim->state_time(), 0.0f);

  auto& system = world.service<engine::AnimationSystem>();
  EXPECT_EQ(system.animator_count(), 1u);
  world.destroy(&hidden);
  // The count is checked after a full step, by which time the destroyed object's animator must
  // have left the system.
  world.step();
  EXPECT_EQ(system.animator_count(), 0u);
  // Further frames with no animator left must run without touching the one that was destroyed.
  world.run_frames(3);
}

}  // namespace
