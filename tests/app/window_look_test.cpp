#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/figure.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "render/frame/frame_builder.h"
#include "render/gpu/gl.h"
#include "render/gpu/gpu_renderer.h"
#include "render/gpu/materials.h"
#include "render/gpu/screenshot.h"
#include "support/process.h"
#include "support/test_world.h"

namespace {

constexpr const char* inner_flag = "CADRE_LOOK_UNDER_XVFB";
constexpr const char* font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The scene is drawn by the real renderer in a GL context, which needs an
// X server: the outer test runs this same test binary under xvfb-run with
// the inner test picked, and reads its verdict.
TEST(WindowLook, AKnownSceneShowsItsColoursDepthShadowAndText) {
  if (std::getenv(inner_flag) != nullptr) GTEST_SKIP() << "the inner run";
  if (testing_support::run_program("/bin/sh", {"-c", "command -v xvfb-run"}).exit_code != 0) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
  }
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto run = testing_support::run_program(
      "/usr/bin/env",
      {"-u", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy",
       std::string(inner_flag) + "=1", "xvfb-run", "-a", self, "--gtest_filter=WindowLook.Inner*"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

class Gl {
 public:
  Gl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window = SDL_CreateWindow("look", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window != nullptr) context = SDL_GL_CreateContext(window);
  }
  ~Gl() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

struct Picture {
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] glm::vec3 at(glm::vec3 screen) const {
    glm::vec3 sum(0.0f);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = std::clamp(static_cast<int>(screen.x) + dx, 0, 539);
        const int y = std::clamp(static_cast<int>(screen.y) + dy, 0, 959);
        const std::uint8_t* p =
            &rgba[(static_cast<std::size_t>(y) * 540 + static_cast<std::size_t>(x)) * 4];
        sum += glm::vec3(p[0], p[1], p[2]);
      }
    }
    return sum / 9.0f;
  }
};

std::string describe(glm::vec3 c) {
  // '(' as a character: g++ 12 at -O3 warns falsely (-Wrestrict) on a string
  // literal put in front of a temporary string.
  return '(' + std::to_string(static_cast<int>(c.x)) + ", " +
         std::to_string(static_cast<int>(c.y)) + ", " + std::to_string(static_cast<int>(c.z)) + ')';
}

engine::SceneObject& fighter(engine::World& world, glm::vec3 at, engine::Figure::Side side,
                             float yaw) {
  auto& unit = world.create_object("fighter");
  unit.set_position(at);
  unit.set_euler_angles({0.0f, yaw, 0.0f});
  auto* body = unit.add_component<engine::MeshRenderer>();
  body->size = {0.9f, 2.0f, 0.9f};
  body->offset = {0.0f, 1.0f, 0.0f};
  unit.add_component<engine::Animator>()->states = {{"idle", 1.0f, true, {}}};
  auto* figure = unit.add_component<engine::Figure>();
  figure->side = side;
  figure->gear = {"sword"};
  return unit;
}

