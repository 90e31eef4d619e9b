#include <utility>

#include "engine/core/worker_queue.h"
#include "platform/json.h"
#include "platform/world.h"

namespace engine {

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
  WorkerQueue<Job> queue{[](Job& job) {
    // Nobody waits for it any more: not worth the time.
    if (!job.work.expired()) job.result = Json::parse(job.text);
    job.text = {};
  }};
};

JsonParser::JsonParser(World& world) : Service(world), impl_(std::make_unique<Impl>()) {}

JsonParser::~JsonParser() = default;

std::shared_ptr<JsonWork> JsonParser::parse(std::string text) {
  auto work = std::make_shared<JsonWork>();
  Job job;
  job.work = work;
  job.text = std::move(text);
  impl_->queue.hand_over(std::move(job));
  return work;
}

void JsonParser::wait_for_progress(double limit_seconds) {
  impl_->queue.wait_for_progress(limit_seconds);
}

std::size_t JsonParser::pending() const { return impl_->queue.pending(); }

void JsonParser::on_deliver() {
  for (Job& job : impl_->queue.take_finished()) {
    const std::shared_ptr<JsonWork> work = job.work.lock();
    if (!work) continue;
    work->result_ = std::move(job.result);
    work->done_ = true;
  }
}

}  // namespace engine
