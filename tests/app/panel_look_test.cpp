#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "battle_run.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/level_world.h"
#include "support/process.h"
#include "support/test_world.h"
#include "window_picture.h"

namespace {

using testing_support::describe;
using testing_support::WindowPicture;

glm::vec3 rgb(glm::vec4 c) { return glm::vec3(c) * 255.0f; }

bool near(glm::vec3 seen, glm::vec3 expected, float tolerance) {
  const glm::vec3 d = glm::abs(seen - expected);
  return std::max({d.x, d.y, d.z}) <= tolerance;
}

// The settings panel and the defeat panel as the window draws them: a lone
// level-1 melee unit against the twenty-fifth line-up loses at once.
class PanelLook : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testing_support::make_level_world(scratch.str());
    // Where things sit, from a headless copy of the same scene.
    for (const char* panel : {"setting_panel", "lose_panel"}) {
      world->find_object(panel)->set_active(true);
    }
  }

  [[nodiscard]] engine::Rect rect_of(const char* name) const {
    const engine::SceneObject* object = world->find_object(name);
    if (object == nullptr) {
      ADD_FAILURE() << "no " << name;
      return {};
    }
    const std::optional<engine::Rect> rect = engine::screen_rect(*object);
    if (!rect) ADD_FAILURE() << name << " has no place on screen";
    return rect.value_or(engine::Rect{});
  }
  [[nodiscard]] const engine::UiImage& image_of(const char* name) const {
    return *world->find_object(name)->get_component<engine::UiImage>();
  }

  // A framed panel: its rim along the middle of each side, the background
  // (as just outside it) at its very corner, its face colour at a blank
  // point inside.
  void expect_framed_panel(const WindowPicture& shot, const char* name, glm::vec2 blank) const {
    SCOPED_TRACE(name);
    const engine::Rect r = rect_of(name);
    const engine::UiImage& image = image_of(name);
    ASSERT_GT(image.border_width, 0.0f);
    const glm::vec3 rim = rgb(image.border_color);
    const float in = image.border_width * 0.5f;
    for (const glm::vec2 edge : {glm::vec2(r.x + in, r.y + 0.5f * r.height),
                                 glm::vec2(r.x + r.width - in, r.y + 0.5f * r.height),
                                 glm::vec2(r.x + 0.25f * r.width, r.y + in)}) {
      const glm::vec3 seen = shot.at(edge, 1);
      EXPECT_TRUE(near(seen, rim, 30.0f)) << "rim at " << edge.x << ", " << edge.y << ": "
                                          << describe(seen) << " for " << describe(rim);
    }
    const glm::vec3 corner = shot.at({r.x + 2.0f, r.y + 2.0f}, 1);
    const glm::vec3 outside = shot.at({r.x - 5.0f, r.y + 2.0f}, 1);
    EXPECT_FALSE(near(corner, rim, 60.0f)) << "square corner: " << describe(corner);
    EXPECT_TRUE(near(corner, outside, 30.0f))
        << "the corner " << describe(corner) << " beside the background " << describe(outside);
    const glm::vec3 face = shot.at(blank, 2);
    EXPECT_TRUE(near(face, rgb(image.color), 16.0f))
        << "face at " << blank.x << ", " << blank.y << ": " << describe(face) << " for "
        << describe(rgb(image.color));
  }

  testing_support::TempDir dir;
  testing_support::TempDir scratch;
  std::unique_ptr<engine::World> world;
};

TEST_F(PanelLook, TheSettingsAndDefeatPanelsAreRoundedFramedAndDrawIconsAsShapes) {
  const std::filesystem::path data = dir.path() / "data";
  {
    engine::World store(testing_support::headless_settings(data.string()));
    game::Progress progress;
    progress.level = 24;
    progress.army = {{1}, {}};
    game::store_progress(store.prefs(), progress);
    store.shutdown();
  }
  // The battle ends within seconds; the defeat panel shows 1.5 s after it.
  const std::filesystem::path script = dir.path() / "panels.txt";
  std::ofstream(script) << "wait 20\nclick btn_setting\nwait 5\nscreenshot settings\n"
                           "click btn_close\nwait 5\nclick btn_fight\nwait 600\n"
                           "screenshot defeat\n";
  const std::filesystem::path shots = dir.path() / "shots";
  const auto run = testing_support::run_game_window(
      {"--data-dir", data.string(), "--scene", "levels", "--fixed-step", "0.0166667", "--script",
       script.string(), "--screenshot-dir", shots.string()});
  if (!run)
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  ASSERT_EQ(run->exit_code, 0) << run->output;
  const WindowPicture settings(shots / "settings.png");
  const WindowPicture defeat(shots / "defeat.png");
  ASSERT_TRUE(settings.loaded() && defeat.loaded());
  ASSERT_EQ(settings.width, 540);
  ASSERT_EQ(settings.height, 960);

  // The settings box, blank between its last row and its buttons.
  const engine::Rect last_row = rect_of("btn_language");
  const engine::Rect more_games = rect_of("btn_more_games");
  expect_framed_panel(settings, "settings_box",
                      {more_games.x + 0.5f * more_games.width,
                       0.5f * (last_row.y + last_row.height + more_games.y)});
  // The defeat box, blank between the tip and the retry button.
  const engine::Rect tip = rect_of("txt_lose_tip");
  const engine::Rect retry = rect_of("btn_retry");
  expect_framed_panel(defeat, "lose_box",
                      {retry.x + 0.5f * retry.width, 0.5f * (tip.y + tip.height + retry.y)});

  // The icons are shapes in their colours, not boxes: the speaker's cone in
  // gold with the panel showing between it and its sound waves; the close
  // cross white at its middle and the button's colour at its side; the
  // retry arrow's ring white round the button's blue.
  {
    const engine::Rect icon = rect_of("sound_icon");
    const float m = std::min(icon.width, icon.height);
    const glm::vec2 c = icon.center();
    const glm::vec3 cone = settings.at({c.x - 0.1f * m, c.y}, 1);
    EXPECT_TRUE(near(cone, rgb(image_of("sound_icon").color), 30.0f)) << describe(cone);
    const glm::vec3 gap = settings.at({c.x + 0.13f * m, c.y}, 0);
    EXPECT_TRUE(near(gap, rgb(image_of("settings_box").color), 20.0f)) << describe(gap);
  }
  {
    const engine::Rect icon = rect_of("btn_close_icon");
    const glm::vec2 c = icon.center();
    EXPECT_TRUE(near(settings.at(c, 1), glm::vec3(255.0f), 30.0f)) << describe(settings.at(c, 1));
    const glm::vec3 side = settings.at({c.x - 0.45f * icon.width, c.y}, 0);
    EXPECT_TRUE(near(side, rgb(image_of("btn_close").color), 24.0f)) << describe(side);
  }
  {
    const engine::Rect icon = rect_of("btn_retry_icon");
    const float m = std::min(icon.width, icon.height);
    const glm::vec2 c = icon.center();
    const glm::vec3 ring = defeat.at({c.x - 0.3f * m, c.y}, 1);
    EXPECT_TRUE(near(ring, glm::vec3(255.0f), 30.0f)) << describe(ring);
    const glm::vec3 middle = defeat.at(c, 1);
    EXPECT_TRUE(near(middle, rgb(image_of("btn_retry").color), 24.0f)) << describe(middle);
  }
}

}  // namespace
