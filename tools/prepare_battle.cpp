// cadre-prepare-battle: writes a player's progress into a data folder so that
// the game opens on a chosen level with a full board, for instance to measure
// the window during the biggest battle (scripts/measure-frames.sh).
//
//   cadre-prepare-battle --data-dir DIR [--level N] [--lone]
//
// N is the stored level number: 0 plays the first line-up, 29 (the default)
// the thirtieth. The board: eight melee units of levels 5 5 4 4 3 3 2 1 on the
// front cells and seven archers of levels 5 4 3 3 2 2 1 on the back ones;
// with --lone one level-1 melee unit alone, for a battle that is soon lost
// (the defeat panel's screenshot).
// It then fights that battle once headless in a scratch folder, at the fixed
// step of 1/60 s, and prints how many frames it lasts and who won.

#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "battle_run.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/world.h"
#include "scenes/scenes.h"

namespace {

constexpr double battle_limit_seconds = 300.0;

engine::Settings settings_for(const std::string& data_dir) {
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = data_dir;
  return settings;
}

void store(engine::World& world, int level, bool lone) {
  // The level scene's progress store writes the first-run defaults (sound,
  // vibration, ...).
  game::register_scenes(world);
  world.load_scene(game::level_scene_name);
  world.step();
  game::Progress progress;
  progress.level = level;
  progress.army =
      lone ? game::Army{{1}, {}} : game::Army{{5, 5, 4, 4, 3, 3, 2, 1}, {5, 4, 3, 3, 2, 2, 1}};
  game::store_progress(world.prefs(), progress);
}

int usage() {
  std::cerr << "usage: cadre-prepare-battle --data-dir DIR [--level N] [--lone]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir;
  int level = 29;
  bool lone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lone") {
      lone = true;
    } else if (arg == "--data-dir" && i + 1 < argc) {
      data_dir = argv[++i];
    } else if (arg == "--level" && i + 1 < argc) {
      const std::string value = argv[++i];
      std::size_t used = 0;
      try {
        level = std::stoi(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || level < 0) {
        std::cerr << "cadre-prepare-battle: --level takes a level number from 0, not " << value
                  << "\n";
        return 2;
      }
    } else {
      return usage();
    }
  }
  if (data_dir.empty()) return usage();
  engine::set_log_echo(false);
  {
    engine::World world(settings_for(data_dir));
    store(world, level, lone);
    world.shutdown();
  }
  std::cout << "level " << level << (lone ? " with a lone unit" : " with a full board")
            << " stored in " << data_dir << "\n";

  char scratch[] = "/tmp/cadre-prepare-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    std::cerr << "cadre-prepare-battle: no scratch folder for the rehearsal\n";
    return 1;
  }
  {
    engine::World world(settings_for(scratch));
    store(world, level, lone);
    game::load_level_scene(world);
    if (game::start_fight(world)) {
      const game::BattleOutcome outcome = game::run_battle(world, battle_limit_seconds);
      std::cout << "battle frames " << outcome.frames << " (" << outcome.seconds << " s), "
                << (outcome.won     ? "won"
                    : outcome.ended ? "lost"
                                    : "not ended")
                << "\n";
    }
    world.shutdown();
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}
