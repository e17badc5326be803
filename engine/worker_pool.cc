#include "worker_pool.h"

worker_pool::~worker_pool() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void worker_pool::run_calls(int threads, call calls, const void* body) {
  {
    std::unique_lock<std::mutex> hold(lock_);
    // A run asked from within a run is this thread's alone.
    if (body_ != nullptr) {
      hold.unlock();
      calls(body, 0);
      return;
    }
    // A worker that cannot be started ends the run before it begins, with
    // the system's error; the ones started stay parked.
    while (static_cast<int>(workers_.size()) < threads - 1) {
      const int t = static_cast<int>(workers_.size()) + 1;
      workers_.emplace_back([this, t] { work(t); });
    }
    calls_ = calls;
    body_ = body;
    taking_part_ = threads;
    failure_ = nullptr;
    ++round_;
  }
  wake_.notify_all();
  std::exception_ptr failure;
  try {
    calls(body, 0);
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock<std::mutex> hold(lock_);
  taking_part_ = 0;  // the ones not awake by now stay parked
  done_.wait(hold, [this] { return running_ == 0; });
  calls_ = nullptr;
  body_ = nullptr;
  if (!failure) failure = failure_;
  hold.unlock();
  if (failure) std::rethrow_exception(failure);
}

void worker_pool::work(int t) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return ending_ || (round_ != seen && t < taking_part_); });
    if (ending_) return;
    seen = round_;
    ++running_;
    const call calls = calls_;
    const void* body = body_;
    hold.unlock();
    std::exception_ptr failure;
    try {
      calls(body, t);
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    if (failure && !failure_) failure_ = failure;
    if (--running_ == 0) done_.notify_one();
  }
}
