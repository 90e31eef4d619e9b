#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/json.h"
#include "platform/world.h"

namespace engine {

JsonWork::Wait JsonWork::wait() {
  std::shared_ptr<JsonWork> self = shared_from_this();
  Wait awaiter;
  awaiter.condition = [self] { return self->done(); };
  awaiter.work = std::move(self);
  return awaiter;
}

namespace {

// What the worker gets and gives back. The worker never touches the JsonWork
// itself: only the main thread reads and writes it.
struct Job {
  std::weak_ptr<JsonWork> work;
  std::string text;
  JsonParse result;
};

}  // namespace

struct JsonParser::Impl {
  std::mutex mutex;
  std::condition_variable wake;      // work queued, or stop
  std::condition_variable finished;  // a job is done
  std::deque<Job> queued;
  std::deque<Job> done;
  std::size_t running = 0;
  bool stop = false;
  std::thread worker;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stop || !queued.empty(); });
      if (stop) return;
      Job job = std::move(queued.front());
      queued.pop_front();
      ++running;
      lock.unlock();
      // Nobody waits for it any more: not worth the time.
      if (!job.work.expired()) job.result = Json::parse(job.text);
      job.text = {};
      lock.lock();
      --running;
      done.push_back(std::move(job));
      finished.notify_all();
    }
  }
};

JsonParser::JsonParser(World& world) : Service(world), impl_(std::make_unique<Impl>()) {}

JsonParser::~JsonParser() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

std::shared_ptr<JsonWork> JsonParser::parse(std::string text) {
  auto work = std::make_shared<JsonWork>();
  Job job;
  job.work = work;
  job.text = std::move(text);
  {
    const std::lock_guard lock(impl_->mutex);
    if (!impl_->worker.joinable())
      impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
    impl_->queued.push_back(std::move(job));
  }
  impl_->wake.notify_one();
  return work;
}

void JsonParser::wait_for_progress(double limit_seconds) {
  std::unique_lock lock(impl_->mutex);
  if (impl_->queued.empty() && impl_->running == 0) return;
  impl_->finished.wait_for(lock, std::chrono::duration<double>(limit_seconds),
                           [this] { return !impl_->done.empty(); });
}

std::size_t JsonParser::pending() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->queued.size() + impl_->running + impl_->done.size();
}

void JsonParser::on_deliver() {
  std::deque<Job> finished;
  {
    const std::lock_guard lock(impl_->mutex);
    finished.swap(impl_->done);
  }
  for (Job& job : finished) {
    const std::shared_ptr<JsonWork> work = job.work.lock();
    if (!work) continue;
    work->result_ = std::move(job.result);
    work->done_ = true;
  }
}

}  // namespace engine
