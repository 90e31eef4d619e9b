#include "app/desktop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/runner.h"
#include "app/script.h"
#include "platform/frame_pace.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/system.h"
#include "platform/web.h"
#include "platform/world.h"
#include "render/frame/frame_builder.h"
#include "render/frame/viewport.h"
#include "render/gpu/gpu_renderer.h"
#include "render/gpu/screenshot.h"
#include "scenes/scenes.h"

namespace app {

namespace {

constexpr int game_width = 540;
constexpr int game_height = 960;
constexpr const char* default_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Whether `program` is one the system would run by name: SDL hands an address
// to xdg-open from a child process that cannot tell us it was not found. The
// search is the one exec makes: PATH, or the system's own list without one,
// an empty entry naming the current folder.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "/bin:/usr/bin";
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = std::min(dirs.find(':', begin), dirs.size());
    const std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
    const std::string candidate = dir + "/" + program;
    std::error_code error;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate, error))
      return true;
    if (end == dirs.size()) return false;
    begin = end + 1;
  }
}

// Store pages and prepared mails go to the system's browser or mail program
// through xdg-open (the package recommends xdg-utils).
std::string open_url_outside(const std::string& address) {
  if (!on_path("xdg-open")) return "no xdg-open on the PATH";
  if (SDL_OpenURL(address.c_str()) != 0) {
    const std::string why = SDL_GetError();
    return why.empty() ? "xdg-open could not be started" : why;
  }
  return {};
}

std::optional<engine::Key> key_of(SDL_Keycode code) {
  switch (code) {
    case SDLK_u:
      return engine::Key::U;
    case SDLK_r:
      return engine::Key::R;
    case SDLK_m:
      return engine::Key::M;
    case SDLK_n:
      return engine::Key::N;
    case SDLK_ESCAPE:
      return engine::Key::Escape;
    case SDLK_AC_BACK:
      return engine::Key::Escape;
    case SDLK_SPACE:
      return engine::Key::Space;
    case SDLK_RETURN:
      return engine::Key::Enter;
    default:
      return std::nullopt;
  }
}

// Per-frame times, written as CSV at the end of the run: the world's step,
// building the frame's draw lists on the CPU, handing them to GL, and
// presenting (where the GPU driver finishes its drawing, and v-sync waits),
// with the frame's draw calls; then the scene drawn and the moment the frame
// was on screen, in milliseconds of the system's monotonic clock, which other
// processes read too (start-up timing); last, the process's private memory
// after the frame.
class FrameStats {
 public:
  struct Row {
    double logic_ms;
    double build_ms;
    double draw_ms;
    double present_ms;
    int draw_calls;
    int scene;
    double shown_at_ms;
    double private_mb;
  };
  void add(Row row) { rows_.push_back(row); }
  bool write(const std::string& path) const {
    std::ofstream out(path);
    out << "frame,logic_ms,build_ms,draw_ms,present_ms,draw_calls,scene,shown_at_ms,private_mb\n";
    out << std::fixed << std::setprecision(3);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      out << i << "," << r.logic_ms << "," << r.build_ms << "," << r.draw_ms << "," << r.present_ms
          << "," << r.draw_calls << "," << r.scene << "," << r.shown_at_ms << "," << r.private_mb
          << "\n";
    }
    out.flush();
    return static_cast<bool>(out);
  }

 private:
  std::vector<Row> rows_;
};

// The process's resident anonymous memory in MB (RssAnon of /proc/self/status,
// the same as the Anonymous line of /proc/self/smaps_rollup): heaps, stacks,
// the driver's buffers and compiled shaders. Mapped libraries are left out,
// even the pages only this process maps, which Private_Clean would count. 0
// where the system does not say.
double private_memory_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("RssAnon:", 0) != 0) continue;
    std::istringstream fields(line.substr(8));
    double kb = 0.0;
    fields >> kb;
    return kb / 1024.0;
  }
  return 0.0;
}

// Hands the heap's free pages back to the system. The driver draws each
// frame from blocks it takes and frees, and the game's scenes come and go:
// the heap keeps those pages for itself otherwise, below its top.
void give_back_free_pages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Every two seconds of frames: a trim takes half a millisecond, and so
// stays off the 99th percentile of the frames.
constexpr std::uint64_t frames_between_trims = 120;

