#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/world.h"
#include "rating/rate_box_ui.h"
#include "scenes/scenes.h"
#include "support/process.h"
#include "support/remote_server.h"
#include "support/test_world.h"
#include "window_picture.h"

namespace {

const std::filesystem::path app_dir = std::filesystem::path(CADRE_SOURCE_DIR) / "tests/app";

// A screenshot's colours, 0..1 a channel, one pixel at a time.
struct Picture : testing_support::WindowPicture {
  using WindowPicture::WindowPicture;
  [[nodiscard]] glm::vec3 at(glm::vec2 p) const { return WindowPicture::at(p, 0) / 255.0f; }
};

bool near(glm::vec3 seen, glm::vec4 expected, float tolerance = 0.08f) {
  const glm::vec3 d = glm::abs(seen - glm::vec3(expected));
  return d.x < tolerance && d.y < tolerance && d.z < tolerance;
}

// The same run headless: where the dialog's parts are and how they are coloured.
struct Layout {
  std::vector<engine::Rect> stars;
  engine::Rect window;
  glm::vec4 filled{0.0f};
  glm::vec4 empty{0.0f};
  glm::vec4 window_color{0.0f};
};

Layout headless_layout() {
  testing_support::TempDir dir;
  engine::Settings settings = testing_support::headless_settings(dir.str());
  EXPECT_FALSE(settings.read_file((app_dir / "rating_dialog.settings").string()));
  engine::World world(settings);
  game::register_scenes(world);
  // The prompt comes with the first scene and asks over the level scene.
  world.load_scene(game::splash_scene_name);
  world.run_frames(1);
  world.load_scene(game::level_scene_name);
  world.run_seconds(7.5);
  Layout layout;
  const auto* ui = world.find_object_of_type<game::QX::RateBoxUI>();
  EXPECT_NE(ui, nullptr);
  if (ui == nullptr) return layout;
  for (int n = 1; n <= 5; ++n) {
    layout.stars.push_back(*engine::screen_rect(*world.find_object("star_" + std::to_string(n))));
  }
  engine::SceneObject& window = *world.find_object("rate_window");
  layout.window = *engine::screen_rect(window);
  layout.window_color = window.get_component<engine::UiImage>()->color;
  layout.filled = ui->filledColor;
  layout.empty = ui->emptyColor;
  return layout;
}

TEST(RatingWindow, TheWindowShowsTheRatingDialogWithFourStarsFilled) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  testing_support::TempDir dir;
  const std::filesystem::path shots = dir.path() / "shots";
  // The game as a player starts it: the splash, the content server's
  // configuration, then the level scene, where the prompt asks.
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  const auto window = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "data").string(), "--settings",
       (app_dir / "rating_dialog.settings").string(), "--set", "remote.base_url=" + server.url(),
       "--fixed-step", "0.0166667", "--script", (app_dir / "rating_dialog.txt").string(),
       "--screenshot-dir", shots.string()});
  ASSERT_TRUE(window);
  const testing_support::ProcessResult& run = *window;
  ASSERT_EQ(run.exit_code, 0) << run.output;

  const Picture shot(shots / "rating.png");
  ASSERT_EQ(shot.width, 540);
  ASSERT_EQ(shot.height, 960);
  const Layout layout = headless_layout();
  ASSERT_EQ(layout.stars.size(), 5u);
  for (int n = 0; n < 5; ++n) {
    const glm::vec3 seen = shot.at(layout.stars[static_cast<std::size_t>(n)].center());
    EXPECT_TRUE(near(seen, n < 4 ? layout.filled : layout.empty))
        << "star " << n + 1 << ": " << seen.x << " " << seen.y << " " << seen.z;
  }
  // The window's face between its title and its stars, and the dimmed game around it.
  const engine::Rect w = layout.window;
  const glm::vec3 face = shot.at({w.x + 20.0f, w.center().y});
  EXPECT_TRUE(near(face, layout.window_color)) << face.x << " " << face.y << " " << face.z;
  const glm::vec3 outside = shot.at({w.x * 0.5f, w.center().y});
  EXPECT_LT(outside.x + outside.y + outside.z, 1.2f) << "the backdrop dims the game";
}

}  // namespace
