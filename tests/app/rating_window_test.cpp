#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "rating/rate_box_prefs.h"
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

// The whole of a file, or nothing while it is missing.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Five stars in the window hand the store page to the system's opener: with
// none on the PATH the rating is not stored and the log says why; with one
// (a stand-in for the browser that writes down what it was given) it is.
TEST(RatingWindow, AGoodRatingIsStoredOnlyWhenTheSystemTakesItsStorePage) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  const std::string page = server.url("/store/apps/details?id=com.cadreclash.game");
  for (const bool opener : {false, true}) {
    SCOPED_TRACE(opener ? "a stand-in xdg-open" : "no xdg-open");
    testing_support::TempDir dir;
    const std::filesystem::path bin = dir.path() / "bin";
    const std::filesystem::path handed = dir.path() / "handed.txt";
    std::filesystem::create_directory(bin);
    if (opener) {
      const std::filesystem::path script = bin / "xdg-open";
      std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << handed.string() << "'\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    const std::filesystem::path rate = dir.path() / "rate.txt";
    std::ofstream(rate) << "wait 480\nclick star_5\nwait 10\nclick rateButton\nwait 30\n";
    const auto window = testing_support::run_game_window(
        {"--data-dir", (dir.path() / "data").string(), "--settings",
         (app_dir / "rating_dialog.settings").string(), "--set", "remote.base_url=" + server.url(),
         "--fixed-step", "0.0166667", "--script", rate.string()},
        {"PATH=" + bin.string()});
    ASSERT_TRUE(window);
    ASSERT_EQ(window->exit_code, 0) << window->output;
    engine::World after(testing_support::headless_settings((dir.path() / "data").string()));
    if (opener) {
      EXPECT_NE(window->output.find("open url " + page + "\n"), std::string::npos)
          << window->output;
      EXPECT_EQ(after.prefs().get_int(game::QX::Prefs::RATED), 1);
      // The opener runs on its own after handing over; a hang guard only.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      while (file_text(handed).find('\n') == std::string::npos &&
             std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_EQ(file_text(handed), page + "\n");
    } else {
      EXPECT_NE(window->output.find("cannot open url " + page + ": no xdg-open on the PATH\n"),
                std::string::npos)
          << window->output;
      EXPECT_EQ(after.prefs().get_int(game::QX::Prefs::RATED), 0);
    }
  }
}

}  // namespace
