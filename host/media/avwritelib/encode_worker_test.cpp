// The encoding thread: jobs run in the order posted while the caller goes on, and the first
// failure stops the rest and comes back, every time, from the caller's next post and from drain.
#include "encode_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace avwrite {
namespace {

std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const media::MediaError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(EncodeWorker, JobsRunInTheOrderPostedOnAThreadOfTheirOwn) {
  std::vector<int> done;
  std::thread::id caller = std::this_thread::get_id(), ranOn;
  {
    EncodeWorker worker;
    worker.startThread();
    for (int job = 0; job < 50; ++job) {
      worker.post([&, job] {
        done.push_back(job);
        ranOn = std::this_thread::get_id();
      });
    }
    worker.drain();
    ASSERT_EQ(done.size(), 50u);  // all of them by the end of drain
  }
  for (int job = 0; job < 50; ++job) EXPECT_EQ(done[job], job);
  EXPECT_NE(ranOn, caller);
}

TEST(EncodeWorker, TheFirstFailureStopsTheRestAndComesBackFromEveryLaterCall) {
  std::vector<int> done;
  EncodeWorker worker;
  worker.startThread();
  worker.post([&] { done.push_back(0); });
  worker.post([] { throw media::MediaError("The encoder 'x' failed"); });
  worker.post([] { throw std::runtime_error("a later failure"); });  // never runs
  EXPECT_EQ(failureOf([&] { worker.drain(); }), "The encoder 'x' failed");
  EXPECT_EQ(failureOf([&] { worker.post([&] { done.push_back(1); }); }), "The encoder 'x' failed");
  EXPECT_EQ(failureOf([&] { worker.drain(); }), "The encoder 'x' failed");
  EXPECT_EQ(done, std::vector<int>{0});
}

// Without a thread of its own a job runs within post, and its failure leaves that very post.
TEST(EncodeWorker, WithoutItsThreadJobsRunAtOnceAndFailAtOnce) {
  std::vector<int> done;
  EncodeWorker worker;
  worker.post([&] { done.push_back(0); });
  EXPECT_EQ(done, std::vector<int>{0});
  EXPECT_EQ(failureOf([&] { worker.post([] { throw media::MediaError("The muxer failed"); }); }),
            "The muxer failed");
  EXPECT_EQ(failureOf([&] { worker.post([&] { done.push_back(1); }); }), "The muxer failed");
  EXPECT_EQ(failureOf([&] { worker.drain(); }), "The muxer failed");
  EXPECT_EQ(done, std::vector<int>{0});
}

}  // namespace
}  // namespace avwrite
