#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/level_world.h"
#include "support/process.h"
#include "support/test_world.h"
#include "support/ui_clicks.h"
#include "window_picture.h"

namespace {

using testing_support::WindowPicture;

// What the pixels of a picture's rectangle show.
struct Seen {
  int pixels = 0;
  int blue = 0;        // the player's cloth, lit
  int skin = 0;        // a face or a hand
  int near_black = 0;  // a silhouette
  float mean_light = 0.0f;
};

Seen look_at(const WindowPicture& shot, const engine::Rect& r) {
  Seen seen;
  double light = 0.0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
      const glm::vec3 c = shot.at({static_cast<float>(x), static_cast<float>(y)}, 0);
      ++seen.pixels;
      const float l = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
      light += l;
      if (c.z > 110.0f && c.z > std::max(c.x, c.y) + 50.0f) ++seen.blue;
      // Warm and light: red over green over blue by a little each.
      if (c.x > 150.0f && c.x - c.y > 12.0f && c.x - c.y < 90.0f && c.y - c.z > 12.0f) {
        ++seen.skin;
      }
      if (l < 22.0f) ++seen.near_black;
    }
  }
  if (seen.pixels > 0) seen.mean_light = static_cast<float>(light / seen.pixels);
  return seen;
}

std::string describe(const Seen& s) {
  return std::to_string(s.blue) + " blue, " + std::to_string(s.skin) + " skin, " +
         std::to_string(s.near_black) + " near black of " + std::to_string(s.pixels) +
         " pixels, mean light " + std::to_string(s.mean_light);
}

// Where an element of the level's interface sits on the 540 x 960 picture,
// from the same layout run headless.
class PortraitLook : public ::testing::Test {
 protected:
  void SetUp() override { world = testing_support::make_level_world(scratch.str()); }

  [[nodiscard]] engine::Rect rect_of(const std::string& name) const {
    const engine::SceneObject* object = world->find_object(name);
    EXPECT_NE(object, nullptr) << name;
    if (object == nullptr) return {};
    const auto rect = engine::screen_rect(*object);
    EXPECT_TRUE(rect.has_value()) << name;
    return rect.value_or(engine::Rect{});
  }

  testing_support::TempDir dir;
  testing_support::TempDir scratch;
  std::unique_ptr<engine::World> world;
};

// The buy buttons and the collection's cards show the fighters themselves
// in the player's blue with their faces; a card not reached yet shows only
// the fighter's dark outline.
TEST_F(PortraitLook, CardsAndBuyButtonsShowTheFightersAndLockedCardsTheirSilhouettes) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  const std::filesystem::path data = dir.path() / "data";
  {
    engine::World store(testing_support::headless_settings(data.string()));
    game::Progress progress;
    progress.army = {{1}, {1}};
    game::store_progress(store.prefs(), progress);
    store.prefs().set_int("count_monster", 4);
    store.shutdown();
  }
  const std::filesystem::path script = dir.path() / "cards.txt";
  std::ofstream(script) << "wait 20\nscreenshot board\nclick btn_open_card_panel\nwait 10\n"
                           "screenshot cards\n";
  const std::filesystem::path shots = dir.path() / "shots";
  const auto run = testing_support::run_game_window(
      {"--data-dir", data.string(), "--scene", "levels", "--set", "guide=0", "--fixed-step",
       "0.0166667", "--script", script.string(), "--screenshot-dir", shots.string()});
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exit_code, 0) << run->output;
  const WindowPicture board(shots / "board.png");
  const WindowPicture cards(shots / "cards.png");
  ASSERT_TRUE(board.loaded() && cards.loaded());
  ASSERT_EQ(cards.width, 540);
  ASSERT_EQ(cards.height, 960);

  for (const char* icon : {"btn_monster_icon", "btn_warrior_icon"}) {
    const Seen seen = look_at(board, rect_of(icon));
    EXPECT_GE(seen.blue, 8) << icon << ": " << describe(seen);
    EXPECT_GE(seen.skin, 3) << icon << ": " << describe(seen);
  }

  ASSERT_TRUE(testing_support::click(*world, "btn_open_card_panel"));
  world->run_frames(2);
  for (const char* unlocked : {"card_monster_1_model", "card_monster_4_model"}) {
    const Seen seen = look_at(cards, rect_of(unlocked));
    EXPECT_GE(seen.blue, 20) << unlocked << ": " << describe(seen);
    EXPECT_GE(seen.skin, 6) << unlocked << ": " << describe(seen);
  }
  const Seen locked = look_at(cards, rect_of("card_monster_5_model"));
  EXPECT_EQ(locked.blue, 0) << describe(locked);
  EXPECT_EQ(locked.skin, 0) << describe(locked);
  EXPECT_LT(locked.mean_light, 60.0f) << describe(locked);
  // The outline itself: darker than the cover round it, a good part of the picture.
  EXPECT_GT(locked.near_black, locked.pixels / 8) << describe(locked);
  EXPECT_LT(locked.near_black, locked.pixels * 3 / 4) << describe(locked);
}

}  // namespace
