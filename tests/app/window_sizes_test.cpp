#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "render/frame/viewport.h"
#include "support/level_world.h"
#include "support/process.h"
#include "support/test_world.h"
#include "window_picture.h"

namespace {

using testing_support::run_program;

bool have_tools() {
  return run_program("/bin/sh", {"-c", "command -v xvfb-run && command -v xdotool"}).exit_code == 0;
}

// In windows of every shape the picture is centred and a real click (by the
// X server's own pointer) on the fight button starts the battle: the
// pointer is mapped through the bars onto the picture.
TEST(WindowSizes, AClickOnAButtonLandsInEveryWindowShape) {
  if (!have_tools())
    GTEST_SKIP() << "xvfb-run and xdotool (Debian packages xvfb, xdotool) are needed";
  testing_support::TempDir layout;
  auto world = testing_support::make_level_world(layout.str());
  const auto button = engine::screen_rect(*world->find_object("btn_fight"));
  ASSERT_TRUE(button);
  const glm::vec2 target = button->center();
  const glm::vec2 picture(540.0f, 960.0f);

  struct Size {
    int width;
    int height;
  };
  for (const Size size : {Size{540, 960}, Size{1200, 700}, Size{540, 1200}, Size{360, 640}}) {
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(name);
    const render::Viewport v = render::letterbox({size.width, size.height}, picture);
    const float scale = v.scale(picture);
    const int x = v.x + static_cast<int>(target.x * scale);
    const int y = (size.height - v.y - v.height) + static_cast<int>(target.y * scale);
    testing_support::TempDir dir;
    const std::filesystem::path log = dir.path() / "log.txt";
    // The game runs until the battle shows in its log (archers shooting,
    // melee units striking). A click that comes while the window is still
    // starting on a busy machine is tried again, a dozen times at most.
    const std::string script =
        "\"$GAME\" --data-dir \"$DATA\" --log - --scene levels --fixed-step 0.0166667 "
        "--set render.msaa=0 "
        "--set window.width=" +
        std::to_string(size.width) + " --set window.height=" + std::to_string(size.height) +
        " >\"$LOG\" 2>&1 &\n"
        "game=$!\n"
        "window=$(xdotool search --sync --name 'Cadre Clash' | head -n 1)\n"
        "started=no\n"
        "for attempt in $(seq 12); do\n"
        "  sleep 1\n"
        "  xdotool mousemove --window \"$window\" " +
        std::to_string(x) + " " + std::to_string(y) +
        " mousedown 1 sleep 0.2 mouseup 1\n"
        "  for i in $(seq 10); do\n"
        "    grep -q -e 'start follow' -e '^hit$' -e '^reached$' \"$LOG\" && started=yes && break\n"
        "    sleep 0.5\n"
        "  done\n"
        "  [ $started = yes ] && break\n"
        "done\n"
        "xdotool getwindowgeometry \"$window\" >>\"$LOG\"\n"
        "kill \"$game\"; wait \"$game\"\n";
    const std::filesystem::path script_path = dir.path() / "click.sh";
    std::ofstream(script_path) << script;

    // The whole window as it shows: the picture in the middle, black bars
    // round it.
    const std::filesystem::path look = dir.path() / "look.txt";
    std::ofstream(look) << "wait 5\nscreenshot window\n";
    const auto shot = run_program("/usr/bin/env", {"-u",
                                                   "SDL_VIDEODRIVER",
                                                   "SDL_AUDIODRIVER=dummy",
                                                   "ASAN_OPTIONS=detect_leaks=0",
                                                   "xvfb-run",
                                                   "-a",
                                                   "-s",
                                                   "-screen 0 1300x1300x24",
                                                   testing_support::game_program(),
                                                   "--data-dir",
                                                   (dir.path() / "shot-data").string(),
                                                   "--scene",
                                                   "levels",
                                                   "--fixed-step",
                                                   "0.0166667",
                                                   "--set",
                                                   "window.width=" + std::to_string(size.width),
                                                   "--set",
                                                   "window.height=" + std::to_string(size.height),
                                                   "--set",
                                                   "screenshot.whole_window=1",
                                                   "--script",
                                                   look.string(),
                                                   "--screenshot-dir",
                                                   dir.str()});
    ASSERT_EQ(shot.exit_code, 0) << shot.output;
    const testing_support::WindowPicture window(dir.path() / "window.png");
    ASSERT_TRUE(window.loaded());
    EXPECT_EQ(window.width, size.width);
    EXPECT_EQ(window.height, size.height);
    const glm::vec2 lo(static_cast<float>(v.x), static_cast<float>(size.height - v.y - v.height));
    const glm::vec2 hi = lo + glm::vec2(static_cast<float>(v.width), static_cast<float>(v.height));
    const glm::vec2 middle = (lo + hi) * 0.5f;
    auto dark = [&](glm::vec2 p) {
      const glm::vec3 c = window.at(p, 1);
      return c.x + c.y + c.z < 6.0f;
    };
    for (const glm::vec2 inside :
         {glm::vec2(lo.x + 4.0f, middle.y), glm::vec2(hi.x - 4.0f, middle.y),
          glm::vec2(middle.x, lo.y + 4.0f), glm::vec2(middle.x, hi.y - 4.0f)}) {
      EXPECT_FALSE(dark(inside)) << "picture at " << inside.x << ", " << inside.y;
    }
    for (const glm::vec2 bar :
         {glm::vec2(lo.x - 4.0f, middle.y), glm::vec2(hi.x + 4.0f, middle.y),
          glm::vec2(middle.x, lo.y - 4.0f), glm::vec2(middle.x, hi.y + 4.0f)}) {
      if (bar.x < 0.0f || bar.y < 0.0f || bar.x >= static_cast<float>(size.width) ||
          bar.y >= static_cast<float>(size.height)) {
        continue;
      }
      EXPECT_TRUE(dark(bar)) << "bar at " << bar.x << ", " << bar.y;
    }
    const auto run =
        run_program("/usr/bin/env",
                    {"-u", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
                     "ASAN_OPTIONS=detect_leaks=0", "GAME=" + testing_support::game_program(),
                     "DATA=" + (dir.path() / "data").string(), "LOG=" + log.string(), "xvfb-run",
                     "-a", "-s", "-screen 0 1300x1300x24", "/bin/sh", script_path.string()});
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(run.exit_code, 0) << run.output << output;
    EXPECT_NE(output.find("Geometry: " + name), std::string::npos) << output;
    EXPECT_TRUE(output.find("start follow") != std::string::npos ||
                output.find("\nhit\n") != std::string::npos ||
                output.find("\nreached\n") != std::string::npos)
        << "the click did not start the fight:\n"
        << output;
  }
}

// Without a size of its own, the first window is the largest 9:16 window
// the screen holds, centred: never taller than the screen.
TEST(WindowSizes, TheFirstWindowFitsTheScreen) {
  if (!have_tools())
    GTEST_SKIP() << "xvfb-run and xdotool (Debian packages xvfb, xdotool) are needed";
  testing_support::TempDir dir;
  const std::filesystem::path script_path = dir.path() / "look.sh";
  std::ofstream(script_path) << "\"$GAME\" --data-dir \"$DATA\" --scene levels >/dev/null 2>&1 &\n"
                                "game=$!\n"
                                "window=$(xdotool search --sync --name 'Cadre Clash' | head -n 1)\n"
                                "sleep 0.5\n"
                                "xdotool getwindowgeometry \"$window\"\n"
                                "kill \"$game\"; wait \"$game\"\n";
  const auto run = run_program(
      "/usr/bin/env",
      {"-u", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
       "GAME=" + testing_support::game_program(), "DATA=" + (dir.path() / "data").string(),
       "xvfb-run", "-a", "-s", "-screen 0 1366x768x24", "/bin/sh", script_path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Geometry: 432x768"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Position: 467,0"), std::string::npos) << run.output;
}

// Under a real window manager (openbox) on a 1366 x 768 screen the first
// window, title bar and edges included, fits the screen: the whole 9:16
// picture, the banner at its foot too, is on screen. The window manager
// frames the window once it is shown, and the game fits it again then; the
// script waits for that and reads where the window and its frame ended up.
TEST(WindowSizes, UnderAWindowManagerTheWholeWindowAndItsTitleBarFitTheScreen) {
  if (!have_tools())
    GTEST_SKIP() << "xvfb-run and xdotool (Debian packages xvfb, xdotool) are needed";
  if (run_program("/bin/sh",
                  {"-c", "command -v openbox && command -v xprop && command -v xwininfo"})
          .exit_code != 0) {
    GTEST_SKIP() << "openbox, xprop and xwininfo (Debian packages openbox, x11-utils) are needed";
  }
  testing_support::TempDir dir;
  const std::filesystem::path script_path = dir.path() / "framed.sh";
  std::ofstream(script_path)
      << "openbox --sm-disable >\"$OUT/openbox.txt\" 2>&1 &\n"
         "wm=$!\n"
         "for i in $(seq 200); do\n"
         "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break\n"
         "  sleep 0.05\n"
         "done\n"
         "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || "
         "{ echo 'openbox did not start'; cat \"$OUT/openbox.txt\"; exit 75; }\n"
         "\"$GAME\" --data-dir \"$OUT/data\" --log - --scene levels >\"$OUT/game.txt\" 2>&1 &\n"
         "game=$!\n"
         "window=$(xdotool search --sync --name 'Cadre Clash' | head -n 1)\n"
         "for i in $(seq 200); do grep -q 'inside borders' \"$OUT/game.txt\" && break; sleep 0.05; "
         "done\n"
         // The window manager takes the new place and size in its own time.
         "for i in $(seq 100); do\n"
         "  x=$(xwininfo -id \"$window\" | sed -n 's/.*Absolute upper-left X: *//p')\n"
         "  y=$(xwininfo -id \"$window\" | sed -n 's/.*Absolute upper-left Y: *//p')\n"
         "  w=$(xwininfo -id \"$window\" | sed -n 's/.*Width: *//p')\n"
         "  h=$(xwininfo -id \"$window\" | sed -n 's/.*Height: *//p')\n"
         "  set -- $(xprop -id \"$window\" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')\n"
         "  [ $((y - $3)) -ge 0 ] && [ $((y + h + $4)) -le 768 ] && [ $((x - $1)) -ge 0 ] && "
         "[ $((x + w + $2)) -le 1366 ] && break\n"
         "  sleep 0.05\n"
         "done\n"
         "echo \"window $x $y $w $h frame $1 $2 $3 $4\"\n"
         "kill \"$game\"; wait \"$game\"\n"
         "cat \"$OUT/game.txt\"\n"
         "kill \"$wm\"\n";
  // Two xvfb-run -a started at the same moment can pick the same display,
  // and one of them then has no server to talk to: tried again, three
  // times at most.
  testing_support::ProcessResult run;
  for (int attempt = 0; attempt < 3; ++attempt) {
    run = run_program(
        "/usr/bin/env",
        {"-u", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
         "GAME=" + testing_support::game_program(), "OUT=" + dir.str(), "xvfb-run", "-a", "-s",
         "-screen 0 1366x768x24", "/bin/sh", script_path.string()});
    if (run.exit_code != 75) break;
  }
  ASSERT_EQ(run.exit_code, 0) << run.output;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  const std::size_t at = run.output.find("window ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "window %d %d %d %d frame %d %d %d %d", &x, &y, &w,
                        &h, &left, &right, &top, &bottom),
            8)
      << run.output;
  SCOPED_TRACE(run.output);
  EXPECT_GT(top, 0) << "no title bar: the window manager did not frame the window";
  EXPECT_GE(y - top, 0) << "the title bar is above the screen";
  EXPECT_LE(y + h + bottom, 768) << "the window's foot, and the banner, are below the screen";
  EXPECT_GE(x - left, 0);
  EXPECT_LE(x + w + right, 1366);
  // The largest 9:16 window the screen holds with its frame, centred.
  EXPECT_EQ(h, 768 - top - bottom);
  EXPECT_LE(std::abs(w * 16 - h * 9), 16) << w << "x" << h << " is not 9:16";
  EXPECT_LE(std::abs((x - left) - (1366 - (x + w + right))), 1);
  // The picture fills the window but for a pixel or two of rounding.
  const render::Viewport v = render::letterbox({w, h}, {540.0f, 960.0f});
  EXPECT_GE(v.height, h - 2);
  EXPECT_GE(v.width, w - 2);
}

// A driver that offers only OpenGL ES 2 (Mesa told to) cannot run the
// game: it says so and fails, rather than showing an empty window.
TEST(WindowSizes, NoOpenGlEs3ContextIsAClearFailure) {
  if (!have_tools())
    GTEST_SKIP() << "xvfb-run and xdotool (Debian packages xvfb, xdotool) are needed";
  testing_support::TempDir dir;
  const auto run =
      run_program("/usr/bin/env", {"-u", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy",
                                   "ASAN_OPTIONS=detect_leaks=0", "MESA_GLES_VERSION_OVERRIDE=2.0",
                                   "xvfb-run", "-a", testing_support::game_program(), "--data-dir",
                                   dir.str(), "--scene", "levels", "--frames", "3"});
  EXPECT_NE(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("no OpenGL ES 3.0 context"), std::string::npos) << run.output;
}

}  // namespace
