// Saves a board every frame until it is killed: 30 integer keys and one
// string key, all holding the frame number, with a checkpoint every few
// frames as at a level's end. The store's kill test starts it with a data
// folder and kills it at random moments, some of them within a checkpoint.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace {
constexpr long checkpoint_every = 25;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: prefs_writer <data folder> [frames]\n");
    return 2;
  }
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = argv[1];
  const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1'000'000;
  const pid_t parent = getppid();

  engine::World world(settings);
  engine::Preferences& prefs = world.prefs();
  // Each run goes on from the frame the last one left, so the stored number
  // only ever grows.
  const int first = prefs.get_int("monster_type0") + 1;
  for (long step = 0; step < frames && getppid() == parent; ++step) {
    const int frame = first + static_cast<int>(step);
    for (int cell = 0; cell < 15; ++cell) {
      prefs.set_int("monster_type" + std::to_string(cell), frame);
      prefs.set_int("warrior_type" + std::to_string(cell), frame);
    }
    prefs.set_string("board_frame", std::to_string(frame));
    // Within the frame, as the game does when a level is won or lost.
    if (step % checkpoint_every == 0) prefs.checkpoint();
    world.step();
    if (step == 0) {
      std::puts("ready");
      std::fflush(stdout);
    }
  }
  return 0;
}
