// What the package's entry points share: R's matrices as the engine's, the
// calculations run while R's thread listens, their progress drawn and the
// engine's failures turned into R's errors.
#pragma once

#include <Rcpp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_settings.h"
#include "exact_values.h"
#include "expected_diversity.h"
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

// The engine reports between levels on the calling thread, R's own: the
// place to listen in the expected diversity's calculation, which runs
// there. Never at the end, which comes from a destructor.
inline void check_interrupt(const engine_progress& at) {
  if (at.stage == engine_progress::level) let_r_check();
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

// divrisk's sum on R's thread, which hears R between counts: exact over
// every scenario unless `samples` (> 0) is asked for, the elements at risk
// are more than `exact_limit` or the exact sum would pass the memory limit;
// then estimated from `samples` (or divrisk's default) random scenarios
// seeded with `seed`. `rows` and `tables`, if any, keep what the decisions
// reweight.
inline risk_result summed_risks(scenario_values& values, const std::vector<double>& loss,
                                double samples, double seed, int exact_limit, r_progress& shown,
                                estimate_reason& why, sample_rows* rows, scenario_tables* tables) {
  bool hold_shown = !test_hold_at("risk");
  const auto counted = [&](const char*, uint64_t done, uint64_t total, uint64_t, uint64_t) {
    if (!hold_shown) print_test_hold("risk");
    hold_shown = true;
    let_r_check();
    shown.show(static_cast<double>(done), static_cast<double>(total));
  };
  risk_sum_plan plan;
  plan.estimate_asked = samples > 0;
  plan.exact_limit = static_cast<size_t>(exact_limit);
  plan.samples =
      static_cast<uint64_t>(samples > 0 ? samples : static_cast<double>(default_samples));
  plan.seed = static_cast<uint64_t>(seed);
  plan.rows = rows;
  plan.tables = tables;
  return sum_scenarios(
      values, loss, plan, why,
      [&](const std::function<risk_result(const count_callback&)>& sum) { return sum(counted); });
}

// Why a sum was estimated, as the R result names it; "" for an exact one.
inline const char* reason_name(estimate_reason why) {
  return why == estimate_reason::asked      ? "asked"
         : why == estimate_reason::too_many ? "too many scenarios"
         : why == estimate_reason::memory   ? "memory"
                                            : "";
}

// The sum's figures as expected_diversity() takes them.
inline Rcpp::List risk_figures(const risk_result& result, estimate_reason why) {
  const char* reason = reason_name(why);
  const std::vector<double>& loss = result.loss;
  std::vector<double> potential;
  std::vector<double> potential_error;
  for (size_t i = 0; i < loss.size(); ++i) {
    potential.push_back(result.potential(i));
    potential_error.push_back(result.potential_error(i));
  }
  // divrisk's ranking, 1 for the highest potential.
  std::vector<int> rank(loss.size());
  const std::vector<int32_t> order = result.ranking();
  for (size_t k = 0; k < order.size(); ++k) {
    rank[static_cast<size_t>(order[k])] = static_cast<int>(k) + 1;
  }
  return Rcpp::List::create(Rcpp::Named("loss") = Rcpp::wrap(loss),
                            Rcpp::Named("expected") = result.expected,
                            Rcpp::Named("sd") = result.deviation,
                            Rcpp::Named("exact") = result.exact, Rcpp::Named("reason") = reason,
                            Rcpp::Named("scenarios") = static_cast<double>(result.scenarios),
                            Rcpp::Named("samples") = static_cast<double>(result.samples),
                            Rcpp::Named("expected_se") = result.expected_error,
                            Rcpp::Named("if_kept") = Rcpp::wrap(result.if_kept),
                            Rcpp::Named("if_lost") = Rcpp::wrap(result.if_lost),
                            Rcpp::Named("marginal") = Rcpp::wrap(result.marginal),
                            Rcpp::Named("marginal_se") = Rcpp::wrap(result.marginal_error),
                            Rcpp::Named("potential") = Rcpp::wrap(potential),
                            Rcpp::Named("potential_se") = Rcpp::wrap(potential_error),
                            Rcpp::Named("rank") = Rcpp::wrap(rank));
}
