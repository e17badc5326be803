// Threads kept for every pass of a calculation: each pass wakes as many of
// them as it needs, and they park again once it is done. Starting and
// joining fresh threads for each pass of each level cost the system far
// more than the passes of a small set themselves.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class worker_pool {
 public:
  worker_pool() = default;
  // Wakes the workers to end and joins them.
  ~worker_pool();
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;

  // Calls body(0) on the calling thread and body(t), t in [1, threads), on
  // the pool's workers (started the first time that many are needed) that
  // wake before the caller's own call has ended: a worker late on a busy
  // machine is not waited for. So each call must take its work from a
  // source shared by all of them until none is left. Returns once every
  // call made has ended; the first exception thrown is rethrown then. A
  // run asked while one runs is its caller's alone.
  template <class Body>
  void run(int threads, const Body& body) {
    if (threads <= 1) {
      body(0);
      return;
    }
    run_calls(
        threads, [](const void* b, int t) { (*static_cast<const Body*>(b))(t); }, &body);
  }
  // Workers started so far.
  int workers() const { return static_cast<int>(workers_.size()); }

 private:
  using call = void (*)(const void* body, int t);
  void run_calls(int threads, call calls, const void* body);
  void work(int t);

  std::mutex lock_;  // of what follows
  std::condition_variable wake_;
  std::condition_variable done_;
  call calls_ = nullptr;
  const void* body_ = nullptr;
  uint64_t round_ = 0;   // of the run the workers are called to
  int taking_part_ = 0;  // workers 1 to taking_part_ - 1 may join it
  int running_ = 0;      // workers in a call
  bool ending_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};
