#include "scenes/start/start_scenes.h"

#include "interface/sound_manager.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/world.h"
#include "progress/game_manager.h"
#include "scenes/languages.h"
#include "scenes/level/level_data.h"
#include "scenes/music_bank.h"
#include "scenes/scenes.h"
#include "scenes/sound_bank.h"
#include "scenes/start/rating_scene.h"
#include "scenes/ui_builder.h"
#include "startup/back_key.h"
#include "startup/data_loader.h"
#include "startup/loading_bar.h"
#include "startup/main_canvas.h"
#include "startup/splash_scene_manager.h"

namespace game {

namespace {

// The canvases of assets/start.json by screen; an unreadable file is logged
// and its screens stay empty.
struct StartLayout {
  engine::Json splash;
  engine::Json menu;
  engine::Json popup;
};

StartLayout read_start_layout(const std::string& asset_dir) {
  StartLayout layout;
  const engine::JsonParse parsed = engine::Json::parse_file(asset_dir + "/start.json");
  if (!parsed.ok()) {
    engine::log("start screens layout: " + parsed.error);
    return layout;
  }
  layout.splash = parsed.value["splash"];
  layout.menu = parsed.value["menu"];
  layout.popup = parsed.value["popup"];
  return layout;
}

void build_sound_manager(engine::World& world) {
  world.create_object("SoundManager").add_component<SoundManager>()->sounds = named_sounds();
  build_music(world, start_music, "");
}

// The popup of a screen, wired to its controller: its button quits.
void build_popup(engine::World& world, const StartLayout& layout, ConnectionScreen& screen) {
  const BuiltUi popup = build_ui(world, layout.popup, {});
  screen.panelpopupnoconx = popup.find("panelpopupnoconx");
  screen.popup_message = popup.component<engine::UiText>("popup_message");
  bind_buttons(popup, screen);
}

}  // namespace

void build_splash_scene(engine::World& world) {
  choose_language(world);
  const std::string asset_dir = asset_dir_of(world.settings());
  const engine::Settings& settings = world.settings();
  const StartLayout layout = read_start_layout(asset_dir);

  // The singletons of the run, the facade before anything that feeds it.
  build_remote_ads(world, read_ui_layout(asset_dir).remote_ads);
  build_sound_manager(world);
  build_rate_box(world);

  const BuiltUi ui = build_ui(world, layout.splash, {});
  // Loading1 appears when the configuration is in (or known to be
  // missing). The progress store waits inside it, so the advert package is
  // first started by the loader with the downloaded ids rather than by the
  // store's start hook; the splash controller waits there too, so the level
  // scene never opens before the configuration is applied.
  engine::SceneObject* after_loading = ui.find("Loading1");
  world.create_object("GameManager", after_loading).add_component<GameManager>();
  auto* splash =
      world.create_object("SplashSceneManager", after_loading).add_component<SplashSceneManager>();
  splash->game_scene_index = level_scene_index;
  splash->check_address = settings.address("net.check_url", "/probe.html");
  splash->txtloading = ui.find("txtloading");
  build_popup(world, layout, *splash);

  if (auto* bar = ui.component<engine::UiImage>("loading_bar")) {
    bar->object().add_component<LoadingBar>()->bar = bar;
  }

  // Created last: its creation hook probes the network and may show Loading1 at once.
  engine::SceneObject& screen =
      ui.canvases.empty() ? world.create_object("splash") : *ui.canvases.front();
  // The splash controller waits inside Loading1; the back key must not.
  screen.add_component<BackKey>();
  auto* loader = screen.add_component<DataLoader>();
  loader->OriginalJsonSite = settings.address("remote.config_url", "/config.json");
  loader->probe_address = settings.address("net.probe_url", "/probe.html");
  loader->SceneToLoad = level_scene_name;
  loader->version = ui.component<engine::UiText>("version");
  loader->Loading = ui.find("Loading");
  loader->Loading1 = after_loading;
  bind_buttons(ui, *loader);
}

void build_menu_scene(engine::World& world) {
  choose_language(world);
  const std::string asset_dir = asset_dir_of(world.settings());
  const StartLayout layout = read_start_layout(asset_dir);

  // Every scene that uses them holds its own copies; the first of a run stays.
  build_remote_ads(world, read_ui_layout(asset_dir).remote_ads);
  build_sound_manager(world);
  world.create_object("GameManager").add_component<GameManager>();

  const BuiltUi ui = build_ui(world, layout.menu, {});
  engine::SceneObject& screen =
      ui.canvases.empty() ? world.create_object("menu") : *ui.canvases.front();
  auto* menu = screen.add_component<MainCanvas>();
  menu->game_scene_name = level_scene_name;
  menu->check_address = world.settings().address("net.check_url", "/probe.html");
  menu->txtloading = ui.find("txtloading");
  build_popup(world, layout, *menu);
  bind_buttons(ui, *menu);
}

}  // namespace game
