// The figures of divrisk's decisions over a run that has been had: the
// plan, the draws of probabilities given as ranges and the best set within
// a budget, each from the source of E the run's values make. What prints
// them is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "conservation_plan.h"
#include "expected_diversity.h"

// What the run has had, which the decisions reweight: its engine and
// result, and for an estimate its kept samples and how it drew them.
struct risk_run {
  scenario_values& engine;
  const risk_result& result;
  const sample_rows& rows;
  uint64_t samples;
  uint64_t seed;
  scenario_tables& tables;  // an exact run's values, taken by the plan's table
};

class run_decisions {
 public:
  // `heard`, if any, is called before each E the plan or the draws ask
  // for, after the run's stop was checked: where a caller listens.
  explicit run_decisions(const risk_run& run, std::function<void()> heard = {});
  ~run_decisions();
  run_decisions(const run_decisions&) = delete;
  run_decisions& operator=(const run_decisions&) = delete;

  // Up to `most_steps` of the plan.
  conservation_plan plan(const plan_rules& rules, size_t most_steps = full_plan);
  // The draws over `ranges`, compared with `planned`'s first steps. For an
  // estimate, `least_sample_size` is the reweighted samples' least
  // effective size; 0 for an exact run.
  draw_summary draws(const std::vector<risk_range>& ranges, const plan_rules& rules,
                     const conservation_plan& planned, uint64_t draws, double& least_sample_size);
  // The best set within the rules' budget: none for an estimate, or beyond
  // best_set_limit elements at risk.
  std::optional<best_set> best(const plan_rules& rules, const conservation_plan& planned);
  // V(S), every element kept.
  double whole_value();

 private:
  class stopping;
  risk_run run_;  // its references outlive the decisions
  std::function<void()> heard_;
  held_charge held_;
  std::unique_ptr<potential_source> source_;
};
