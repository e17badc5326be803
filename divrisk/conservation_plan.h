// Deciding what to make safe: a conservation order under costs and a
// budget, and how far the ranking holds when the probabilities of loss are
// only known to lie in ranges. Every figure reweights the values V(Q) a run
// has already had: the exact run's scenarios, or the estimate's samples.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "expected_diversity.h"
#include "risk_file.h"

// E and each element's conservation potential under other probabilities
// of loss: those of a step of a plan or of a draw. An element of the run
// with 0 < z < 1 may take any z in [0, 1], one lost or safe for sure may
// only be made safe.
class potential_source {
 public:
  virtual ~potential_source() = default;
  // Returns E under `loss`; `potential[i]` is z_i D_i, 0 for z_i = 0.
  virtual double potentials(const std::vector<double>& loss, std::vector<double>& potential) = 0;
};

// An exact run's table: V of every scenario of the elements at risk and,
// for each element lost for sure, of each scenario with it; each set of
// probabilities reweights it, no V is computed again. Making a lost
// element safe takes the values of its scenarios from the engine. The
// table is charged to the engine's budget; when it does not fit beside what
// the engine holds, the engine is emptied and the values are had again.
std::unique_ptr<potential_source> scenario_table(scenario_values& values,
                                                 const std::vector<double>& loss);

// An estimate's samples, each with the elements made safe surviving in it,
// drawn again from the same seed: the scenarios stay the same ones, and the
// differences between steps keep their precision. `first` is the result of
// `loss` itself.
std::unique_ptr<potential_source> resampled_plan(scenario_values& values,
                                                 const std::vector<double>& loss, uint64_t samples,
                                                 uint64_t seed, const risk_result& first);

// An estimate's samples kept with their values, reweighted to other
// probabilities by their likelihood ratios. Each call notes the effective
// size of the reweighted sample, (sum w)^2 / sum w^2. An element lost for
// sure stays lost: the samples hold no scenario with it and another.
class reweighted_samples : public potential_source {
 public:
  reweighted_samples(const sample_rows& rows, const std::vector<double>& loss);
  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override;
  double least_sample_size() const { return least_size_; }

 private:
  const sample_rows& rows_;
  std::vector<double> loss_;
  std::vector<int32_t> at_risk_;
  std::vector<double> weight_;
  double least_size_;
};

// What a plan may spend: per element, empty without costs (each step then
// counts 1 against a budget).
struct plan_rules {
  std::vector<double> cost;
  std::optional<double> budget;
};

struct plan_step {
  int32_t element = 0;
  double loss = 0.0;  // its z before the step
  double cost = 1.0;
  double gain = 0.0;      // its conservation potential at that step
  double expected = 0.0;  // E after the step
  double cumulated_cost = 0.0;
};

struct conservation_plan {
  double start = 0.0;    // E before the first step
  bool at_risk = false;  // some element had z > 0: there was a step to take
  std::vector<plan_step> steps;
  // With a budget: what is left of it, and E when the same budget is spent
  // in the order of the first step's ranking, stopping as the plan does.
  double left = 0.0;
  double ranking_expected = 0.0;
  size_t ranking_steps = 0;
  double ranking_spent = 0.0;
};

// Makes safe, step by step, the element of z > 0 whose rescue raises E most
// (with costs: most per unit of cost, ties to the higher gain), ties in
// element order; stops when no element has z > 0, before the first step the
// budget cannot pay, or after `most_steps`. Only a full plan spends its
// budget down the ranking as well.
constexpr size_t full_plan = SIZE_MAX;  // no limit of steps
conservation_plan plan_conservation(potential_source& source, const std::vector<double>& loss,
                                    const plan_rules& rules, size_t most_steps = full_plan);

// How the ranking and the plan fare over random probabilities, each
// uniform within its element's range.
struct draw_summary {
  uint64_t draws = 0;
  std::vector<double> low;         // per element, the 5 % point of its CP
  std::vector<double> high;        // the 95 % point
  std::vector<int32_t> best_rank;  // 1 for the first
  std::vector<int32_t> worst_rank;
  std::vector<double> first_share;  // of the draws that ranked it first
  size_t start_length = 0;          // the plan's first elements compared, 3 or fewer
  double same_start_share = 0.0;    // of the draws whose plan starts with them
};

// `draws` vectors of probabilities from a generator seeded with `seed`:
// each element with a range of nonzero width takes a uniform value within
// it, in element order; the others keep `loss`. `plan_start` is the
// middle's plan, of which the first `compared` steps (3 or fewer) are
// compared.
draw_summary draw_probabilities(potential_source& source, const std::vector<double>& loss,
                                const std::vector<risk_range>& ranges, const plan_rules& rules,
                                const std::vector<plan_step>& plan_start, uint64_t draws,
                                uint64_t seed, size_t compared = 3);