TEST(WindowLook, InnerDrawsTheSceneWithTheGpu) {
  if (std::getenv(inner_flag) == nullptr)
    GTEST_SKIP() << "runs only under xvfb-run, from the outer test";
  Gl gl;
  ASSERT_NE(gl.context, nullptr) << SDL_GetError();
  std::string error;
  auto gpu = render::GpuRenderer::create({}, error);
  ASSERT_NE(gpu, nullptr) << error;

  testing_support::TempDir dir;
  engine::World world(testing_support::headless_settings(dir.str()));
  auto& eye = world.create_object("Main Camera");
  eye.set_position({0.0f, 6.0f, -12.0f});
  eye.look_at({0.0f, 1.0f, 0.0f});
  eye.add_component<engine::Camera>();
  auto& ground = world.create_object("ground");
  auto* field = ground.add_component<engine::MeshRenderer>();
  field->shape = engine::Shape::Plane;
  field->size = {30.0f, 0.0f, 30.0f};
  field->color = {0.4f, 0.62f, 0.32f, 1.0f};
  // The player's fighter in front, the enemy's straight behind it and made
  // after it (so drawn after it, and hidden only by depth), and one more
  // enemy alone to the side.
  fighter(world, {0.0f, 0.0f, -3.0f}, engine::Figure::Side::Player, 180.0f);
  fighter(world, {0.0f, 0.0f, 1.0f}, engine::Figure::Side::Enemy, 180.0f);
  fighter(world, {-3.5f, 0.0f, 0.0f}, engine::Figure::Side::Enemy, 180.0f);
  // A tall post casting the sun's shadow to its right and back.
  auto& post = world.create_object("post");
  post.set_position({2.5f, 1.5f, -1.0f});
  auto* pillar = post.add_component<engine::MeshRenderer>();
  pillar->size = {0.6f, 3.0f, 0.6f};
  pillar->color = {0.8f, 0.8f, 0.8f, 1.0f};
  // A white panel with a dark label.
  auto& canvas = world.create_object("hud");
  canvas.add_component<engine::Canvas>();
  auto& panel = world.create_object("panel", &canvas);
  panel.add_component<engine::RectTransform>()->place({0.5f, 1.0f}, {300.0f, 90.0f},
                                                      {0.0f, -80.0f});
  panel.add_component<engine::UiImage>()->color = {0.95f, 0.95f, 0.95f, 1.0f};
  auto* label = panel.add_component<engine::UiText>();
  label->text = "LEVEL 88";
  label->font_size = 48.0f;
  label->color = {0.1f, 0.1f, 0.2f, 1.0f};
  world.step();

  render::FrameBuilder builder(font_path);
  render::Frame frame;
  builder.build(world, frame, 1.0f);
  Picture picture;
  ASSERT_TRUE(gpu->draw_picture(frame, builder.text(), {540, 960}, picture.rgba));
  if (const char* keep = std::getenv("CADRE_LOOK_PICTURE"))
    render::save_png(keep, 540, 960, picture.rgba);
  const engine::Camera& camera = *world.main_camera();
  auto seen = [&](glm::vec3 p) { return picture.at(camera.world_to_screen_point(p)); };

  // Team colours on the torsos (two thirds of the way up).
  const glm::vec3 player = seen({0.0f, 1.3f, -3.0f});
  EXPECT_GT(player.z, std::max(player.x, player.y) + 40.0f)
      << "the player's side is blue " << describe(player);
  const glm::vec3 enemy = seen({-3.5f, 1.3f, 0.0f});
  EXPECT_GT(enemy.x, std::max(enemy.y, enemy.z) + 60.0f)
      << "the enemy's side is red " << describe(enemy);
  // Depth: where the two line up, the nearer one shows.
  const glm::vec3 behind = camera.world_to_screen_point({0.0f, 1.3f, 1.0f});
  const glm::vec3 front = camera.world_to_screen_point({0.0f, 1.3f, -3.0f});
  ASSERT_LT(std::abs(behind.x - front.x), 2.0f);
  const glm::vec3 overlap = picture.at({front.x, front.y, 0.0f});
  EXPECT_GT(overlap.z, overlap.x + 40.0f) << "the enemy behind shows through " << describe(overlap);
  // The post's shadow on the ground, against the open ground on its sunny side.
  const glm::vec3 shade = seen({3.3f, 0.0f, -0.3f});
  const glm::vec3 open = seen({1.8f, 0.0f, -2.6f});
  EXPECT_LT(shade.x + shade.y + shade.z, 0.8f * (open.x + open.y + open.z))
      << "shadow " << describe(shade) << " against " << describe(open);
  // The label reads: many of its pixels are far darker than the panel's.
  const auto rect = engine::screen_rect(panel);
  ASSERT_TRUE(rect);
  int ink = 0;
  int paper = 0;
  for (int y = static_cast<int>(rect->y) + 4; y < static_cast<int>(rect->y + rect->height) - 8;
       ++y) {
    for (int x = static_cast<int>(rect->x) + 4; x < static_cast<int>(rect->x + rect->width) - 4;
         ++x) {
      const glm::vec3 c = picture.at({static_cast<float>(x), static_cast<float>(y), 0.0f});
      if (c.x + c.y + c.z < 250.0f) ++ink;
      if (c.x + c.y + c.z > 650.0f) ++paper;
    }
  }
  EXPECT_GT(ink, 300) << "letters";
  EXPECT_GT(paper, 3000) << "the panel round them";

  // The renderer let the driver's compiler go once its programs were
  // linked: a program asked for later (an arena's ground) still builds, and
  // so does one after the compiler was let go again.
  for (int round = 0; round < 2; ++round) {
    const render::gl::Program later = render::gl::make_program(
        "later", render::flat_material.vertex, render::flat_material.fragment);
    EXPECT_TRUE(later) << "round " << round;
    render::gl::release_compiler();
  }
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(gpu->draw_picture(frame, builder.text(), {540, 960}, again));
  EXPECT_TRUE(again == picture.rgba) << "the same picture after";
}

}  // namespace
