/*
 * Runs a short particle effect through its life in a world stepped by simulated time: it starts
 * when its object becomes active, counts up to its duration, then rests there or removes its
 * object. The first two tests instantiate a template that builds the effect; the last adds the
 * component to inactive objects to see what activation does.
 */
#include "platform/effects.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"

namespace {

using engine::ParticleEffect;

// The flag is captured by value because the builder runs later, inside instantiate(), after this
// function has returned.
engine::Template hit_effect(bool destroy_when_done) {
  return engine::Template{"hit_effect",
                          [destroy_when_done](engine::World& world,
                                              engine::SceneObject* parent) -> engine::SceneObject& {
                            auto& root = world.create_object("hit_effect", parent);
                            auto* effect = root.add_component<ParticleEffect>();
                            effect->duration = 0.5f;
                            effect->destroy_when_done = destroy_when_done;
                            return root;
                          }};
}

class Effects : public ::testing::Test {
 protected:
  // The lambda turns the log echo off before the world is constructed, which the constructor's
  // body would do too late.
  Effects()
      : world_([] {
          engine::set_log_echo(false);
          return engine::Settings{};
        }()) {}
  engine::World world_;
};

TEST_F(Effects, HitEffectCopyRemovesItselfOnceItHasPlayed) {
  auto& unit = world_.create_object("enemy");
  engine::SceneObject* copy = world_.instantiate(hit_effect(true), &unit);
  ASSERT_NE(copy, nullptr);
  // The handle turns false once the object is destroyed, whereas the raw pointer would dangle
  // after the second run.
  engine::Ref<engine::SceneObject> handle(copy);
  EXPECT_TRUE(copy->get_component<ParticleEffect>()->is_playing());

  world_.run_seconds(0.45);
  ASSERT_TRUE(handle);
  EXPECT_NEAR(handle->get_component<ParticleEffect>()->time(), 0.45f, 1e-3);
  world_.run_seconds(0.1);
  EXPECT_FALSE(handle);
  EXPECT_EQ(unit.child_count(), 0);
}

TEST_F(Effects, EffectWithoutSelfRemovalStaysAndStops) {
  engine::SceneObject* copy = world_.instantiate(hit_effect(false));
  world_.run_seconds(1.0);
  ASSERT_EQ(world_.find_object("hit_effect"), copy);
  auto* effect = copy->get_component<ParticleEffect>();
  EXPECT_FALSE(effect->is_playing());
  // Exact equality holds because the time stops at the duration, although a whole second has run.
  EXPECT_EQ(effect->time(), 0.5f);
  effect->play();
  EXPECT_TRUE(effect->is_playing());
  EXPECT_EQ(effect->time(), 0.0f);
  // Played again after resting, it plays out once more.
  world_.run_seconds(0.25);
  EXPECT_NEAR(effect->time(), 0.25f, 1e-3);
  world_.run_seconds(0.5);
  EXPECT_FALSE(effect->is_playing());
  EXPECT_EQ(effect->time(), 0.5f);
}

TEST_F(Effects, DeathEffectPlaysWhenFirstShown) {
  auto& death = world_.create_object("deatheffect");
  // Deactivated before the component is added, so that adding it does not start the effect.
  death.set_active(false);
  auto* effect = death.add_component<ParticleEffect>();
  world_.run_frames(10);
  EXPECT_FALSE(effect->is_playing());
  death.set_active(true);
  EXPECT_TRUE(effect->is_playing());

  auto& manual = world_.create_object("manual");
  manual.set_active(false);
  auto* still = manual.add_component<ParticleEffect>();
  // Has to be set while the object is inactive, since activation is what would start the effect.
  still->play_on_awake = false;
  manual.set_active(true);
  EXPECT_FALSE(still->is_playing());
}

}  // namespace
