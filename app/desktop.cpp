#include "app/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <vector>

#include "app/runner.h"
#include "app/script.h"
#include "platform/haptics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/web.h"
#include "platform/world.h"
#include "render/scene_painter.h"
#include "scenes/scenes.h"

namespace app {

namespace {

constexpr int game_width = 540;
constexpr int game_height = 960;
constexpr const char* default_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::optional<engine::Key> key_of(SDL_Keycode code) {
  switch (code) {
    case SDLK_u: return engine::Key::U;
    case SDLK_r: return engine::Key::R;
    case SDLK_m: return engine::Key::M;
    case SDLK_n: return engine::Key::N;
    case SDLK_ESCAPE: return engine::Key::Escape;
    case SDLK_AC_BACK: return engine::Key::Escape;
    case SDLK_SPACE: return engine::Key::Space;
    case SDLK_RETURN: return engine::Key::Enter;
    default: return std::nullopt;
  }
}

// Per-frame times, written as CSV at the end of the run: the world's step,
// building the picture, and handing it to the screen (where a GPU driver
// finishes its drawing, and v-sync waits); then the scene drawn and the
// moment the frame was on screen, in milliseconds of the system's monotonic
// clock, which other processes read too (start-up timing).
class FrameStats {
 public:
  struct Row {
    double logic_ms;
    double draw_ms;
    double present_ms;
    int scene;
    double shown_at_ms;
  };
  void add(Row row) { rows_.push_back(row); }
  bool write(const std::string& path) const {
    std::ofstream out(path);
    out << "frame,logic_ms,draw_ms,present_ms,scene,shown_at_ms\n";
    out << std::fixed << std::setprecision(3);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const Row& r = rows_[i];
      out << i << "," << r.logic_ms << "," << r.draw_ms << "," << r.present_ms << "," << r.scene
          << "," << r.shown_at_ms << "\n";
    }
    out.flush();
    return static_cast<bool>(out);
  }

 private:
  std::vector<Row> rows_;
};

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
      for (auto* c : controllers_) SDL_GameControllerRumble(c, level, level, static_cast<Uint32>(ms));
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

}  // namespace

