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

// E and each element's conservation potential under other probabilities
// of loss: those of a step of a plan or of a draw. An element of the run
// with 0 < z < 1 may take any z in [0, 1], one lost or safe for sure may
// only be made safe.
class potential_source {
 public:
  virtual ~potential_source() = default;
  // Returns E under `loss`; `potential[i]` is z_i D_i, 0 for z_i = 0.
  virtual double potentials(const std::vector<double>& loss, std::vector<double>& potential) = 0;
  // E of every set of the elements at risk (0 < z < 1 in `loss`, the run's
  // own probabilities) made safe, the others as in `loss`: entry s of
  // `expected` has safe the elements at risk of the bits of s, bit j the
  // j-th in element order; `charge` holds its bytes. False, with nothing
  // written, where the source keeps no table of V.
  virtual bool every_set_expected(const std::vector<double>& loss, std::vector<double>& expected,
                                  held_charge& charge) {
    (void)loss;
    (void)expected;
    (void)charge;
    return false;
  }
  // Seconds spent having from the engine V's that the source did not hold
  // when it was made: those of scenarios with elements lost for sure made
  // safe.
  virtual double new_value_seconds() const { return 0.0; }
};

// An exact run's tables: V of every scenario of the elements at risk and,
// for each element lost for sure, of each scenario with it; each set of
// probabilities reweights them, no V is computed again. Making a lost
// element safe takes the values of the scenarios with it and another lost
// one from the engine, once: each table is kept by the set of elements it
// adds to the scenarios, whichever step or draw asked for it first. The
// tables are charged to the engine's budget; when they do not fit beside
// what the engine holds, the least used go, then the engine is emptied and
// the values are had again.
// `kept`, if any and not empty, holds the run's own values, taken over.
std::unique_ptr<potential_source> scenario_table(scenario_values& values,
                                                 const std::vector<double>& loss,
                                                 scenario_tables* kept = nullptr);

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

  double cost_of(size_t i) const { return cost.empty() ? 1.0 : cost[i]; }
  // Whether the budget pays a total of `spent`: costs given in decimals
  // round as they add up, so a set that pays to the cent is not refused for
  // the last bits of its sum.
  bool pays(double spent) const { return !budget || spent <= *budget + *budget * 1e-12; }
};

struct plan_step {
  int32_t element = 0;
  double loss = 0.0;  // its z before the step
  double cost = 1.0;
  double gain = 0.0;      // its conservation potential at that step
  double expected = 0.0;  // E after the step
  double cumulated_cost = 0.0;
  // Elements of z > 0 the rest of the budget no longer pays after the step,
  // in element order: they stay unpaid, the rest only shrinks.
  std::vector<int32_t> passed_over;
};

struct conservation_plan {
  double start = 0.0;    // E before the first step
  bool at_risk = false;  // some element had z > 0: there was a step to take
  std::vector<plan_step> steps;
  size_t candidates = 0;  // elements of z > 0 at the start
  double cheapest = 0.0;  // the least cost among them
  // Those the budget cannot pay before any step.
  std::vector<int32_t> passed_at_start;
  // With a budget: what is left of it, and E when the same budget is spent
  // in the order of the first step's ranking, passing over what the rest
  // cannot pay.
  double left = 0.0;
  double ranking_expected = 0.0;
  size_t ranking_steps = 0;
  double ranking_spent = 0.0;
};

// Makes safe, step by step, among the elements of z > 0 that the rest of
// the budget pays, the one whose rescue raises E most (with costs: most per
// unit of cost, ties to the higher gain), ties in element order; stops when
// the budget pays none of z > 0, or after `most_steps`. The greedy rule: it
// need not find the best set the budget pays. Only a full plan spends its
// budget down the ranking as well.
constexpr size_t full_plan = SIZE_MAX;  // no limit of steps
conservation_plan plan_conservation(potential_source& source, const std::vector<double>& loss,
                                    const plan_rules& rules, size_t most_steps = full_plan);

// The most elements at risk whose every set is searched for the best one
// within a budget: 2^20 values of E, 8 MiB.
constexpr size_t best_set_limit = 20;

// Turns `values`, V of every scenario of k elements at risk (entry q: those
// of the bits of q survive), into E of every set of them made safe (entry
// s: those of the bits of s safe, the others lost with their `z`), in
// place: for each element, one pass over the 2^k entries.
void expected_of_every_set(std::vector<double>& values, const std::vector<double>& z);

// The number of the set of most E whose `cost`s (per bit) the rules'
// budget pays; among sets of equal E the cheaper, then the one that holds
// the first element, in bit order, that the other lacks.
size_t best_affordable_set(const std::vector<double>& expected, const std::vector<double>& cost,
                           const plan_rules& rules);

// The best set of the elements at risk within the budget, beside the
// greedy plan's elements at risk (its steps that save elements lost for
// sure left out), both with the elements lost for sure kept lost.
struct best_set {
  std::vector<int32_t> elements;  // in element order
  double cost = 0.0;
  double expected = 0.0;
  double greedy_expected = 0.0;
  size_t lost_for_sure = 0;  // elements of z = 1, outside the search
};

// Empty when the source keeps no table of V or more than best_set_limit
// elements are at risk.
std::optional<best_set> search_best_set(potential_source& source, const std::vector<double>& loss,
                                        const plan_rules& rules, const conservation_plan& plan);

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
