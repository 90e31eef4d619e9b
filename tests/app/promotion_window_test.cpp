/*
 * Serves the shipped promotion from a loopback server, lets the game draw the more-games panel in
 * a real window, and compares the screenshot's colours with the picture files. A headless world
 * with the same panels open supplies the rectangles where the two pictures should sit. Points are
 * matched by their fraction of the width and height, so the files and their places on screen may
 * differ in size.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/level_world.h"
#include "support/loopback_server.h"
#include "support/process.h"
#include "support/shipped_remote.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using testing_support::LoopbackServer;

const fs::path remote = fs::path(CADRE_SOURCE_DIR) / "assets/remote";

// Null when the file cannot be read within the size limit; the test asserts on the result before
// using it.
std::shared_ptr<const engine::Texture> read_picture(const fs::path& path) {
  const auto bytes = engine::read_all_bytes(path.string(), engine::max_picture_bytes);
  if (!bytes) return nullptr;
  return engine::decode_picture(*bytes).texture;
}

// Channels keep the 0 to 255 scale of the picture's bytes, so tolerances are in those units too.
struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

// The mean colour of the 5 x 5 pixels around a point of a picture.
Rgb mean_at(const engine::Texture& picture, float x, float y) {
  Rgb sum;
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = static_cast<int>(std::lround(x)) + dx;
      const int py = static_cast<int>(std::lround(y)) + dy;
      // Pixels beyond the edge are neither added nor counted, so the mean stays true there: around
      // (0, 0) only 9 of the 25 remain, and the sum is divided by 9.
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      // Four bytes a pixel, row after row: in a picture 540 wide, pixel (10, 2) starts at (2 * 540
      // + 10) * 4 = 4360. The cast makes the product size_t before it can overflow an int. The
      // fourth byte is not read.
      const std::uint8_t* p =
          &picture.rgba[(static_cast<std::size_t>(py) * picture.width + px) * 4];
      sum.r += p[0];
      sum.g += p[1];
      sum.b += p[2];
      ++n;
    }
  }
  // n is 0 when the whole square lies outside the picture; the answer is then black instead of a
  // division by zero.
  return n == 0 ? Rgb{} : Rgb{sum.r / n, sum.g / n, sum.b / n};
}

// Each channel must be within the tolerance by itself, and a difference equal to it already fails.
bool close_to(Rgb a, Rgb b, float tolerance) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
         std::abs(a.b - b.b) < tolerance;
}

std::string describe(Rgb c) {
  // '(' as a character: g++ 12 at -O3 warns falsely (-Wrestrict) on a string
  // literal put in front of a temporary string.
  return '(' + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ')';
}

TEST(PromotionWindow, TheMoreGamesPanelShowsOurOtherGamesPicturesInTheWindow) {
  // Declared before the run and alive until the test ends, since the game fetches its content from
  // this address while it plays.
  LoopbackServer server;
  testing_support::serve_shipped_promotion(server);

  testing_support::TempDir dir;
  const fs::path shots = dir.path() / "shots";
  const auto run = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "data").string(), "--scene", "levels", "--fixed-step",
       "0.0166667", "--set", "remote.base_url=" + server.url(""), "--script",
       (fs::path(CADRE_SOURCE_DIR) / "tests/app/more_games.txt").string(), "--screenshot-dir",
       shots.string()});
  if (!run)
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";
  ASSERT_EQ(run->exit_code, 0) << run->output;
  // Both pictures must have been saved, one message directly after the other, before their colours
  // are worth comparing.
  ASSERT_NE(run->output.find("image saved\nimage saved"), std::string::npos) << run->output;

  const auto shot = read_picture(shots / "more_games.png");
  ASSERT_TRUE(shot) << "the screenshot";
  // The headless rectangles are used as pixel positions in the shot, without scaling, so its size
  // has to be exactly this.
  ASSERT_EQ(shot->width, 540);
  ASSERT_EQ(shot->height, 960);

  // Where the two pictures sit, from a headless copy of the same scene.
  testing_support::TempDir layout_dir;
  // It gets a directory of its own, apart from the data the windowed game wrote.
  auto world = testing_support::make_level_world(layout_dir.str());
  world->find_object("setting_panel")->set_active(true);
  world->find_object("more_games_panel")->set_active(true);
  for (const char* name : {"image_icon", "image_start"}) {
    const auto picture =
        read_picture(remote / (std::string("moregame/") +
                               (std::string(name) == "image_icon" ? "icon.png" : "start.jpg")));
    ASSERT_TRUE(picture) << name;
    const auto rect = engine::screen_rect(*world->find_object(name));
    ASSERT_TRUE(rect) << name;
    // A few points across each picture: its tiles, its background, its gem.
    for (const auto& [fx, fy] : {std::pair{0.31f, 0.31f}, std::pair{0.69f, 0.69f},
                                 std::pair{0.5f, 0.04f}, std::pair{0.5f, 0.23f}}) {
      // For a file 200 pixels wide, 0.31 reads around x = 62; in the shot the same fraction is
      // taken of the rectangle's width and added to its left edge.
      const Rgb expected = mean_at(*picture, fx * picture->width, fy * picture->height);
      const Rgb seen = mean_at(*shot, rect->x + fx * rect->width, rect->y + fy * rect->height);
      // The tolerance leaves room for what scaling does to the colours, and the 5 x 5 means even
      // out single pixels.
      EXPECT_TRUE(close_to(seen, expected, 40.0f))
          << name << " at " << fx << ", " << fy << ": " << describe(seen)
          << " where the picture has " << describe(expected);
    }
  }
}

}  // namespace
