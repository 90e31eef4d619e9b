// Saves a board every frame until it is killed: 30 integer keys and one
// string key, all holding the frame number, with a checkpoint every few
// frames as at a level's end. The store's kill test starts it with a data
// folder and kills it at random moments, some of them within a checkpoint.
// Given a third argument N, it kills itself just before the N-th call of
// SQLite's file layer that may change a file (open, write, truncate, sync,
// delete, mapping the shared memory), so a test can cut a run at each of them.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace {
constexpr long checkpoint_every = 25;

std::atomic<long> calls_left{0};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs counting_vfs;
// The system's layer has a table of methods per kind of file (the store,
// its journals); files opened through this layer get a copy of their table
// whose changing calls count.
struct Methods {
  const sqlite3_io_methods* real = nullptr;
  sqlite3_io_methods counting{};
};
Methods tables[8];

void count_call() {
  if (calls_left.fetch_sub(1) == 1) raise(SIGKILL);
}

const sqlite3_io_methods& real_of(sqlite3_file* file) {
  for (const Methods& table : tables) {
    if (&table.counting == file->pMethods) return *table.real;
  }
  std::abort();
}

const sqlite3_io_methods* counting_of(const sqlite3_io_methods* real) {
  for (Methods& table : tables) {
    if (table.real == real) return &table.counting;
    if (table.real != nullptr) continue;
    table.real = real;
    table.counting = *real;
    table.counting.xWrite = [](sqlite3_file* f, const void* data, int amount,
                               sqlite3_int64 offset) {
      count_call();
      return real_of(f).xWrite(f, data, amount, offset);
    };
    table.counting.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      count_call();
      return real_of(f).xTruncate(f, size);
    };
    table.counting.xSync = [](sqlite3_file* f, int sync_flags) {
      count_call();
      return real_of(f).xSync(f, sync_flags);
    };
    table.counting.xShmMap = [](sqlite3_file* f, int page, int size, int extend,
                                void volatile** out) {
      count_call();
      return real_of(f).xShmMap(f, page, size, extend, out);
    };
    table.counting.xClose = [](sqlite3_file* f) {
      const sqlite3_io_methods& real = real_of(f);
      f->pMethods = &real;
      return real.xClose(f);
    };
    return &table.counting;
  }
  std::abort();
}

// Files are opened one at a time (the store's thread and the copier's each
// open theirs before the other starts), so the tables need no lock.
int counting_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  count_call();
  const int code = real_vfs->xOpen(real_vfs, name, file, flags, out_flags);
  if (code != SQLITE_OK || file->pMethods == nullptr) return code;
  file->pMethods = counting_of(file->pMethods);
  return SQLITE_OK;
}

void kill_before_call(long n) {
  calls_left = n;
  real_vfs = sqlite3_vfs_find(nullptr);
  counting_vfs = *real_vfs;
  counting_vfs.zName = "counting";
  counting_vfs.xOpen = counting_open;
  counting_vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync_dir) {
    count_call();
    return real_vfs->xDelete(real_vfs, name, sync_dir);
  };
  sqlite3_vfs_register(&counting_vfs, 1);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: prefs_writer <data folder> [frames] [kill before call]\n");
    return 2;
  }
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = argv[1];
  const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1'000'000;
  const pid_t parent = getppid();
  if (argc > 3) kill_before_call(std::strtol(argv[3], nullptr, 10));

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
      // Ready once the first frame is in the file, not only handed over.
      prefs.wait_for_writes();
      std::puts("ready");
      std::fflush(stdout);
    }
  }
  return 0;
}
