/*
 * Puts a prize wheel's pointer through its zones, its turns at the ends and its frozen state. The
 * fixture wires a SpinPrize to a hand-made pointer, label and button, with no level scene around
 * it. The zone test places the pointer itself and calls multi_number_spin directly, while the
 * other two let world frames drive the wheel.
 */
#include "interface/spin_prize.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/test_world.h"

namespace {

// A wheel on its own: the pointer, the label and the decline button.
class Wheel : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& holder = world.create_object("spin_prize");
    wheel = holder.add_component<game::SpinPrize>();
    auto* pointer = world.create_object("arrow", &holder).add_component<engine::RectTransform>();
    wheel->arrow = pointer;
    wheel->coin_text = world.create_object("coin_text", &holder).add_component<engine::UiText>();
    auto& decline = world.create_object("no_thanks_btn", &holder);
    // The button starts hidden, so finding it active later shows that the wheel itself brought it
    // up.
    decline.set_active(false);
    wheel->no_thanks_btn = &decline;
    wheel->speed_arrow = 420.0f;
  }

  float x() const { return wheel->arrow->anchored_position.x; }

  // Members are built in this order: the world's initialiser reads dir, and on the way out the
  // world goes before its folder.
  testing_support::TempDir dir;
  engine::World world{testing_support::headless_settings(dir.str())};
  game::SpinPrize* wheel = nullptr;
};

TEST_F(Wheel, ThePointersZoneGivesTheMultiplierAndOutsideEveryZoneTheLastOneStays) {
  // A zone owns its left edge but not its right one: -160.5 still gives 2 and -160.0 already gives
  // 3, just as 164.9 gives 4 and 165.0 gives 2.
  const struct {
    float x;
    int multi;
  } rows[] = {{-250.0f, 2},
              {-160.5f, 2},
              {-160.0f, 3},
              {-52.1f, 3},
              {-52.0f, 5},
              {0.0f, 5},
              {56.9f, 5},
              {57.0f, 4},
              {164.9f, 4},
              {165.0f, 2},
              {249.9f, 2},
              // No zone: the previous value stays.
              {250.0f, 2},
              {-250.5f, 2}};
  wheel->active = false;  // the pointer stays where it is put
  for (const auto& row : rows) {
    wheel->arrow->anchored_position.x = row.x;
    wheel->multi_number_spin();
    EXPECT_EQ(wheel->multi, row.multi) << row.x;
  }
  // The rows outside the zones come after a 2, which both end zones give as well. Carrying a 4 out
  // to 300 shows that the value is really kept.
  wheel->arrow->anchored_position.x = 100.0f;
  wheel->multi_number_spin();
  ASSERT_EQ(wheel->multi, 4);
  wheel->arrow->anchored_position.x = 300.0f;
  wheel->multi_number_spin();
  EXPECT_EQ(wheel->multi, 4);
  EXPECT_EQ(wheel->coin_text->text, "0M") << "no earnings: every zone shows 0";
}

TEST_F(Wheel, ThePointerTurnsAtEitherEndAndNeverRestsBeyondThem) {
  wheel->arrow->anchored_position.x = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  // Five seconds at 420 points a second make 2100 points of travel. Turns come after about 250,
  // 750, 1250 and 1750 points, and a fifth would need 2250.
  int turns = 0;
  float heading = 1.0f;
  for (int frame = 0; frame < 60 * 5; ++frame) {
    world.step();
    lowest = std::min(lowest, x());
    highest = std::max(highest, x());
    if (wheel->heading().x != heading) {
      heading = wheel->heading().x;
      ++turns;
      // Exact comparison works because the pointer is put on the end itself. Steps of 7 points
      // from 0 would otherwise pass 250 and reach 252.
      EXPECT_TRUE(x() == 250.0f || x() == -250.0f) << "turned at " << x();
    }
  }
  EXPECT_EQ(lowest, -250.0f);
  EXPECT_EQ(highest, 250.0f);
  // 420 points a second over a 500-point scale, five seconds, from the middle.
  EXPECT_EQ(turns, 4);
  EXPECT_TRUE(wheel->no_thanks_btn->active_self()) << "1.5 s after the start";
}

TEST_F(Wheel, AFrozenWheelNeitherMovesNorFollows) {
  world.run_frames(2);
  wheel->active = false;
  const float at = x();
  const int multi = wheel->multi;
  world.run_frames(30);
  EXPECT_EQ(x(), at);
  EXPECT_EQ(wheel->multi, multi);
}

}  // namespace