// Rumbles every open game controller; the window also nudges its picture.
class Rumble {
 public:
  Rumble() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
  }
  ~Rumble() {
    for (auto* c : controllers_) SDL_GameControllerClose(c);
  }
  void open(int index) {
    if (SDL_IsGameController(index) == SDL_FALSE) return;
    if (auto* c = SDL_GameControllerOpen(index)) controllers_.push_back(c);
  }
  void pulse(float strength, int ms, bool controllers) {
    if (controllers) {
      const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF);
      for (auto* c : controllers_)
        SDL_GameControllerRumble(c, level, level, static_cast<Uint32>(ms));
    }
    shake_until_ = SDL_GetTicks64() + static_cast<Uint64>(ms) * 2;
  }
  // A small offset of the picture while a pulse lasts.
  [[nodiscard]] SDL_Point offset() const {
    const Uint64 now = SDL_GetTicks64();
    if (now >= shake_until_) return {0, 0};
    const int phase = static_cast<int>(now / 16) % 4;
    static constexpr int dx[4] = {3, -3, 2, -2};
    return {dx[phase], dx[(phase + 1) % 4] / 2};
  }

 private:
  std::vector<SDL_GameController*> controllers_;
  Uint64 shake_until_ = 0;
};

// The window and its OpenGL ES 3.0 context, closed in the right order.
class GlWindow {
 public:
  GlWindow() = default;
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;
  ~GlWindow() {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;

  [[nodiscard]] glm::ivec2 size() const {
    glm::ivec2 s{0};
    SDL_GetWindowSize(window, &s.x, &s.y);
    return s;
  }
  [[nodiscard]] glm::ivec2 drawable() const {
    glm::ivec2 s{0};
    SDL_GL_GetDrawableSize(window, &s.x, &s.y);
    return s;
  }
};

// What the window manager draws round the window (title bar, edges), in
// pixels; zero without one, or before it has framed the window.
struct Borders {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  [[nodiscard]] bool any() const { return top > 0 || left > 0 || bottom > 0 || right > 0; }
};

Borders borders_of(SDL_Window* window) {
  Borders b;
  if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) return {};
  return b;
}

// The first window (its inside, without the borders): the size the settings
// give, or else the largest of the picture's shape that fits the display's
// usable area together with the window manager's borders round it, centred
// there with its borders, the title bar never above the usable area.
SDL_Rect first_window_rect(const engine::Settings& settings, int display, Borders borders) {
  SDL_Rect usable{0, 0, game_width, game_height};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
    engine::log(std::string("window: no display bounds (") + SDL_GetError() +
                "); opening at the picture's own size");
    usable = {0, 0, game_width, game_height};
  }
  const glm::ivec2 room(usable.w - borders.left - borders.right,
                        usable.h - borders.top - borders.bottom);
  const glm::vec2 picture(game_width, game_height);
  glm::ivec2 size = render::fit_size(glm::max(room, glm::ivec2(1)), picture);
  if (settings.values.count("window.width") != 0 || settings.values.count("window.height") != 0) {
    size.x = static_cast<int>(settings.get_number("window.width", game_width));
    size.y = static_cast<int>(settings.get_number("window.height", game_height));
  }
  size = glm::max(size, glm::ivec2(1));
  return {usable.x + borders.left + (room.x - size.x) / 2,
          usable.y + borders.top + std::max(0, (room.y - size.y) / 2), size.x, size.y};
}

// The GL device's name when it draws on the CPU; empty on a GPU.
std::string cpu_rasteriser() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string device = name != nullptr ? name : "";
  for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"}) {
    if (device.find(software) != std::string::npos) return device;
  }
  return {};
}

// Multisampling: the setting render.msaa when given; otherwise 4 samples,
// or none on a CPU rasteriser, where each sample costs the frame dearly.
int multisamples(const engine::Settings& settings) {
  if (settings.values.count("render.msaa") != 0) {
    return static_cast<int>(settings.get_number("render.msaa", 4));
  }
  if (const std::string device = cpu_rasteriser(); !device.empty()) {
    engine::log("render: no multisampling on " + device +
                ", which draws on the CPU; --set render.msaa=4 asks for it");
    return 0;
  }
  return 4;
}

