// Expected diversity when every element is lost with its own probability,
// independently of the others: exact over every scenario of the elements at
// risk, or estimated from random scenarios.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "pair_list.h"
#include "pruned_search.h"

// divrisk's defaults: the samples of an estimate and their seed, and the
// most elements at risk whose 2^k scenarios it sums exactly.
constexpr int64_t default_samples = 10000;
constexpr int64_t default_seed = 20240611;
constexpr int64_t default_exact_limit = 24;

// What divrisk asks of its distances beyond the sums of the engine: the
// deviations add up squares of differences of two sums S of distances, over
// as many as 2^40 samples, and 2^40 (2 S)^2 stays finite while this times S
// does (2^21 sqrt(max)).
inline const double squares_headroom = std::sqrt(std::numeric_limits<double>::max()) * 0x1p21;

// A probability of loss known only to lie in [low, high].
struct risk_range {
  double low = 0.0;
  double high = 0.0;
  bool given = false;  // the line gave two numbers
};

// The figures of a run over ranges are those of their middles.
inline double range_middle(double low, double high) { return low + (high - low) / 2.0; }

// How far a sum has got, after each piece of it: `done` of `total`
// scenarios or samples (`unit` names them), with the engine's bytes and its
// limit. It may throw to stop the sum.
using count_callback = std::function<void(const char* unit, uint64_t done, uint64_t total,
                                          uint64_t memory, uint64_t limit)>;

// V of any subset of one set, 0 for fewer than two elements, from one engine
// shared by every scenario, chosen as --exact chooses it: the memo, or for
// tree-shaped sets the pruned search, whose values of the last call are held
// here. During sampling it is a cache: forget() drops what it holds so that
// it can be refilled. The settings' progress callback, if any, is the
// engine's own: divrisk gives none, its line counts scenarios or samples.
class scenario_values {
 public:
  scenario_values(const pair_list& list, const engine_settings& settings);
  ~scenario_values();
  scenario_values(const scenario_values&) = delete;
  scenario_values& operator=(const scenario_values&) = delete;

  // Drops the subsets of fewer than two elements from `subsets`, then makes
  // the values of the others known at once.
  void evaluate(std::vector<element_set>& subsets);
  double value(element_set subset);
  void forget();
  uint64_t memory_used() { return budget().used(); }
  // What the engine may hold, within the run's memory limit.
  uint64_t memory_limit() { return budget().usable(); }
  // The engine's budget, which also holds divrisk's own buffers.
  memory_budget& budget() { return search_ ? search_->budget() : memo_->budget(); }
  size_t subset_count() const { return search_ ? known_.size() : memo_->subset_count(); }
  bool pruned() const { return search_ != nullptr; }
  // Throws calculation_stopped once the run's stop has come: for loops that
  // take their V's from elsewhere (the plan's table, the draws' samples).
  void check_stop() const { stop_if_requested(stop_); }
  // The threads the run may use.
  int threads() const { return threads_; }

 private:
  // The values of the pruned search's last call, sorted by subset, charged
  // to its budget.
  void hold(const std::vector<element_set>& subsets, const std::vector<value_interval>& values);
  void release_held();

  // The run's stop (its interruption): every V asked after it throws
  // calculation_stopped, so every sum, estimate, plan and draw ends there.
  engine_settings stop_;
  int threads_ = 1;
  std::unique_ptr<diversity_memo> memo_;
  std::unique_ptr<pruned_search> search_;
  std::vector<std::pair<element_set, double>> known_;
  held_charge known_charge_;
};

// Per element, in element order; for an estimate every figure is a mean
// over the samples, with the standard errors of the marginal diversities.
struct risk_result {
  bool exact = true;
  uint64_t scenarios = 0;  // exact: 2^k scenarios of the k elements at risk
  uint64_t samples = 0;    // estimate
  double expected = 0.0;
  double deviation = 0.0;       // standard deviation of V(Q)
  double expected_error = 0.0;  // standard error of the estimate of E
  std::vector<double> loss;
  std::vector<double> if_kept;   // E+ : E[V(Q) | i survives]
  std::vector<double> if_lost;   // E- : E[V(Q) | i is lost]
  std::vector<double> marginal;  // D = E+ - E-
  std::vector<double> marginal_error;

