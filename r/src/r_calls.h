// What the package's entry points share: R's matrices as the engine's, the
// calculations run while R's thread listens, their progress drawn and the
// engine's failures turned into R's errors.
#pragma once

#include <Rcpp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "engine_settings.h"
#include "exact_values.h"
#include "machine_facts.h"
#include "pair_list.h"
#include "size_text.h"

// R keeps its matrices column after column; the engine reads rows.
inline distance_matrix matrix_of(const Rcpp::NumericMatrix& d) {
  distance_matrix matrix;
  const int n = d.nrow();
  matrix.dimension = n;
  matrix.values.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      matrix.values[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)] =
          d(r, c);
    }
  }
  return matrix;
}

// For tests only (test-interrupt.R), so that Ctrl-C comes while a
// calculation runs and never after a fixed wait: with the environment
// variable DIV_TEST_HOLD equal to `point` ("engine", "risk", "paths"), R's
// thread prints "test hold: POINT" once the calculation has begun; only the
// first calculation of the process is held. Users never set it.
inline bool test_hold_at(const char* point) {
  static bool held_once = false;
  const char* asked = std::getenv("DIV_TEST_HOLD");
  if (held_once || asked == nullptr || std::string(asked) != point) return false;
  held_once = true;
  return true;
}

inline void print_test_hold(const char* point) {
  Rcpp::Rcout << "test hold: " << point << std::endl;
  R_FlushConsole();
}

// Lets R hear what came while the package's code ran: Ctrl-C, or the limit
// of setTimeLimit(), which R raises as its own error. Either leaves by a
// C++ exception that unwinds the package's frames, and R then goes on with
// it as it came: an interrupt, or the error that tryCatch(error =) catches.
inline void let_r_check() {
  Rcpp::unwindProtect([]() -> SEXP {
    R_CheckUserInterrupt();
    return R_NilValue;
  });
}

// The R function that draws a call's progress, update(done, total), or
// none; called on R's thread alone, at most four times a second and only
// just after R was heard, so that Ctrl-C and time limits seldom come while
// the drawing code runs (R code interrupted there may leave it unusable).
class r_progress {
 public:
  explicit r_progress(Rcpp::Nullable<Rcpp::Function> update) {
    if (update.isNotNull()) update_.emplace(update.get());
  }
  void show(double done, double total) {
    if (!update_ || total <= 0 || (done == done_ && total == total_)) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    done_ = done;
    total_ = total;
    (*update_)(done, total);
  }

 private:
  std::optional<Rcpp::Function> update_;
  std::chrono::steady_clock::time_point last_;
  double done_ = -1;
  double total_ = -1;
};

// Where a calculation on another thread stands, as its progress reports
// said, for R's thread to read: the values found of those asked by the
// pruned search, or the memo's subset sizes done of the set's.
class engine_state {
 public:
  explicit engine_state(int elements) : elements_(elements) {}
  void record(const engine_progress& at) {
    if (at.method != nullptr) method_.store(at.method);
    if (at.stage == engine_progress::chosen)
      method_.store(method_name(exact_method::pruned_search));
    // Worker threads report side by side: a count never goes back.
    if (at.values_total > 0) {
      set(static_cast<double>(at.values_done), static_cast<double>(at.values_total));
    } else if (at.stage == engine_progress::level) {
      set(at.size, elements_);
    }
  }
  void show(r_progress& progress) const { progress.show(done_.load(), total_.load()); }
  // The method that ran: the memo unless the calculation named another.
  const char* method() const {
    const char* named = method_.load();
    return named != nullptr ? named : method_name(exact_method::memo);
  }

 private:
  void set(double done, double total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (total != total_.load()) {
      total_.store(total);
      done_.store(done);
    } else if (done > done_.load()) {
      done_.store(done);
    }
  }

  int elements_;
  std::mutex mutex_;
  std::atomic<double> done_{0};
  std::atomic<double> total_{0};
  std::atomic<const char*> method_{nullptr};
};

// The settings of one call: memory in bytes, threads, and a time limit in
// seconds from now (0: none) after which the values not found come as
// intervals.
inline engine_settings settings_of(double memory, int threads, double time_limit = 0) {
  engine_settings settings;
  settings.memory_limit = static_cast<uint64_t>(memory);
  settings.threads = threads;
  if (time_limit > 0) {
    settings.time_limit = time_limit;
    settings.deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(time_limit));
  }
  return settings;
}

// Runs `body(settings)`, an exact calculation, on a thread of its own while
// R's thread listens (R may be called from its own thread alone) and draws
// the progress. What R raises meanwhile (Ctrl-C, a time limit) stops the
// calculation as an interruption and, once it has ended, ends the call as
// R raised it. The body touches no R object.
template <class Body>
auto listening(engine_settings settings, engine_state& state, r_progress& progress,
               const Body& body) -> decltype(body(settings)) {
  std::atomic<bool> interrupted{false};
  settings.interrupted = &interrupted;
  settings.progress = [&state](const engine_progress& at) { state.record(at); };
  // A test's hold keeps the calculation at its start until R's thread has
  // heard Ctrl-C, which the calculation must then honour.
  const bool held = test_hold_at("engine");
  std::future<decltype(body(settings))> done = std::async(std::launch::async, [&] {
    while (held && !interrupted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return body(settings);
  });
  if (held) print_test_hold("engine");
  try {
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      let_r_check();
      state.show(progress);
    }
  } catch (...) {
    interrupted.store(true);
    // The calculation refers to this frame's objects: it ends first.
    done.wait();
    throw;
  }
  return done.get();
}

[[noreturn]] inline void stop_at_limit(const memory_limit_exceeded& limit) {
  Rcpp::stop("the calculation needs more memory than its limit of " + format_size(limit.limit()) +
             ": raise `memory` (say memory = \"" +
             format_size(suggested_memory_limit(limit.limit())) + "\")");
}

// Runs `body`, the engine's own failures turned into R errors that say
// what happened; what R raised passes through as it is.
template <class Body>
auto guarded(const Body& body) -> decltype(body()) {
  try {
    return body();
  } catch (const memory_limit_exceeded& limit) {
    stop_at_limit(limit);
  } catch (const std::bad_alloc&) {
    Rcpp::stop("the system has no memory left for the calculation");
  }
}
