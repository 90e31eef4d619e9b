#include "support/test_world.h"

#include <atomic>
#include <random>

#include <unistd.h>

#include "scenes/scenes.h"

namespace testing_support {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("cadre-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

engine::Settings headless_settings(const std::string& data_dir, std::uint64_t seed) {
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = data_dir;
  settings.seed = seed;
  settings.fixed_step = 1.0f / 60.0f;
  return settings;
}

std::unique_ptr<engine::World> make_game_world(const std::string& data_dir, std::uint64_t seed) {
  auto world = std::make_unique<engine::World>(headless_settings(data_dir, seed));
  game::register_scenes(*world);
  return world;
}

}  // namespace testing_support
