#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "platform/camera.h"
#include "platform/world.h"
#include "scenes/level/arena.h"
#include "support/level_world.h"
#include "support/process.h"
#include "support/test_world.h"
#include "window_picture.h"

namespace {

using testing_support::WindowPicture;

// A rectangle of the picture, in pixels.
struct Area {
  int x0, y0, x1, y1;
};

// How much the ground changes from one pixel to the next: the mean absolute
// difference of horizontally and vertically neighbouring pixels (summed over
// the channels). A flat colour gives zero.
float local_variation(const WindowPicture& shot, Area a) {
  auto px = [&](int x, int y) {
    const unsigned char* p =
        &shot.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                      static_cast<std::size_t>(x)) *
                     3];
    return glm::vec3(p[0], p[1], p[2]);
  };
  double sum = 0.0;
  int n = 0;
  for (int y = a.y0; y < a.y1; ++y) {
    for (int x = a.x0; x < a.x1; ++x) {
      const glm::vec3 c = px(x, y);
      const glm::vec3 right = glm::abs(c - px(x + 1, y));
      const glm::vec3 down = glm::abs(c - px(x, y + 1));
      sum += right.x + right.y + right.z + down.x + down.y + down.z;
      n += 2;
    }
  }
  return n == 0 ? 0.0f : static_cast<float>(sum / n);
}

glm::vec3 mean_colour(const WindowPicture& shot, Area a) {
  glm::dvec3 sum(0.0);
  int n = 0;
  for (int y = a.y0; y < a.y1; ++y) {
    for (int x = a.x0; x < a.x1; ++x) {
      const unsigned char* p =
          &shot.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                        static_cast<std::size_t>(x)) *
                       3];
      sum += glm::dvec3(p[0], p[1], p[2]);
      ++n;
    }
  }
  return n == 0 ? glm::vec3(0.0f) : glm::vec3(sum / static_cast<double>(n));
}

// One battle of a stored level in the window: a melee unit on cell 0 and an
// archer on cell 14, a second and a half into the fight.
class ArenaLook : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testing_support::make_level_world(scratch.str());
    camera = world->main_camera();
  }

  // The battle screenshot of stored level `level` (0 plays the first).
  [[nodiscard]] WindowPicture battle_of(int level) {
    const std::filesystem::path data = dir.path() / ("data" + std::to_string(level));
    {
      engine::World store(testing_support::headless_settings(data.string()));
      game::Progress progress;
      progress.level = level;
      progress.army = {{1}, {1}};
      game::store_progress(store.prefs(), progress);
      store.shutdown();
    }
    const std::filesystem::path script = dir.path() / "battle.txt";
    std::ofstream(script) << "wait 30\nclick btn_fight\nwait 90\nscreenshot battle\n";
    const std::filesystem::path shots = dir.path() / ("shots" + std::to_string(level));
    const auto run = testing_support::run_game_window(
        {"--data-dir", data.string(), "--scene", "levels", "--fixed-step", "0.0166667", "--script",
         script.string(), "--screenshot-dir", shots.string()});
    if (!run || run->exit_code != 0) {
      ADD_FAILURE() << "the window did not play level " << level << ": "
                    << (run ? run->output : std::string("no run"));
      return WindowPicture(shots / "none.png");
    }
    return WindowPicture(shots / "battle.png");
  }

  [[nodiscard]] glm::vec2 screen(glm::vec3 p) const {
    const glm::vec3 s = camera->world_to_screen_point(p);
    return {s.x, s.y};
  }
  // Open ground of the field between the board's place and the enemy's
  // line-up, where nobody stands a second and a half into the fight.
  [[nodiscard]] Area ground_area() const {
    const glm::vec2 a = screen({0.6f, 0.0f, -2.4f});
    const glm::vec2 b = screen({3.0f, 0.0f, -4.4f});
    return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
            static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
  }

  testing_support::TempDir dir;
  testing_support::TempDir scratch;
  std::unique_ptr<engine::World> world;
  const engine::Camera* camera = nullptr;
};

TEST_F(ArenaLook, TheBattleGroundHasTextureTerrainToTheTopAndEachThemeItsColour) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  const int meadow_level = 0;
  const int desert_level = 5;
  ASSERT_NE(game::arena_theme_for_level(meadow_level).name,
            game::arena_theme_for_level(desert_level).name);

  const WindowPicture meadow = battle_of(meadow_level);
  const WindowPicture desert = battle_of(desert_level);
  ASSERT_TRUE(meadow.loaded() && desert.loaded());
  ASSERT_EQ(meadow.width, 540);
  ASSERT_EQ(meadow.height, 960);

  const Area ground = ground_area();
  ASSERT_GT(ground.x1 - ground.x0, 40);
  ASSERT_GT(ground.y1 - ground.y0, 20);
  for (const auto* shot : {&meadow, &desert}) {
    const char* name = shot == &meadow ? "meadow" : "desert";
    // Flat mown stripes measure under 0.2 here.
    EXPECT_GT(local_variation(*shot, ground), 2.0f) << name;
  }

  // The rows just beyond the field's far edge show terrain, not the sky.
  const float far_edge = screen({0.0f, 0.0f, 15.0f}).y;
  ASSERT_GT(far_edge, 60.0f);
  for (const auto* shot : {&meadow, &desert}) {
    const game::ArenaTheme& theme =
        game::arena_theme_for_level(shot == &meadow ? meadow_level : desert_level);
    int sky = 0;
    int seen = 0;
    for (int y = static_cast<int>(far_edge) - 30; y < static_cast<int>(far_edge) - 4; ++y) {
      const glm::vec3 expected =
          glm::mix(glm::vec3(theme.sky_top), glm::vec3(theme.sky_bottom), y / 960.0f) * 255.0f;
      for (int x = 4; x < 536; x += 2) {
        const glm::vec3 c = shot->at({static_cast<float>(x), static_cast<float>(y)}, 0);
        const glm::vec3 d = glm::abs(c - expected);
        if (d.x + d.y + d.z < 30.0f) ++sky;
        ++seen;
      }
    }
    EXPECT_LT(sky, seen / 50) << theme.name << ": " << sky << " of " << seen << " pixels are sky";
  }

  // Two themes: clearly different ground.
  const glm::vec3 a = mean_colour(meadow, ground);
  const glm::vec3 b = mean_colour(desert, ground);
  const glm::vec3 d = glm::abs(a - b);
  EXPECT_GT(d.x + d.y + d.z, 60.0f)
      << testing_support::describe(a) << " against " << testing_support::describe(b);
}

}  // namespace
