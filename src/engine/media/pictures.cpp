#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/picture.h"
#include "platform/world.h"

namespace engine {

PictureWork::Wait PictureWork::wait() {
  std::shared_ptr<PictureWork> self = shared_from_this();
  Wait awaiter;
  awaiter.condition = [self] { return self->done(); };
  awaiter.work = std::move(self);
  return awaiter;
}

namespace {

// What the worker gets and gives back. The worker never touches the
// PictureWork itself: only the main thread reads and writes it.
struct Job {
  std::weak_ptr<PictureWork> work;
  std::vector<std::uint8_t> bytes;         // to decode
  std::shared_ptr<const Texture> texture;  // to encode, when set
  int quality = 75;
  DecodedPicture picture;
  std::vector<std::uint8_t> jpeg;
};

}  // namespace

struct Pictures::Impl {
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
      if (!job.work.expired()) {
        if (job.texture) {
          job.jpeg = engine::encode_jpeg(*job.texture, job.quality);
        } else {
          job.picture = decode_picture(job.bytes);
        }
      }
      job.bytes = {};
      lock.lock();
      --running;
      done.push_back(std::move(job));
      finished.notify_all();
    }
  }

  std::shared_ptr<PictureWork> hand_over(Job job) {
    auto work = std::make_shared<PictureWork>();
    job.work = work;
    {
      const std::lock_guard lock(mutex);
      if (!worker.joinable()) worker = std::thread([this] { run(); });
      queued.push_back(std::move(job));
    }
    wake.notify_one();
    return work;
  }
};

Pictures::Pictures(World& world) : Service(world), impl_(std::make_unique<Impl>()) {}

Pictures::~Pictures() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

std::shared_ptr<PictureWork> Pictures::decode(std::vector<std::uint8_t> bytes) {
  Job job;
  job.bytes = std::move(bytes);
  return impl_->hand_over(std::move(job));
}

std::shared_ptr<PictureWork> Pictures::encode_jpeg(std::shared_ptr<const Texture> picture,
                                                   int quality) {
  Job job;
  // An empty picture encodes to nothing, as encode_jpeg() of one does.
  job.texture = picture ? std::move(picture) : std::make_shared<const Texture>();
  job.quality = quality;
  return impl_->hand_over(std::move(job));
}

void Pictures::wait_for_progress(double limit_seconds) {
  std::unique_lock lock(impl_->mutex);
  if (impl_->queued.empty() && impl_->running == 0) return;
  impl_->finished.wait_for(lock, std::chrono::duration<double>(limit_seconds),
                           [this] { return !impl_->done.empty(); });
}

std::size_t Pictures::pending() const {
  const std::lock_guard lock(impl_->mutex);
  return impl_->queued.size() + impl_->running + impl_->done.size();
}

void Pictures::on_deliver() {
  std::deque<Job> finished;
  {
    const std::lock_guard lock(impl_->mutex);
    finished.swap(impl_->done);
  }
  for (Job& job : finished) {
    const std::shared_ptr<PictureWork> work = job.work.lock();
    if (!work) continue;
    work->picture_ = std::move(job.picture);
    work->jpeg_ = std::move(job.jpeg);
    work->done_ = true;
  }
}

}  // namespace engine
