#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// One pool through runs of changing width: each run calls every t in
// [0, threads) exactly once and has ended them all when it returns; a
// narrower run leaves the workers beyond it parked, a wider one starts the
// ones missing.
TEST(worker_pool, calls_each_index_once_in_every_run) {
  worker_pool pool;
  const struct {
    int threads;
    int workers_after;
  } runs[] = {{1, 0}, {4, 3}, {2, 3}, {8, 7}, {8, 7}, {3, 7}, {1, 7}, {5, 7}};
  for (const auto& r : runs) {
    std::vector<std::atomic<int>> calls(8);
    pool.run(r.threads, [&](int t) { calls[static_cast<size_t>(t)].fetch_add(1); });
    for (int t = 0; t < 8; ++t) {
      EXPECT_EQ(calls[static_cast<size_t>(t)].load(), t < r.threads ? 1 : 0)
          << r.threads << " threads, t = " << t;
    }
    EXPECT_EQ(pool.workers(), r.workers_after) << r.threads;
  }
}

// A failure on any thread, the caller's included, comes back from run()
// once the others are done, and the pool serves the next run as before.
TEST(worker_pool, rethrows_a_failure_and_goes_on) {
  worker_pool pool;
  for (const int failing : {0, 1, 5}) {
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.run(6,
                          [&](int t) {
                            if (t == failing) throw std::runtime_error("failed");
                            ended.fetch_add(1);
                          }),
                 std::runtime_error)
        << failing;
    EXPECT_EQ(ended.load(), 5) << failing;
    std::atomic<int> after{0};
    pool.run(6, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 6) << failing;
  }
}

}  // namespace
