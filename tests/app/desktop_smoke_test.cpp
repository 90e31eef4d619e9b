#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/figure.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/frame/figures.h"
#include "scenes/level/level_data.h"
#include "support/level_world.h"
#include "support/process.h"
#include "support/remote_server.h"
#include "support/test_world.h"
#include "window_picture.h"

namespace {

using testing_support::game_program;
using testing_support::run_program;

// The level a player plays first, with a screenshot at each step. The window
// steps a fixed clock, so every run lands on the same frames.
const std::filesystem::path level_script =
    std::filesystem::path(CADRE_SOURCE_DIR) / "tests/app/first_level.txt";

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A colour's share of each channel: the same for a colour and its lit or
// shaded versions.
Rgb hue(Rgb c) {
  const float sum = std::max(c.r + c.g + c.b, 1.0f);
  return {c.r / sum, c.g / sum, c.b / sum};
}

bool same_hue(Rgb seen, glm::vec4 expected, float tolerance = 0.05f) {
  const Rgb a = hue(seen);
  const Rgb b = hue({expected.x * 255.0f, expected.y * 255.0f, expected.z * 255.0f});
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance &&
         std::abs(a.b - b.b) < tolerance;
}

// A screenshot of the window, its colours as Rgb.
class Screenshot : public testing_support::WindowPicture {
 public:
  using WindowPicture::WindowPicture;
  // The mean colour of the 5 x 5 pixels around a point.
  [[nodiscard]] Rgb at(glm::vec2 p) const {
    const glm::vec3 c = WindowPicture::at(p);
    return {c.x, c.y, c.z};
  }
};

class DesktopSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    // The places to look at, from a headless copy of the same level scene.
    world = testing_support::make_level_world(layout_dir.str());
    data = testing_support::shipped_level_data();
  }

  // Where a cell's tile shows: its far half, clear of any unit in front.
  [[nodiscard]] glm::vec2 tile_point(int cell) {
    return screen(testing_support::cell_object(*world, cell).position() +
                  glm::vec3(0.0f, 0.0f, 0.55f));
  }
  // The torso of a unit standing on a cell, in its side's colour.
  [[nodiscard]] glm::vec2 body_point(int cell, const game::UnitLevelSpec& unit) {
    return screen(testing_support::cell_object(*world, cell).position() +
                  glm::vec3(0.0f, unit.size.y * 0.6f, 0.0f));
  }
  [[nodiscard]] glm::vec2 screen(glm::vec3 p) {
    const glm::vec3 s = world->main_camera()->world_to_screen_point(p);
    return {s.x, s.y};
  }
  [[nodiscard]] const game::UnitLevelSpec& melee(int level) const {
    return data.units.monster.levels.at(static_cast<std::size_t>(level - 1));
  }
  [[nodiscard]] const game::UnitLevelSpec& archer(int level) const {
    return data.units.warrior.levels.at(static_cast<std::size_t>(level - 1));
  }

  // Every empty cell shows its tile, unless a unit stands on the cell just in
  // front of it (its health bar may cross the tile).
  void expect_tiles(const Screenshot& shot, const std::vector<int>& occupied) {
    auto taken = [&](int cell) {
      return std::find(occupied.begin(), occupied.end(), cell) != occupied.end();
    };
    for (int cell = 0; cell < static_cast<int>(data.board.cells.size()); ++cell) {
      if (taken(cell) || taken(cell + 5)) continue;
      const Rgb seen = shot.at(tile_point(cell));
      EXPECT_TRUE(same_hue(seen, data.board.tile_color, 0.03f)) << "cell " << cell << ": " << seen;
      EXPECT_GT(seen.r, data.board.tile_color.x * 255.0f - 20.0f)
          << "cell " << cell << ": " << seen;
    }
  }
  void expect_unit(const Screenshot& shot, int cell, const game::UnitLevelSpec& unit) {
    const Rgb seen = shot.at(body_point(cell, unit));
    // The player's side in blue, lit by the sun and the sky.
    const glm::vec4 team = render::team_color(engine::Figure::Side::Player);
    ASSERT_GT(team.z, team.x + 0.5f);
    EXPECT_GT(seen.b, std::max(seen.r, seen.g) + 40.0f) << "cell " << cell << ": " << seen;
    EXPECT_FALSE(same_hue(seen, data.board.tile_color, 0.03f)) << "cell " << cell << ": " << seen;
  }

  testing_support::TempDir layout_dir;
  std::unique_ptr<engine::World> world;
  game::LevelSceneData data;
};