// Opens the window with an OpenGL ES 3.0 context; an error text when the
// machine has none.
std::string open_gl_window(GlWindow& gl, const engine::Settings& settings) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The borders are known once the window manager has framed the window:
  // the window run fits it again then (FirstFit).
  const SDL_Rect rect = first_window_rect(settings, 0, {});
  gl.window = SDL_CreateWindow("Cadre Clash", rect.x, rect.y, rect.w, rect.h,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (gl.window == nullptr) return std::string("cannot open a window: ") + SDL_GetError();
  gl.context = SDL_GL_CreateContext(gl.window);
  if (gl.context == nullptr) {
    return std::string(
               "this machine gives no OpenGL ES 3.0 context, which the game needs to "
               "draw: ") +
           SDL_GetError();
  }
  SDL_GL_MakeCurrent(gl.window, gl.context);
  const bool vsync = settings.get_flag("render.vsync", true);
  if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync) {
    engine::log(std::string("window: no v-sync here: ") + SDL_GetError());
  }
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine::log(std::string("drawing with ") + (version != nullptr ? version : "an unknown GL") +
              " on " + (renderer != nullptr ? renderer : "an unknown device"));
  if (version == nullptr || std::string(version).rfind("OpenGL ES 3", 0) != 0) {
    return std::string("the context is not OpenGL ES 3 (") +
           (version != nullptr ? version : "none") + ")";
  }
  return {};
}

// SDL's video, the window with its GL context, and the renderer on it:
// opened together, and closed in the right order whichever part failed.
class Display {
 public:
  Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  ~Display() {
    gpu.reset();
    gl.reset();
    if (sdl_started_) SDL_Quit();
  }

  // Null, with the reason, when the machine cannot give any part of it.
  static std::unique_ptr<Display> open(const engine::Settings& settings, std::string& error) {
    auto display = std::make_unique<Display>();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return nullptr;
    }
    display->sdl_started_ = true;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // Keep the compositor out of the way of a game that draws every frame.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "1");
    display->gl = std::make_unique<GlWindow>();
    if (error = open_gl_window(*display->gl, settings); !error.empty()) return nullptr;
    render::GpuRenderer::Options gpu_options;
    gpu_options.multisamples = multisamples(settings);
    // A CPU rasteriser draws one pass after the other, so a second shadow map
    // would only take memory.
    if (!cpu_rasteriser().empty()) gpu_options.shadow_maps = 1;
    std::string gpu_error;
    display->gpu = render::GpuRenderer::create(gpu_options, gpu_error);
    if (display->gpu == nullptr) {
      error = "cannot draw with this OpenGL ES driver: " + gpu_error;
      return nullptr;
    }
    return display;
  }

  std::unique_ptr<GlWindow> gl;
  std::unique_ptr<render::GpuRenderer> gpu;

 private:
  bool sdl_started_ = false;
};

// Fits the first window again once the window manager has framed it, so
// that it fits the usable area title bar and all. Looked for over the first
// frames only: without a window manager no borders ever come.
class FirstFit {
 public:
  void look(SDL_Window* window, const engine::Settings& settings, long frame) {
    constexpr long frames_to_look = 120;
    if (done_) return;
    const Borders b = borders_of(window);
    if (!b.any()) {
      done_ = frame >= frames_to_look;
      return;
    }
    done_ = true;
    const SDL_Rect r =
        first_window_rect(settings, std::max(0, SDL_GetWindowDisplayIndex(window)), b);
    SDL_SetWindowSize(window, r.w, r.h);
    SDL_SetWindowPosition(window, r.x, r.y);
    engine::log("window: " + std::to_string(r.w) + "x" + std::to_string(r.h) + " inside borders " +
                std::to_string(b.top) + " " + std::to_string(b.left) + " " +
                std::to_string(b.bottom) + " " + std::to_string(b.right));
  }

 private:
  bool done_ = false;
};

