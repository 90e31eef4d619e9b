#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class World;

// A timed routine: a C++20 coroutine that the frame loop resumes.
//   co_await wait_seconds(1.5f);   co_await next_frame();   co_await request;
// It runs at once up to its first wait when started, and it ends when the
// object it belongs to is destroyed.
class Routine {
 public:
  struct promise_type {
    World* world = nullptr;
    double resume_at = 0.0;          // world time at which a wait is over
    std::uint64_t resume_frame = 0;  // frame from which the routine may resume
    std::function<bool()> ready;     // extra condition (a request has finished)

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until a condition holds, tested once a frame.
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// Waits for work that another part of the engine finishes on a later frame
// (a web request, a decode, a parse): `co_await handle` resumes in the frame
// the work is done and gives the handle back.
template <class Work>
struct WaitDone : WaitUntil {
  std::shared_ptr<Work> work;
  std::shared_ptr<Work> await_resume() const noexcept { return work; }
};

template <class Work>
[[nodiscard]] WaitDone<Work> wait_done(std::shared_ptr<Work> work) {
  WaitDone<Work> awaiter;
  awaiter.condition = [work] { return work->done(); };
  awaiter.work = std::move(work);
  return awaiter;
}

inline WaitSeconds wait_seconds(float seconds) { return WaitSeconds{seconds}; }
inline NextFrame next_frame() { return NextFrame{}; }
inline WaitUntil wait_until(std::function<bool()> condition) {
  return WaitUntil{std::move(condition)};
}

}  // namespace engine
