#include <utility>

#include "engine/core/worker_queue.h"
#include "platform/picture.h"
#include "platform/world.h"

namespace engine {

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
  WorkerQueue<Job> queue{[](Job& job) {
    // Nobody waits for it any more: not worth the time.
    if (!job.work.expired()) {
      if (job.texture) {
        job.jpeg = engine::encode_jpeg(*job.texture, job.quality);
      } else {
        job.picture = decode_picture(job.bytes);
      }
    }
    job.bytes = {};
  }};

  std::shared_ptr<PictureWork> hand_over(Job job) {
    auto work = std::make_shared<PictureWork>();
    job.work = work;
    queue.hand_over(std::move(job));
    return work;
  }
};

Pictures::Pictures(World& world) : Service(world), impl_(std::make_unique<Impl>()) {}

Pictures::~Pictures() = default;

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
  impl_->queue.wait_for_progress(limit_seconds);
}

std::size_t Pictures::pending() const { return impl_->queue.pending(); }

void Pictures::on_deliver() {
  for (Job& job : impl_->queue.take_finished()) {
    const std::shared_ptr<PictureWork> work = job.work.lock();
    if (!work) continue;
    work->picture_ = std::move(job.picture);
    work->jpeg_ = std::move(job.jpeg);
    work->done_ = true;
  }
}

}  // namespace engine
