/*
 * Sets up and clears away what a test runs on: a folder of its own, settings without a display,
 * and a world built from them. `make_game_world` takes its settings from `headless_settings`,
 * which asks `unused_port` for a loopback address with no listener. The world is given only the
 * path of its data folder, so a `TempDir` used for it should outlive the world.
 */
#include "support/test_world.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/texts.h"
#include "scenes/scenes.h"

namespace testing_support {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("cadre-test-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    // False means the folder already exists, so another name is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The form with an error code reports failures without throwing, since an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

engine::Settings headless_settings(const std::string& data_dir, std::uint64_t seed) {
  engine::Settings settings;
  settings.headless = true;
  settings.data_dir = data_dir;
  settings.seed = seed;
  settings.fixed_step = 1.0f / 60.0f;
  // No test reaches a content server it did not start itself.
  settings.set("remote.base_url", "http://127.0.0.1:" + std::to_string(unused_port()));
  return settings;
}

EnglishAfterwards::~EnglishAfterwards() { engine::use_language({}, "en"); }

int unused_port() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 9;  // discard: refused on any machine without that service
  // The port is still 0 here, so bind picks a free one and getsockname reads it back.
  if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (socket >= 0) ::close(socket);
  return port;
}

std::unique_ptr<engine::World> make_game_world(const std::string& data_dir, std::uint64_t seed) {
  auto world = std::make_unique<engine::World>(headless_settings(data_dir, seed));
  game::register_scenes(*world);
  return world;
}

}  // namespace testing_support