int run_desktop(const Options& options) {
  std::vector<ScriptLine> lines;
  if (!read_script_lines(options, lines)) return 2;
  const bool scripted = !options.script_path.empty();
  if (!options.screenshot_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.screenshot_dir, ec);
  }

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    std::cerr << "cadre-clash: cannot open a window: " << SDL_GetError() << "\n";
    return 4;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  const int width = static_cast<int>(options.settings.get_number("window.width", game_width));
  const int height = static_cast<int>(options.settings.get_number("window.height", game_height));
  SDL_Window* window = SDL_CreateWindow("Cadre Clash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    std::cerr << "cadre-clash: cannot open a window: " << SDL_GetError() << "\n";
    SDL_Quit();
    return 4;
  }
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    std::cerr << "cadre-clash: cannot draw in the window: " << SDL_GetError() << "\n";
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 4;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    engine::log(std::string("drawing with SDL's ") + info.name + " renderer");
  }
  // The game screen is always 540 x 960; SDL letterboxes it and maps the mouse.
  SDL_RenderSetLogicalSize(renderer, game_width, game_height);

  int exit_code = 0;
  {
    engine::Settings settings = options.settings;
    settings.screen_width = game_width;
    settings.screen_height = game_height;
    engine::World world(settings);
    Rumble rumble;
    world.service<engine::Haptics>().backend = [&rumble](float strength, int ms, bool controllers) {
      rumble.pulse(strength, ms, controllers);
    };
    // Store pages and prepared mails go to the system's browser or mail program.
    world.service<engine::System>().url_backend = [](const std::string& address) {
      if (SDL_OpenURL(address.c_str()) != 0) engine::log("could not open " + address + ": " + SDL_GetError());
    };
    game::register_scenes(world);
    if (std::string message; (exit_code = load_first_scene(world, options, message)) != 0) {
      std::cerr << "cadre-clash: " << message << "\n";
      // Shown before the window goes, so a player who started the game from a
      // menu learns why; it returns at once where no display can show it.
      if (exit_code == saved_game_unavailable_exit) {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cadre Clash", message.c_str(), window);
      }
    }

    render::ScenePainter painter(renderer, settings.get("font.path", default_font));
    painter.paint_interface = [&painter](SDL_Renderer*, render::TextPainter& text, engine::World& w) {
      painter.ui().paint_screen(w, text);
    };
    ScriptPlayer player(std::move(lines));
    player.locate_button = game::locate_button;
    player.take_screenshot = [&](const std::string& name) {
      if (options.screenshot_dir.empty()) return false;
      SDL_Rect still{0, 0, game_width, game_height};
      SDL_RenderSetViewport(renderer, &still);
      painter.paint(world);
      return render::save_screenshot(renderer,
                                     (std::filesystem::path(options.screenshot_dir) / (name + ".png")).string());
    };
    FrameStats stats;
    bool focused = true;
    bool seen_focus = false;
    long frames = 0;
    engine::Input& input = world.input();
    while (exit_code == 0) {
      SDL_Event e;
      while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
          case SDL_QUIT:
            world.request_quit();
            break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
              focused = true;
              seen_focus = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && seen_focus && !scripted) {
              focused = false;
            }
            break;
          case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !scripted) {
              input.feed_press({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            }
            break;
          case SDL_MOUSEMOTION:
            if (!scripted) input.feed_move({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && !scripted) input.feed_release();
            break;
          case SDL_FINGERDOWN:
          case SDL_FINGERMOTION:
          case SDL_FINGERUP:
            if (!scripted && e.tfinger.fingerId == 0) {
              const glm::vec2 p(e.tfinger.x * game_width, e.tfinger.y * game_height);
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
            rumble.open(e.cdevice.which);
            break;
          default:
            break;
        }
      }
      if (world.quit_requested()) break;
      if (options.frames && frames >= *options.frames) break;
      if (scripted && !options.frames && player.finished() && input.idle()) break;
      if (!focused) {
        SDL_Delay(50);
        continue;
      }
      if (auto err = player.before_frame(world)) {
        std::cerr << "cadre-clash: " << *err << "\n";
        exit_code = 3;
        break;
      }
      // On the fixed clock a frame may take far less than its step; one with a
      // request in flight waits up to its step for the network, as headless.
      if (!settings.real_clock) world.service<engine::Web>().wait_for_progress(settings.fixed_step);
      const auto t0 = std::chrono::steady_clock::now();
      step_frame(world);
      const auto t1 = std::chrono::steady_clock::now();
      const SDL_Point shake = rumble.offset();
      SDL_Rect viewport{shake.x, shake.y, game_width, game_height};
      SDL_RenderSetViewport(renderer, &viewport);
      painter.paint(world);
      // The renderer may only queue the drawing; the time counts it done.
      SDL_RenderFlush(renderer);
      const auto t2 = std::chrono::steady_clock::now();
      SDL_RenderPresent(renderer);
      const auto t3 = std::chrono::steady_clock::now();
      ++frames;
      using ms = std::chrono::duration<double, std::milli>;
      stats.add({ms(t1 - t0).count(), ms(t2 - t1).count(), ms(t3 - t2).count(),
                 world.active_scene_index(), ms(t3.time_since_epoch()).count()});
    }
    world.shutdown();
    if (!options.frame_stats_path.empty() && !stats.write(options.frame_stats_path)) {
      std::cerr << "cadre-clash: cannot write the frame times to " << options.frame_stats_path
                << "\n";
      if (exit_code == 0) exit_code = 5;
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return exit_code;
}

void show_error_window(const std::string& message) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cadre Clash", message.c_str(), nullptr);
}

}  // namespace app
