#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace engine {

// One worker thread that does the jobs handed to it, in order, off the frame.
// Finished jobs wait until the main thread collects them at its delivery
// step; the worker never touches anything but the job. The thread starts
// with the first job and is joined when the queue goes.
template <class Job>
class WorkerQueue {
 public:
  // `work` runs on the worker thread, once a job.
  explicit WorkerQueue(std::function<void(Job&)> work) : work_(std::move(work)) {}
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;
  ~WorkerQueue() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  void hand_over(Job job) {
    {
      const std::lock_guard lock(mutex_);
      if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
      queued_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Waits up to `limit_seconds` of real time for a job to finish; at once
  // when none is queued or running.
  void wait_for_progress(double limit_seconds) {
    std::unique_lock lock(mutex_);
    if (queued_.empty() && running_ == 0) return;
    finished_.wait_for(lock, std::chrono::duration<double>(limit_seconds),
                       [this] { return !done_.empty(); });
  }

  // Jobs handed over and not yet collected.
  [[nodiscard]] std::size_t pending() const {
    const std::lock_guard lock(mutex_);
    return queued_.size() + running_ + done_.size();
  }

  // The jobs finished since the last call, in the order they were handed over.
  [[nodiscard]] std::deque<Job> take_finished() {
    std::deque<Job> finished;
    const std::lock_guard lock(mutex_);
    finished.swap(done_);
    return finished;
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queued_.empty(); });
      if (stop_) return;
      Job job = std::move(queued_.front());
      queued_.pop_front();
      ++running_;
      lock.unlock();
      work_(job);
      lock.lock();
      --running_;
      done_.push_back(std::move(job));
      finished_.notify_all();
    }
  }

  std::function<void(Job&)> work_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;      // work queued, or stop
  std::condition_variable finished_;  // a job is done
  std::deque<Job> queued_;
  std::deque<Job> done_;
  std::size_t running_ = 0;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace engine