// The display's refresh in frames a second; 60 where it does not say.
int refresh_rate(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window)), &mode) != 0 ||
      mode.refresh_rate <= 0) {
    return 60;
  }
  return mode.refresh_rate;
}

// Sleeps until `due`: the system's sleep for all but the last fraction of a
// millisecond, which a sleep may overshoot, then a short spin.
void sleep_until(std::chrono::steady_clock::time_point due) {
  constexpr auto spin = std::chrono::microseconds(300);
  if (std::chrono::steady_clock::now() < due - spin) std::this_thread::sleep_until(due - spin);
  while (std::chrono::steady_clock::now() < due) std::this_thread::yield();
}

// Where the display does not hold frames to its refresh (no v-sync, or a
// driver that ignores it, as under Xvfb), the window paces them itself to
// the refresh, or to render.max_fps below it. A run on the fixed clock (a
// script, a test, a measurement) goes as fast as it can unless
// render.max_fps asks for a pace.
class Pacer {
 public:
  Pacer(const engine::Settings& settings, SDL_Window* window)
      : refresh_(refresh_rate(window)),
        max_fps_(static_cast<int>(settings.get_number("render.max_fps", 0))),
        rate_(max_fps_ > 0 ? std::min(refresh_, max_fps_) : refresh_),
        judge_(1.0 / refresh_),
        may_pace_(settings.real_clock || max_fps_ > 0) {
    if (!may_pace_) return;
    if (max_fps_ > 0 && max_fps_ < refresh_) {
      start("render.max_fps is " + std::to_string(max_fps_));
    } else if (SDL_GL_GetSwapInterval() == 0) {
      start("v-sync is off");
    }
  }

  // Before each frame: waits until the frame is due.
  void rest() {
    using seconds = std::chrono::duration<double>;
    const auto now = std::chrono::steady_clock::now();
    if (may_pace_ && !timer_) {
      if (last_frame_) judge_.frame_took(seconds(now - *last_frame_).count());
      last_frame_ = now;
      if (!judge_.held()) start("v-sync is not in force");
    }
    if (!timer_) return;
    const double wait = timer_->wait_before_frame(seconds(now.time_since_epoch()).count());
    if (wait > 0.0)
      sleep_until(now + std::chrono::duration_cast<std::chrono::nanoseconds>(seconds(wait)));
  }

 private:
  void start(const std::string& why) {
    timer_.emplace(rate_);
    engine::log("window: frames paced to " + std::to_string(rate_) + " a second (" + why + ")");
  }

  const int refresh_;
  const int max_fps_;
  const int rate_;
  engine::VsyncJudge judge_;
  const bool may_pace_;
  std::optional<engine::FrameTimer> timer_;
  std::optional<std::chrono::steady_clock::time_point> last_frame_;
};

// One run of the game in the window: the event pump, the frame and the
// screenshots of a script.
class WindowRun {
 public:
  WindowRun(const Options& options, const engine::Settings& settings, engine::World& world,
            Display& display, std::vector<ScriptLine> lines)
      : options_(options),
        settings_(settings),
        world_(world),
        gl_(*display.gl),
        gpu_(*display.gpu),
        builder_(settings.get("font.path", default_font)),
        pacer_(settings, display.gl->window),
        player_(std::move(lines)),
        scripted_(!options.script_path.empty()),
        // Screenshots show the picture at its own size and still, whatever
        // the window and a rumble do; with screenshot.whole_window they show
        // the whole window as it is, bars and all.
        whole_window_(settings.get_flag("screenshot.whole_window", false)) {
    world.service<engine::Haptics>().backend = [this](float strength, int ms, bool controllers) {
      rumble_.pulse(strength, ms, controllers);
    };
    world.service<engine::System>().url_backend = open_url_outside;
    player_.locate_button = game::locate_button;
    player_.take_screenshot = [this](const std::string& name) { return take_screenshot(name); };
  }

