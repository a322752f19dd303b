#include "encode_worker.h"

#include <utility>

namespace avwrite {

EncodeWorker::~EncodeWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void EncodeWorker::startThread() {
  thread_ = std::thread([this] { run(); });
}

void EncodeWorker::post(std::function<void()> job) {
  if (!thread_.joinable()) {
    throwFailure();
    try {
      job();
    } catch (...) {
      failure_ = std::current_exception();
      throw;
    }
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.size() < kWaitingJobs || failure_; });
  throwFailure();
  jobs_.push_back(std::move(job));
  lock.unlock();
  changed_.notify_all();
}

void EncodeWorker::drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return (jobs_.empty() && !running_) || failure_; });
  throwFailure();
}

void EncodeWorker::throwFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

void EncodeWorker::run() {
  // FFmpeg logs from the encoders on this thread too: kept for the error texts, never printed.
  media::FfmpegLogCapture capture;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    job = nullptr;  // what the job owned goes before the caller hears that it is done
    lock.lock();
    running_ = false;
    if (failure) {
      failure_ = failure;
      jobs_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace avwrite