TEST_F(DesktopSmoke, TheWindowPlaysALevelAndEachScreenshotShowsItsStep) {
  if (!testing_support::find_on_path("xvfb-run"))
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so no window can open here";

  testing_support::TempDir dir;
  testing_support::RemoteServerProcess server;
  ASSERT_GT(server.port(), 0);
  const std::filesystem::path& script = level_script;
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  const std::filesystem::path shots = dir.path() / "shots";
  // The script's purse comes from a developer key; it plays the bare game,
  // without the first-run guide's hand over the cells it looks at.
  const auto window = testing_support::run_game_window(
      {"--data-dir", (dir.path() / "data").string(), "--set", "remote.base_url=" + server.url(),
       "--set", "dev_keys=1", "--set", "guide=0", "--fixed-step", "0.0166667", "--script",
       script.string(), "--screenshot-dir", shots.string()});
  ASSERT_TRUE(window);
  const testing_support::ProcessResult& run = *window;
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("go Main"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("you win"), std::string::npos) << run.output;

  // The splash while the configuration loads: its background, and the
  // loading bar's track under the words.
  const Screenshot splash(shots / "splash.png");
  ASSERT_TRUE(splash.loaded());
  EXPECT_TRUE(same_hue(splash.at({12.0f, 12.0f}),
                       {0x1B / 255.0f, 0x22 / 255.0f, 0x38 / 255.0f, 1.0f}, 0.03f))
      << splash.at({12.0f, 12.0f});
  const Rgb track = splash.at({400.0f, 960.0f * 0.7f});
  EXPECT_LT(track.r + track.g + track.b, 90.0f) << track;

  std::vector<Screenshot> pictures;
  for (const char* name : {"board", "bought", "unlocked", "merged", "fight", "result"}) {
    pictures.emplace_back(shots / (std::string(name) + ".png"));
    ASSERT_TRUE(pictures.back().loaded()) << name;
    ASSERT_EQ(pictures.back().width, 540) << name;
    ASSERT_EQ(pictures.back().height, 960) << name;
  }
  const Screenshot& board = pictures[0];
  const Screenshot& bought = pictures[1];
  const Screenshot& merged = pictures[3];
  const Screenshot& fight = pictures[4];
  const Screenshot& result = pictures[5];

  // A first run: a melee unit on cell 2 and an archer on cell 12.
  expect_tiles(board, {2, 12});
  expect_unit(board, 2, melee(1));
  expect_unit(board, 12, archer(1));

  // Purchases fill the first free cells: melee units on 0 and 1, an archer on 3.
  expect_tiles(bought, {0, 1, 2, 3, 12});
  expect_unit(bought, 0, melee(1));
  expect_unit(bought, 1, melee(1));
  expect_unit(bought, 3, archer(1));

  // The merge leaves cell 0 empty and a level 2 melee unit on cell 1.
  expect_tiles(merged, {1, 2, 3, 12});
  expect_unit(merged, 1, melee(2));

  // In the fight the board and its cells are gone: the ground shows where a
  // cell was that nobody stood on.
  for (const int cell : {10, 14}) {
    const Rgb seen = fight.at(tile_point(cell));
    EXPECT_TRUE(same_hue(seen, data.board.ground_color, 0.04f)) << "cell " << cell << ": " << seen;
  }

  // The win panel: its dark veil over the field and its claim button.
  engine::SceneObject* panel = world->find_object("winpanel");
  ASSERT_NE(panel, nullptr);
  panel->set_active(true);
  const auto veil = engine::screen_rect(*panel);
  const auto claim = engine::screen_rect(*world->find_object("button_Claim"));
  ASSERT_TRUE(veil && claim);
  const glm::vec2 field_point{veil->x + 15.0f, claim->y - 40.0f};
  const Rgb veiled = result.at(field_point);
  EXPECT_LT(veiled.r + veiled.g + veiled.b, 120.0f) << veiled;
  EXPECT_GT(fight.at(field_point).g, 100.0f) << "the same place is bright field in the fight";
  const glm::vec4 claim_color =
      world->find_object("button_Claim")->get_component<engine::UiImage>()->color;
  const Rgb button = result.at({claim->x + claim->width * 0.12f, claim->y + claim->height * 0.5f});
  EXPECT_TRUE(same_hue(button, claim_color)) << button;
  // The victory card: a gold rim down its side, its rounded corner clear.
  const auto card = engine::screen_rect(*world->find_object("win_box"));
  ASSERT_TRUE(card);
  const glm::vec4 gold =
      world->find_object("win_box")->get_component<engine::UiImage>()->border_color;
  const Rgb rim = result.at({card->x + 3.0f, card->y + card->height * 0.5f});
  EXPECT_TRUE(same_hue(rim, gold)) << rim;
  EXPECT_FALSE(same_hue(result.at({card->x + 3.0f, card->y + 3.0f}), gold))
      << result.at({card->x + 3.0f, card->y + 3.0f});
}

}  // namespace