  double potential(size_t i) const { return loss[i] * marginal[i]; }
  double potential_error(size_t i) const { return loss[i] * marginal_error[i]; }
  // Element indices by conservation potential, highest first; ties in
  // element order.
  std::vector<int32_t> ranking() const;
};

// The elements with 0 < z < 1, the only ones whose fate varies.
std::vector<int32_t> elements_at_risk(const std::vector<double>& loss);

// V of every scenario of an exact sum, in the order of its number, and of
// each scenario with each element lost for sure kept, in element order:
// what the decisions reweight, kept as the sum reads them. Empty where the
// sum had no room for them beside the engine.
struct scenario_tables {
  std::vector<double> base;
  std::vector<std::vector<double>> turned;
  held_charge charge;  // of the tables' bytes
};

// Sums over every scenario, in scenario order, whatever the engine's
// threads and memory limit. REQUIRES: at most 62 elements at risk. Throws
// memory_limit_exceeded when the engine would pass its limit, at once when
// the subsets it must hold at the end cannot fit. `counted`, if any, hears
// how many scenarios are done. With `tables`, the values read are kept
// there while they fit beside the engine: the engine first.
risk_result exact_risk(scenario_values& values, const std::vector<double>& loss,
                       const count_callback& counted = {}, scenario_tables* tables = nullptr);

// The samples of an estimate, kept to be reweighted: per sample its
// scenario and the n + 1 values V(Q), then V of Q with each element's fate
// turned.
struct sample_rows {
  size_t stride = 0;  // n + 1
  std::vector<element_set> scenario;
  std::vector<double> values;
};

// `samples` scenarios (two or more) drawn from a generator seeded with
// `seed`: the same seed gives the same result on every platform, whatever
// the memory limit. The elements of `safe` survive in every scenario, the
// draws of the others unchanged. With `rows`, the samples are kept there.
// Throws memory_limit_exceeded when a single V needs more than the limit.
// `counted`, if any, hears how many samples are done.
risk_result estimated_risk(scenario_values& values, const std::vector<double>& loss,
                           uint64_t samples, uint64_t seed, element_set safe = 0,
                           sample_rows* rows = nullptr, const count_callback& counted = {});

// Why a result is an estimate.
enum class estimate_reason {
  none,      // exact
  asked,     // --samples
  too_many,  // 2^k scenarios beyond the exact limit
  memory,    // the exact calculation would pass the memory limit
};

// How divrisk sums the scenarios: exactly where it can, else estimated.
struct risk_sum_plan {
  bool estimate_asked = false;
  size_t exact_limit = 0;  // the most elements at risk the exact sum takes
  uint64_t samples = 0;    // an estimate's
  uint64_t seed = 0;
  sample_rows* rows = nullptr;        // where an estimate keeps its samples, if anywhere
  scenario_tables* tables = nullptr;  // where an exact sum keeps its values, if anywhere
};

// Runs one sum, handing it the callback that hears its counts (on the
// console, a progress line of each sum's own).
using sum_runner =
    std::function<risk_result(const std::function<risk_result(const count_callback&)>& sum)>;

// Exact when it can be; estimated when asked, when the elements at risk are
// more than the exact limit, or when the exact sum would pass the memory
// limit (the engine then forgets what it held). `reason` says which.
risk_result sum_scenarios(scenario_values& engine, const std::vector<double>& loss,
                          const risk_sum_plan& plan, estimate_reason& reason,
                          const sum_runner& run = {});

// The fewest bytes the engine holds at the end of the exact sum: every
// scenario and each of its turned ones is a subset of its own, held at
// least as its mask, value, closest pair and a slot of a table at most 3/4
// full.
double exact_risk_least_memory(const std::vector<double>& loss);

// A uniform double in [0, 1) from the top 53 bits of one 64-bit draw.
double unit_draw(uint64_t bits);
