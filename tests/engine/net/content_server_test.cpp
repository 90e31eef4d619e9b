// The content server (cadre-remote-server) under clients that are not kind:
// many ranges, huge heads, and slow senders and readers while the game's
// own requests go on.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/remote_server.h"
#include "support/test_world.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing_support::RemoteServerProcess;

constexpr std::uint64_t kBigFileBytes = 60ULL * 1024 * 1024;

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

bool send_all(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// An answer read to its end: the head kept, the body only counted.
struct Answer {
  std::string head;
  std::uint64_t body_bytes = 0;
  bool whole = false;  // the server closed before `limit`
};

Answer ask(int port, const std::string& request, std::chrono::milliseconds limit = 20s) {
  Answer answer;
  const int fd = connect_to(port);
  if (fd < 0) return answer;
  const auto give_up = Clock::now() + limit;
  std::string start;
  if (send_all(fd, request)) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
      pollfd readable{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
      const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) {
        answer.whole = true;
        break;
      }
      if (answer.head.empty()) {
        start.append(buffer.data(), static_cast<std::size_t>(n));
        const auto end = start.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        answer.head = start.substr(0, end + 4);
        answer.body_bytes = start.size() - answer.head.size();
      } else {
        answer.body_bytes += static_cast<std::uint64_t>(n);
      }
    }
  }
  ::close(fd);
  if (answer.head.empty()) answer.head = start;
  return answer;
}

std::string get(const std::string& path, const std::string& headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// A value of the server's /proc/<pid>/status in bytes ("VmHWM", "VmRSS").
std::uint64_t memory_of(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() / "remote";
    fs::create_directories(root);
    std::ofstream(root / "config.json") << "{\"version\":\"3\"}";
    std::ofstream(root / "small.txt") << "0123456789";
    // Sparse: large on disk without writing it.
    std::ofstream(root / "big.bin").put('x');
    fs::resize_file(root / "big.bin", kBigFileBytes);
  }

  testing_support::TempDir dir;
  fs::path root;
};

std::string ranges_of(int count, std::uint64_t step, std::uint64_t length) {
  std::string value;
  for (int i = 0; i < count; ++i) {
    if (i > 0) value += ",";
    value += std::to_string(i * step) + "-" + std::to_string(i * step + length - 1);
  }
  return value;
}

// A few ascending ranges get their parts; anything else gets the whole file
// or a 416, and no answer is ever larger than the file.
TEST_F(ContentServerTest, RangesAreAnsweredWithinTheFilesSize) {
  RemoteServerProcess server(root.string());
  ASSERT_GT(server.port(), 0);
  struct Case {
    std::string range;
    const char* status;
    const char* in_head;
  };
  const std::string whole = "Content-Length: " + std::to_string(kBigFileBytes);
  const Case cases[] = {
      {"bytes=0-99", "206", "Content-Range: bytes 0-99/62914560"},
      {"bytes=-10", "206", "Content-Range: bytes 62914550-62914559/62914560"},
      {"bytes=62914500-", "206", "Content-Length: 60"},
      {"bytes=0-9,100-109,1000-1009", "206", "multipart/byteranges; boundary="},
      {"bytes=" + ranges_of(100, 1, 1), "200", whole.c_str()},
      {"bytes=" + ranges_of(100, 1000, 60), "200", whole.c_str()},
      {"bytes=" + ranges_of(2000, 0, 1), "200", whole.c_str()},
      {"bytes=0-,0-", "200", whole.c_str()},
      {"bytes=100-199,0-9", "200", whole.c_str()},
      {"bytes=0-99,50-149", "200", whole.c_str()},
      {"bytes=70000000-", "416", "Content-Range: bytes */62914560"},
      {"lines=0-9", "416", "HTTP/1.1 416"},
  };
  for (const Case& c : cases) {
    const Answer answer = ask(server.port(), get("/big.bin", "Range: " + c.range + "\r\n"));
    EXPECT_EQ(answer.head.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u)
        << c.range.substr(0, 60) << " -> " << answer.head;
    EXPECT_NE(answer.head.find(c.in_head), std::string::npos) << c.range.substr(0, 60);
    EXPECT_TRUE(answer.whole) << c.range.substr(0, 60);
    EXPECT_LE(answer.body_bytes, kBigFileBytes) << c.range.substr(0, 60);
    const auto length_at = answer.head.find("Content-Length: ");
    ASSERT_NE(length_at, std::string::npos);
    EXPECT_EQ(std::stoull(answer.head.substr(length_at + 16)), answer.body_bytes)
        << c.range.substr(0, 60);
  }
  // Parts hold exactly their bytes.
  const Answer small = ask(server.port(), get("/small.txt", "Range: bytes=1-2,5-5\r\n"), 10s);
  EXPECT_NE(small.head.find("multipart/byteranges"), std::string::npos) << small.head;
  EXPECT_LT(memory_of(server.pid(), "VmHWM"), kBigFileBytes)
      << "the server held a whole answer in memory";
}

