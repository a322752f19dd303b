// The thread on which a writer encodes and muxes, so that the caller's next step (decoding and
// converting the next picture) overlaps the encoders instead of waiting for them. Jobs run one at a
// time in the order they were posted; a few may wait, after which post waits for room. The first
// job that throws stops the rest: its exception comes back from the next post or from drain.
// Until startThread, jobs run at once within post, on the caller's thread, and a job's exception
// leaves that post: for writers that only copy, which a hand-over would slow down.
//
//   EncodeWorker worker;
//   worker.startThread();
//   worker.post([frame] { stream.send(frame.get()); });  // may throw an earlier job's error
//   worker.drain();                                      // every job done, or its error thrown
//
// Jobs own what they need (the caller's step buffers are gone when a job runs) and touch only
// objects no other thread uses meanwhile. Not for work whose result the caller needs at once.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "media/ffmpeg_owners.h"

namespace avwrite {

class EncodeWorker {
 public:
  EncodeWorker() = default;
  // Drops the jobs still waiting and waits for the one running.
  ~EncodeWorker();
  EncodeWorker(const EncodeWorker&) = delete;
  EncodeWorker& operator=(const EncodeWorker&) = delete;

  // From now on jobs run on a thread of their own; called at most once, before the first post.
  void startThread();
  // Queues the job, first waiting while the queue is full. Throws the error of an earlier job
  // (the job is then dropped), and keeps throwing it.
  void post(std::function<void()> job);
  // Waits until every posted job has run; throws the error of one that failed.
  void drain();

 private:
  // Enough for a step of pictures and one of sound to wait while another step is encoded.
  static constexpr size_t kWaitingJobs = 4;

  void run();
  void throwFailure() const;  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;  // a job is out of jobs_ and running
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;  // not joinable while jobs run on the caller's thread
};

}  // namespace avwrite
