// What the package's entry points share: how a call lets R hear what came
// while it ran, draws its progress, takes its settings and turns the
// engine's failures into R errors.
#pragma once

#include <Rcpp.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine_settings.h"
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