  // Plays frames until the game, the window, the frame count or the script
  // ends; the exit code.
  int play() {
    engine::Input& input = world_.input();
    long frames = 0;
    for (;;) {
      pacer_.rest();
      pump_events();
      first_fit_.look(gl_.window, settings_, frames);
      if (world_.quit_requested()) break;
      if (options_.frames && frames >= *options_.frames) break;
      if (scripted_ && !options_.frames && player_.finished() && input.idle()) break;
      if (!focused_) {
        SDL_Delay(50);
        continue;
      }
      if (auto err = player_.before_frame(world_)) {
        std::cerr << "cadre-clash: " << *err << "\n";
        return exit_script_failed;
      }
      frame();
      ++frames;
    }
    return 0;
  }

  [[nodiscard]] const FrameStats& stats() const { return stats_; }

 private:
  // The window's pointer as a point of the picture, across the bars.
  glm::vec2 to_picture(float x, float y) const {
    return render::picture_point({x, y}, gl_.size(), gl_.drawable(), picture_);
  }

  void pump_events() {
    engine::Input& input = world_.input();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
      switch (e.type) {
        case SDL_QUIT:
          world_.request_quit();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused_ = true;
            seen_focus_ = true;
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && seen_focus_ && !scripted_) {
            focused_ = false;
            world_.checkpoint_store();
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (e.button.button == SDL_BUTTON_LEFT && !scripted_) {
            input.feed_press(
                to_picture(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          }
          break;
        case SDL_MOUSEMOTION:
          if (!scripted_) {
            input.feed_move(
                to_picture(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          }
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT && !scripted_) input.feed_release();
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
          if (!scripted_ && e.tfinger.fingerId == 0) {
            const glm::vec2 window_size(gl_.size());
            const glm::vec2 p =
                to_picture(e.tfinger.x * window_size.x, e.tfinger.y * window_size.y);
            if (e.type == SDL_FINGERDOWN) input.feed_press(p);
            if (e.type == SDL_FINGERMOTION) input.feed_move(p);
            if (e.type == SDL_FINGERUP) input.feed_release();
          }
          break;
        case SDL_KEYDOWN:
          if (e.key.repeat == 0) {
            if (auto key = key_of(e.key.keysym.sym)) input.feed_key(*key);
          }
          break;
        case SDL_CONTROLLERDEVICEADDED:
          rumble_.open(e.cdevice.which);
          break;
        default:
          break;
      }
    }
  }

  // One frame: the world's steps, then its picture on screen.
  void frame() {
    // On the fixed clock a frame may take far less than its step; one with a
    // request or a decode in flight waits up to its step for it, as headless.
    if (!settings_.real_clock) {
      world_.service<engine::Web>().wait_for_progress(settings_.fixed_step);
      world_.service<engine::Pictures>().wait_for_progress(settings_.fixed_step);
      world_.service<engine::JsonParser>().wait_for_progress(settings_.fixed_step);
    }
    const auto t0 = std::chrono::steady_clock::now();
    step_frame(world_);
    const auto t1 = std::chrono::steady_clock::now();
    const glm::ivec2 drawable = gl_.drawable();
    render::Viewport viewport = render::letterbox(drawable, picture_);
    const float scale = viewport.scale(picture_);
    builder_.build(world_, frame_, scale);
    const auto t2 = std::chrono::steady_clock::now();
    const SDL_Point shake = rumble_.offset();
    viewport.x += static_cast<int>(static_cast<float>(shake.x) * scale);
    viewport.y -= static_cast<int>(static_cast<float>(shake.y) * scale);
    gpu_.draw(frame_, builder_.text(), viewport, drawable);
    // GL may only queue the drawing; the time counts it handed over.
    glFlush();
    const auto t3 = std::chrono::steady_clock::now();
    SDL_GL_SwapWindow(gl_.window);
    // Counted in the present, the frame's last part.
    if (world_.frame_count() % frames_between_trims == 0) give_back_free_pages();
    const auto t4 = std::chrono::steady_clock::now();
    using ms = std::chrono::duration<double, std::milli>;
    stats_.add({ms(t1 - t0).count(), ms(t2 - t1).count(), ms(t3 - t2).count(), ms(t4 - t3).count(),
                gpu_.last_draw_calls(), world_.active_scene_index(),
                ms(t4.time_since_epoch()).count(),
                options_.frame_stats_path.empty() ? 0.0 : private_memory_mb()});
  }

  bool take_screenshot(const std::string& name) {
    if (options_.screenshot_dir.empty()) return false;
    const std::string path =
        (std::filesystem::path(options_.screenshot_dir) / (name + ".png")).string();
    std::vector<std::uint8_t> rgba;
    if (whole_window_) {
      const glm::ivec2 drawable = gl_.drawable();
      const render::Viewport viewport = render::letterbox(drawable, picture_);
      builder_.build(world_, frame_, viewport.scale(picture_));
      gpu_.draw(frame_, builder_.text(), viewport, drawable);
      return gpu_.read_picture({0, 0, drawable.x, drawable.y}, rgba) &&
             render::save_png(path, drawable.x, drawable.y, rgba);
    }
    builder_.build(world_, frame_, 1.0f);
    return gpu_.draw_picture(frame_, builder_.text(), {game_width, game_height}, rgba) &&
           render::save_png(path, game_width, game_height, rgba);
  }

  const Options& options_;
  const engine::Settings& settings_;
  engine::World& world_;
  GlWindow& gl_;
  render::GpuRenderer& gpu_;
  Rumble rumble_;
  render::FrameBuilder builder_;
  render::Frame frame_;
  Pacer pacer_;
  FirstFit first_fit_;
  ScriptPlayer player_;
  FrameStats stats_;
  const glm::vec2 picture_{game_width, game_height};
  const bool scripted_;
  const bool whole_window_;
  bool focused_ = true;
  bool seen_focus_ = false;
};

// The window run; a fault that stops it leaves its message in `fault`, for
// a box once the window and SDL are closed.
int play_desktop(const Options& options, std::string& fault) {
  std::vector<ScriptLine> lines;
  if (!read_script_lines(options, lines)) return exit_bad_command_line;
  if (!options.screenshot_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot_dir, ec);
  }

  engine::Settings settings = options.settings;
  settings.screen_width = game_width;
  settings.screen_height = game_height;
  // Declared first so it closes last: the world (its sounds among it) goes
  // before the window and SDL.
  std::unique_ptr<Display> display;
  // The saved game is opened before any window: a second copy of the game, or
  // a save another program holds, stops here with its message.
  engine::World world(settings);
  if (std::string message; const int code = open_saved_game(world, message)) {
    std::cerr << "cadre-clash: " << message << "\n";
    fault = message;
    return code;
  }
  std::string error;
  display = Display::open(settings, error);
  if (display == nullptr) {
    std::cerr << "cadre-clash: " << error << "\n";
    return exit_no_window;
  }

  WindowRun run(options, settings, world, *display, std::move(lines));
  game::register_scenes(world);
  int exit_code = 0;
  if (std::string message; (exit_code = load_first_scene(world, options, message)) != 0) {
    std::cerr << "cadre-clash: " << message << "\n";
  } else {
    exit_code = run.play();
  }
  world.shutdown();
  if (std::string message; const int code = check_saving(world, message)) {
    std::cerr << "cadre-clash: " << message << "\n";
    fault = message;
    exit_code = code;
  }
  if (!options.frame_stats_path.empty() && !run.stats().write(options.frame_stats_path)) {
    std::cerr << "cadre-clash: cannot write the frame times to " << options.frame_stats_path
              << "\n";
    if (exit_code == exit_ok) exit_code = exit_frame_stats_unwritten;
  }
  return exit_code;
}

}  // namespace

int run_desktop(const Options& options) {
  std::string fault;
  const int code = play_desktop(options, fault);
  if (!fault.empty()) show_error_window(fault);
  return code;
}

void show_error_window(const std::string& message) {
  // The box waits for a click in a process of its own, so the game exits
  // with its code at once: a script, a test or a desktop nobody sits at is
  // not held until someone clicks. Its output goes nowhere, so whoever
  // reads the game's output sees it end with the game.
  std::fflush(nullptr);
  const pid_t box = ::fork();
  if (box < 0) engine::log(std::string("window: no message box: ") + std::strerror(errno));
  if (box != 0) return;
  if (const int nowhere = ::open("/dev/null", O_RDWR); nowhere >= 0) {
    for (const int out : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(nowhere, out);
  }
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cadre Clash", message.c_str(), nullptr);
  ::_exit(0);
}

}  // namespace app