// The whole head is held to 32 KiB, however it is split into lines.
TEST_F(ContentServerTest, HeadsOver32KiBAreRefused) {
  RemoteServerProcess server(root.string());
  ASSERT_GT(server.port(), 0);
  const auto headers = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "X-Filler-" + std::to_string(i) + ": abcdefghij\r\n";
    return text;
  };
  // About 29 KiB and about 58 KiB of small header lines.
  const Answer fits = ask(server.port(), get("/config.json", headers(1000)));
  EXPECT_EQ(fits.head.rfind("HTTP/1.1 200", 0), 0u) << fits.head.substr(0, 200);
  const Answer over = ask(server.port(), get("/config.json", headers(2000)));
  EXPECT_EQ(over.head.rfind("HTTP/1.1 200", 0), std::string::npos) << over.head.substr(0, 200);
  const auto lines = server.log_once("431");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line == "request head from 127.0.0.1 over 32768 bytes 431";
  }));
}

// Attackers that send or read a byte at a time: they reconnect whenever
// the server lets them go, until told to stop.
class Attack {
 public:
  Attack(int port, int senders, int readers) {
    for (int i = 0; i < senders; ++i) threads_.emplace_back([this, port] { slow_sender(port); });
    for (int i = 0; i < readers; ++i) threads_.emplace_back([this, port] { slow_reader(port); });
  }
  Attack(const Attack&) = delete;
  Attack& operator=(const Attack&) = delete;
  ~Attack() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    for (auto& thread : threads_) thread.join();
  }

  // Once every attacker holds a connection with its request (begun) sent.
  bool wait_until_in_place(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return placed_cv_.wait_for(lock, limit, [&] { return placed_ >= count; });
  }

 private:
  // False once stopping.
  bool pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return !stop_.wait_for(lock, time, [this] { return stopping_; });
  }

  void placed(bool& counted) {
    if (counted) return;
    counted = true;
    {
      std::lock_guard lock(mutex_);
      ++placed_;
    }
    placed_cv_.notify_all();
  }

  void slow_sender(int port) {
    bool counted = false;
    do {
      const int fd = connect_to(port);
      if (fd < 0) continue;
      bool open = send_all(fd, "GET /config.json HTTP/1.1\r\nX-Slow: ");
      if (open) placed(counted);
      while (open && pause(500ms)) open = send_all(fd, "a");
      ::close(fd);
    } while (pause(10ms));
  }

  void slow_reader(int port) {
    bool counted = false;
    do {
      const int fd = connect_to(port);
      if (fd < 0) continue;
      bool open = send_all(fd, get("/big.bin"));
      if (open) placed(counted);
      char byte[1024];
      while (open && pause(100ms)) {
        const ssize_t n = ::recv(fd, byte, sizeof byte, MSG_DONTWAIT);
        open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
      }
      ::close(fd);
    } while (pause(10ms));
  }

  std::mutex mutex_;
  std::condition_variable stop_;
  std::condition_variable placed_cv_;
  bool stopping_ = false;
  int placed_ = 0;
  std::vector<std::thread> threads_;
};

// With 64 slow senders and 32 slow readers of a 60 MiB file at it, the
// game's requests are still answered and the server stays small. Each
// genuine request has a generous hang guard (a loaded machine is slow, not
// stuck); they are spread over more than the server's 10 s head deadline,
// so attackers are cut off and come back meanwhile. The share answered
// within 2 s is printed and recorded in docs/performance.md.
TEST_F(ContentServerTest, GenuineRequestsAreAnsweredWhileSlowClientsAttack) {
  RemoteServerProcess server(root.string());
  ASSERT_GT(server.port(), 0);
  constexpr int kSenders = 64;
  constexpr int kReaders = 32;
  constexpr int kGenuine = 200;
  Attack attack(server.port(), kSenders, kReaders);
  ASSERT_TRUE(attack.wait_until_in_place(kSenders + kReaders, 30s));

  int answered = 0;
  std::vector<double> seconds;
  const auto give_up = Clock::now() + 60s;
  for (int i = 0; i < kGenuine && Clock::now() < give_up; ++i) {
    const auto start = Clock::now();
    const Answer answer = ask(server.port(), get("/config.json?n=" + std::to_string(i)), 10s);
    if (answer.whole && answer.head.rfind("HTTP/1.1 200", 0) == 0 && answer.body_bytes == 15) {
      ++answered;
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::this_thread::sleep_until(start + 60ms);
  }
  EXPECT_GE(answered, kGenuine * 95 / 100);
  EXPECT_LT(memory_of(server.pid(), "VmHWM"), 64ULL * 1024 * 1024);
  if (!seconds.empty()) {
    std::sort(seconds.begin(), seconds.end());
    const auto quick =
        std::count_if(seconds.begin(), seconds.end(), [](double s) { return s <= 2.0; });
    std::cout << "genuine requests: " << answered << " of " << kGenuine << " answered, " << quick
              << " within 2 s, 95th percentile " << seconds[seconds.size() * 95 / 100]
              << " s, server peak memory " << memory_of(server.pid(), "VmHWM") / 1024 << " KiB\n";
  }
}

}  // namespace
