#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// One pool through runs of changing width, each sharing 5000 items through
// one counter: every item is done once, the caller always takes part, no
// index is called twice or past the width, a narrower run leaves the
// workers beyond it parked and a wider one starts the ones missing.
TEST(worker_pool, shares_the_work_of_every_run) {
  worker_pool pool;
  const struct {
    int threads;
    int workers_after;
  } runs[] = {{1, 0}, {4, 3}, {2, 3}, {8, 7}, {8, 7}, {3, 7}, {1, 7}, {5, 7}};
  constexpr size_t items = 5000;
  for (const auto& r : runs) {
    std::vector<std::atomic<int>> calls(8);
    std::vector<std::atomic<int>> done(items);
    std::atomic<size_t> next{0};
    pool.run(r.threads, [&](int t) {
      calls[static_cast<size_t>(t)].fetch_add(1);
      for (size_t k = next++; k < items; k = next++) done[k].fetch_add(1);
    });
    for (size_t k = 0; k < items; ++k) ASSERT_EQ(done[k].load(), 1) << r.threads << ", " << k;
    EXPECT_EQ(calls[0].load(), 1) << r.threads;
    for (int t = 1; t < 8; ++t) {
      EXPECT_LE(calls[static_cast<size_t>(t)].load(), t < r.threads ? 1 : 0)
          << r.threads << " threads, t = " << t;
    }
    EXPECT_EQ(pool.workers(), r.workers_after) << r.threads;
  }
}

// A failure on any thread, the caller's included, comes back from run()
// once the others are done, and the pool serves the next run as before.
// The caller waits for every worker to begin, so that all take part.
TEST(worker_pool, rethrows_a_failure_and_goes_on) {
  worker_pool pool;
  constexpr int threads = 6;
  for (const int failing : {0, 1, 5}) {
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.run(threads,
                          [&](int t) {
                            begun.fetch_add(1);
                            while (t == 0 && begun.load() < threads) std::this_thread::yield();
                            if (t == failing) throw std::runtime_error("failed");
                            ended.fetch_add(1);
                          }),
                 std::runtime_error)
        << failing;
    EXPECT_EQ(ended.load(), threads - 1) << failing;
    std::atomic<int> after{0};
    pool.run(threads, [&](int) { after.fetch_add(1); });
    EXPECT_GE(after.load(), 1) << failing;
  }
}

// A run asked from within a run (a block written through while a pass is
// shared out) must not wait on the workers it is itself waiting for: the
// caller does it alone.
TEST(worker_pool, runs_a_run_within_a_run_on_its_caller) {
  worker_pool pool;
  std::atomic<int> inner_calls{0};
  std::atomic<int> inner_index_sum{0};
  pool.run(4, [&](int t) {
    if (t != 0) return;
    pool.run(4, [&](int u) {
      inner_calls.fetch_add(1);
      inner_index_sum.fetch_add(u);
      // Time for any worker called to the inner run to come.
      if (u == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
  });
  EXPECT_EQ(inner_calls.load(), 1);
  EXPECT_EQ(inner_index_sum.load(), 0);
  std::atomic<int> after{0};
  pool.run(4, [&](int) { after.fetch_add(1); });
  EXPECT_GE(after.load(), 1);
}

}  // namespace
