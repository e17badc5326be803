#include "conservation_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

#include "engine_settings.h"
#include "pair_list.h"
#include "portable.h"
#include "reference.h"

namespace {

bool near(double a, double b) { return std::fabs(a - b) <= 1e-10 * (1.0 + std::fabs(b)); }

// E by a plain walk over every subset of the set, each weighted by the
// probability that exactly it survives.
double enumerated_expected(const pair_list& list, const std::vector<double>& loss) {
  reference::hashed_diversity v(list);
  const size_t n = loss.size();
  double expected = 0.0;
  for (uint64_t q = 0; q < (uint64_t{1} << n); ++q) {
    double p = 1.0;
    for (size_t i = 0; i < n; ++i) p *= ((q >> i) & 1) != 0 ? 1.0 - loss[i] : loss[i];
    if (p == 0.0 || popcount64(q) < 2) continue;
    expected += p * v.value(q);
  }
  return expected;
}

// The plan of an exact run of `loss` on `list`.
conservation_plan exact_plan(const pair_list& list, const std::vector<double>& loss,
                             const plan_rules& rules) {
  scenario_values values(list, roomy_settings());
  exact_risk(values, loss);
  std::unique_ptr<potential_source> table = scenario_table(values, loss);
  return plan_conservation(*table, loss, rules);
}

std::vector<int32_t> order_of(const conservation_plan& plan) {
  std::vector<int32_t> order;
  for (const plan_step& step : plan.steps) order.push_back(step.element);
  return order;
}

// O is safe; A and B stand close together, far from O, C nearer to O: A and
// B have the highest potentials, yet once A is safe B adds only 1 and C 2.
// V with O: A or B alone 10, C 4, AB 11, AC and BC 14, ABC 15; at even odds
// E = 78 / 8, CP(A) = CP(B) = 2.75 and CP(C) = 2.
TEST(plan_conservation, worked_by_hand) {
  const pair_list oabc = build_pair_list(matrix_from_upper(4, {10, 10, 4, 1, 10, 10}));
  const std::vector<double> loss = {0.0, 0.5, 0.5, 0.5};
  struct row {
    const char* name;
    // The rules' two parts apart: GCC 12 sees a nested brace-initialised
    // vector as maybe uninitialised.
    std::vector<double> cost;
    std::optional<double> budget;
    std::vector<int32_t> order;
    std::vector<double> gain;
    std::vector<double> expected;
    double left;
    size_t ranking_steps;
    double ranking_expected;
    // Passed over before any step, then after each step; none if empty.
    std::vector<std::vector<int32_t>> passed;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"the greedy order is not the ranking's A, B, C", {}, {}, {1, 3, 2}, {2.75, 2.0, 0.5},
       {12.5, 14.5, 15.0}, 0, 0, 0},
      {"a budget that stops after one step", {}, 1.0, {1}, {2.75}, {12.5}, 0.0, 1, 12.5,
       {{}, {2, 3}}},
      // Each scores 1 per unit: the higher gain first, then element order.
      {"ties of gain per cost", {0, 2.75, 2.75, 2}, {}, {1, 3, 2}, {2.75, 2.0, 0.5},
       {12.5, 14.5, 15.0}, 0, 0, 0},
      // A costs 4: B first by gain per cost, then C; A, first in the
      // ranking, is beyond a budget of 1.5 at once.
      // A and B tie at 2.75 per unit, A first by element order; then B
      // (gain 0.5 for 1) and C (2 for 4) tie at 0.5 per unit: C's higher gain
      // goes first though B stands before it.
      {"a tie per cost to the higher gain, not the lower element", {0, 1, 1, 4}, {},
       {1, 3, 2}, {2.75, 2.0, 0.5}, {12.5, 14.5, 15.0}, 0, 0, 0},
      {"costs that change the order", {0, 4, 1, 1}, {}, {2, 3, 1}, {2.75, 2.0, 0.5},
       {12.5, 14.5, 15.0}, 0, 0, 0},
      // A is beyond 1.5 from the start, C after B; the ranking passes over
      // A and pays for B.
      {"costs and a budget", {0, 4, 1, 1}, 1.5, {2}, {2.75}, {12.5}, 0.5, 1, 12.5,
       {{1}, {3}}},
      {"a budget of nothing", {}, 0.0, {}, {}, {}, 0.0, 0, 78.0 / 8, {{1, 2, 3}}},
      {"a budget below every cost", {0, 4, 2, 3}, 1.0, {}, {}, {}, 1.0, 0, 78.0 / 8,
       {{1, 2, 3}}},
      // After B, C scores best (2 per 2) but costs more than the budget:
      // passed over, it does not end the plan, A (0.5 per 1) follows.
      {"the best per cost beyond the budget, a cheaper one after it", {0, 1, 0.6, 2}, 1.6,
       {2, 1}, {2.75, 0.5}, {12.5, 13.0}, 0.0, 2, 13.0, {{3}, {}, {}}},
      // The ranking's first, A, takes the whole budget; the plan buys B and
      // C with it.
      {"a budget that an expensive first choice would exhaust", {0, 3, 1, 1}, 3.0, {2, 3},
       {2.75, 2.0}, {12.5, 14.5}, 1.0, 1, 12.5, {{}, {1}, {}}},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    plan_rules rules;
    rules.cost = r.cost;
    rules.budget = r.budget;
    const conservation_plan plan = exact_plan(oabc, loss, rules);
    EXPECT_TRUE(near(plan.start, 78.0 / 8));
    EXPECT_EQ(order_of(plan), r.order);
    ASSERT_EQ(plan.steps.size(), r.gain.size());
    double spent = 0.0;
    for (size_t s = 0; s < plan.steps.size(); ++s) {
      const plan_step& step = plan.steps[s];
      EXPECT_TRUE(near(step.gain, r.gain[s])) << s << ": " << step.gain;
      EXPECT_TRUE(near(step.expected, r.expected[s])) << s << ": " << step.expected;
      EXPECT_EQ(step.loss, 0.5);
      spent += step.cost;
      EXPECT_EQ(step.cumulated_cost, spent);
    }
    std::vector<std::vector<int32_t>> passed = {plan.passed_at_start};
    for (const plan_step& step : plan.steps) passed.push_back(step.passed_over);
    if (r.passed.empty()) {
      for (const auto& none : passed) EXPECT_TRUE(none.empty());
    } else {
      EXPECT_EQ(passed, r.passed);
    }
    if (r.budget) {
      EXPECT_EQ(plan.left, r.left);
      EXPECT_EQ(plan.ranking_steps, r.ranking_steps);
      EXPECT_TRUE(near(plan.ranking_expected, r.ranking_expected)) << plan.ranking_expected;
    }
  }
}

// With every z 0 or 1 the plan adds to the safe set, step by step, the
// element whose V(S + i) is highest: a plain loop over V of growing sets.
TEST(plan_conservation, a_safe_set_grown_greedily) {
  std::mt19937_64 random(5);
  for (matrix_kind kind : {matrix_kind::integer_ties, matrix_kind::random_doubles,
                           matrix_kind::with_zeros, matrix_kind::plane_points}) {
    SCOPED_TRACE(kind_name(kind));
    const int32_t n = 9;
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    reference::hashed_diversity v(list);
    const auto value = [&](uint64_t set) { return popcount64(set) < 2 ? 0.0 : v.value(set); };
    std::vector<double> loss(static_cast<size_t>(n), 1.0);
    loss[0] = loss[4] = 0.0;
    uint64_t safe = (uint64_t{1} << 0) | (uint64_t{1} << 4);
    const conservation_plan plan = exact_plan(list, loss, {});
    ASSERT_EQ(plan.steps.size(), static_cast<size_t>(n - 2));
    EXPECT_EQ(plan.start, value(safe));
    for (const plan_step& step : plan.steps) {
      int32_t best = -1;
      double best_value = 0.0;
      for (int32_t i = 0; i < n; ++i) {
        if ((safe >> i) & 1) continue;
        const double with_i = value(safe | uint64_t{1} << i);
        if (best < 0 || with_i > best_value) {
          best = i;
          best_value = with_i;
        }
      }
      EXPECT_EQ(step.element, best);
      EXPECT_EQ(step.loss, 1.0);
      EXPECT_TRUE(near(step.expected, best_value));
      safe |= uint64_t{1} << best;
    }
  }
}

// Each step of plans on random sets against E of a plain walk over every
// subset: the step's E, and no other element would have gained more.
TEST(plan_conservation, every_step_against_an_enumeration) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t n : {3, 7, 12}) {
    for (matrix_kind kind : {matrix_kind::tenths, matrix_kind::odd_steps,
                             matrix_kind::with_negatives, matrix_kind::random_doubles}) {
      SCOPED_TRACE(std::string(kind_name(kind)) + " n=" + std::to_string(n));
      const pair_list list = build_pair_list(random_matrix(kind, n, random));
      std::vector<double> loss(static_cast<size_t>(n));
      plan_rules rules;
      for (double& z : loss) {
        const double u = unit(random);
        z = u < 0.15 ? 0.0 : u < 0.3 ? 1.0 : unit(random);
        rules.cost.push_back(0.5 + unit(random));
      }
      for (bool costs : {false, true}) {
        const plan_rules used = costs ? rules : plan_rules{};
        const conservation_plan plan = exact_plan(list, loss, used);
        std::vector<double> z = loss;
        double before = enumerated_expected(list, z);
        EXPECT_TRUE(near(plan.start, before));
        for (const plan_step& step : plan.steps) {
          const auto chosen = static_cast<size_t>(step.element);
          double best_score = -INFINITY;
          for (size_t i = 0; i < z.size(); ++i) {
            if (!(z[i] > 0.0)) continue;
            std::vector<double> turned = z;
            turned[i] = 0.0;
            const double gain = enumerated_expected(list, turned) - before;
            best_score = std::max(best_score, costs ? gain / rules.cost[i] : gain);
          }
          z[chosen] = 0.0;
          const double after = enumerated_expected(list, z);
          EXPECT_TRUE(near(step.expected, after)) << step.expected << " " << after;
          EXPECT_TRUE(near(step.gain, after - before));
          const double score = costs ? step.gain / rules.cost[chosen] : step.gain;
          EXPECT_GE(score, best_score - 1e-9 * (1.0 + std::fabs(best_score)));
          before = after;
        }
        for (double left : z) EXPECT_EQ(left, 0.0);
      }
    }
  }
}

// Every set's E from the product transform, and the best set within a
// budget, against a plain loop over every set of 8 elements at risk, each
// set's E from an enumeration of its own. With every distance equal and
// every z 1/2, sets of one size tie exactly: the cheaper, then the one
// holding the first element the other lacks.
TEST(best_set, every_set_and_the_best_against_a_plain_loop) {
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const size_t n = 8;
  struct row {
    const char* name;
    pair_list list;
    std::vector<double> loss;
    std::vector<double> cost;
  };
  std::vector<row> rows;
  {
    row r{"random doubles, no ties",
          build_pair_list(random_matrix(matrix_kind::random_doubles, n, random)),
          {},
          {}};
    for (size_t i = 0; i < n; ++i) {
      r.loss.push_back(0.1 + 0.8 * unit(random));
      r.cost.push_back(0.5 + unit(random));
    }
    rows.push_back(r);
  }
  const distance_matrix equal = matrix_from_upper(
      8, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
  rows.push_back({"equal distances, ties",
                  build_pair_list(equal),
                  std::vector<double>(n, 0.5),
                  {1, 1, 2, 2, 3, 3, 1, 2}});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    reference::hashed_diversity v(r.list);
    std::vector<double> table(size_t{1} << n);
    for (uint64_t q = 0; q < table.size(); ++q) table[q] = popcount64(q) < 2 ? 0.0 : v.value(q);
    expected_of_every_set(table, r.loss);
    std::vector<double> expected(table.size());
    std::vector<double> cost(table.size(), 0.0);
    for (size_t s = 0; s < table.size(); ++s) {
      std::vector<double> z = r.loss;
      for (size_t i = 0; i < n; ++i) {
        if ((s >> i) & 1) {
          z[i] = 0.0;
          cost[s] += r.cost[i];
        }
      }
      expected[s] = enumerated_expected(r.list, z);
      EXPECT_TRUE(near(table[s], expected[s])) << s << ": " << table[s] << " " << expected[s];
    }
    int cheaper_decided = 0;
    int order_decided = 0;
    for (double budget = 0.0; budget <= 13.0; budget += 0.5) {
      plan_rules rules;
      rules.budget = budget;
      size_t best = 0;
      for (size_t s = table.size(); s-- > 1;) {
        if (cost[s] > budget) continue;
        // The lowest bit in which they differ is s's.
        const size_t differ = s ^ best;
        const bool holds_first = (s & differ & (~differ + 1)) != 0;
        if (expected[s] > expected[best]) {
          best = s;
        } else if (expected[s] == expected[best]) {
          if (cost[s] < cost[best]) ++cheaper_decided;
          if (cost[s] == cost[best]) ++order_decided;
          if (cost[s] < cost[best] || (cost[s] == cost[best] && holds_first)) best = s;
        }
      }
      EXPECT_EQ(best_affordable_set(table, r.cost, rules), best) << budget;
    }
    if (r.cost[0] == 1.0) {
      EXPECT_GT(cheaper_decided, 0);
      EXPECT_GT(order_decided, 0);
    }
  }
}

// The kept table reweighted to other probabilities against exact sums the
// engine computes again for them: filled from the engine, or taken from
// the exact sum that kept its values (a safe element, whose scenarios
// without it the sum reads too, and two lost ones, whose tables come in
// element order).
TEST(scenario_table, reweighting_against_a_recomputation) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "the sum's own values" : "filled from the engine");
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int32_t n = 10;
    const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
    std::vector<double> loss(static_cast<size_t>(n));
    for (double& z : loss) z = 0.1 + 0.8 * unit(random);
    loss[2] = 0.0;
    loss[4] = 1.0;
    loss[7] = 1.0;
    scenario_values values(list, roomy_settings());
    scenario_tables kept;
    exact_risk(values, loss, {}, taken ? &kept : nullptr);
    EXPECT_EQ(kept.turned.size(), taken ? 2u : 0u);
    std::unique_ptr<potential_source> table = scenario_table(values, loss, &kept);
    EXPECT_TRUE(kept.base.empty());
    for (int draw = 0; draw < 5; ++draw) {
      std::vector<double> z = loss;
      for (size_t i = 0; i < z.size(); ++i) {
        if (z[i] > 0.0 && z[i] < 1.0) z[i] = unit(random);
      }
      if (draw >= 3) z[7] = 0.0;  // a certain loss made safe
      if (draw == 4) z[4] = 0.0;
      std::vector<double> potential;
      const double expected = table->potentials(z, potential);
      scenario_values again(list, roomy_settings());
      const risk_result direct = exact_risk(again, z);
      EXPECT_TRUE(near(expected, direct.expected)) << draw;
      for (size_t i = 0; i < z.size(); ++i) {
        EXPECT_TRUE(near(potential[i], direct.potential(i))) << draw << " " << i;
      }
    }
  }
}

// A table of 2^16 scenarios, whose rows the threads share in blocks: the
// same bits on one thread and on four, and the figures of a recomputation,
// with an element at risk made safe (its rows unread) and one lost for sure
// saved.
TEST(scenario_table, the_same_bits_on_any_number_of_threads) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int32_t n = 17;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  std::vector<double> loss(static_cast<size_t>(n));
  for (double& z : loss) z = 0.1 + 0.8 * unit(random);
  loss[5] = 1.0;
  std::vector<std::vector<double>> asked = {loss, loss, loss};
  asked[1][12] = 0.0;
  asked[2][12] = 0.0;
  asked[2][5] = 0.0;
  std::vector<std::vector<double>> figures[2];
  for (int threads : {1, 4}) {
    engine_settings settings = roomy_settings();
    settings.threads = threads;
    scenario_values values(list, settings);
    scenario_tables kept;
    exact_risk(values, loss, {}, &kept);
    std::unique_ptr<potential_source> table = scenario_table(values, loss, &kept);
    for (const std::vector<double>& z : asked) {
      std::vector<double> potential;
      const double expected = table->potentials(z, potential);
      potential.push_back(expected);
      figures[threads == 1 ? 0 : 1].push_back(potential);
    }
  }
  for (size_t a = 0; a < asked.size(); ++a) {
    SCOPED_TRACE(a);
    ASSERT_EQ(figures[0][a].size(), figures[1][a].size());
    for (size_t i = 0; i < figures[0][a].size(); ++i) {
      EXPECT_TRUE(same_bits(figures[0][a][i], figures[1][a][i])) << i;
    }
    scenario_values again(list, roomy_settings());
    const risk_result direct = exact_risk(again, asked[a]);
    EXPECT_TRUE(near(figures[0][a].back(), direct.expected));
    for (size_t i = 0; i < asked[a].size(); ++i) {
      if (asked[a][i] > 0.0) {
        EXPECT_TRUE(near(figures[0][a][i], direct.potential(i))) << i;
      }
    }
  }
}

// Ranges of no width: every draw is the middle, so each element's spread is
// its potential and its rank the ranking's.
TEST(draw_probabilities, ranges_of_no_width_keep_the_figures) {
  std::mt19937_64 random(9);
  const int32_t n = 8;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::tenths, n, random));
  const std::vector<double> loss = {0.3, 0.0, 0.7, 0.5, 1.0, 0.2, 0.9, 0.4};
  std::vector<risk_range> ranges;
  for (double z : loss) ranges.push_back({z, z, true});
  scenario_values values(list, roomy_settings());
  const risk_result result = exact_risk(values, loss);
  std::unique_ptr<potential_source> table = scenario_table(values, loss);
  const conservation_plan plan = plan_conservation(*table, loss, {}, 3);
  const draw_summary draws = draw_probabilities(*table, loss, ranges, {}, plan.steps, 50, 1);
  const std::vector<int32_t> ranking = result.ranking();
  for (size_t r = 0; r < ranking.size(); ++r) {
    const auto i = static_cast<size_t>(ranking[r]);
    SCOPED_TRACE(i);
    EXPECT_TRUE(near(draws.low[i], result.potential(i)));
    EXPECT_EQ(draws.low[i], draws.high[i]);
    EXPECT_EQ(draws.best_rank[i], static_cast<int32_t>(r + 1));
    EXPECT_EQ(draws.worst_rank[i], static_cast<int32_t>(r + 1));
    EXPECT_EQ(draws.first_share[i], r == 0 ? 1.0 : 0.0);
  }
  EXPECT_EQ(plan.steps[0].element, ranking[0]);
  EXPECT_EQ(draws.start_length, 3u);
  EXPECT_EQ(draws.same_start_share, 1.0);
}

// A source that notes the probabilities it is asked for.
class noted_calls : public potential_source {
 public:
  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    calls.push_back(loss);
    potential.assign(loss.size(), 0.0);
    return 0.0;
  }
  std::vector<std::vector<double>> calls;
};

// The probabilities of each draw against a generator of the test's own:
// every element with a range of some width, in element order, takes the
// next number; the others keep their z, and take none.
TEST(draw_probabilities, each_range_of_some_width_takes_one_number) {
  const risk_range none;
  struct row {
    const char* name;
    std::vector<risk_range> ranges;
    std::vector<size_t> drawn;  // the elements that take a number, in order
  };
  // clang-format off
  const std::vector<row> rows = {
      {"one range", {none, {0.2, 0.6, true}, none}, {1}},
      {"a range of no width takes no number", {{0.3, 0.3, true}, {0.2, 0.6, true}, none}, {1}},
      {"in element order", {{0.1, 0.5, true}, {0.2, 0.6, true}, none}, {0, 1}},
      {"one of no width between", {{0.1, 0.5, true}, {0.4, 0.4, true}, {0.0, 1.0, true}},
       {0, 2}},
  };
  // clang-format on
  const uint64_t seed = 29;
  const uint64_t draws = 20;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<double> loss;
    for (const risk_range& range : r.ranges) {
      loss.push_back(range.given ? range.low + (range.high - range.low) / 2 : 0.5);
    }
    noted_calls source;
    // No start compared: one call of the source per draw.
    draw_probabilities(source, loss, r.ranges, {}, {}, draws, seed, 0);
    std::mt19937_64 generator(seed);
    ASSERT_EQ(source.calls.size(), draws);
    for (uint64_t d = 0; d < draws; ++d) {
      std::vector<double> z = loss;
      for (size_t i : r.drawn) {
        const risk_range& range = r.ranges[i];
        z[i] = range.low + (range.high - range.low) * unit_draw(generator());
      }
      EXPECT_EQ(source.calls[d], z) << "draw " << d;
    }
  }
}

// An estimate's samples reweighted: to the probabilities they were drawn
// with they are the estimate itself; to others, near the exact figures.
TEST(reweighted_samples, against_the_estimate_and_the_exact_sums) {
  std::mt19937_64 random(4);
  const int32_t n = 9;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::integer_ties, n, random));
  const std::vector<double> loss = {0.5, 0.4, 0.6, 0.0, 0.5, 0.3, 0.7, 1.0, 0.5};
  scenario_values values(list, roomy_settings());
  sample_rows rows;
  const risk_result estimate = estimated_risk(values, loss, 20000, 17, 0, &rows);
  ASSERT_EQ(rows.scenario.size(), 20000u);
  reweighted_samples reweighted(rows, loss);
  std::vector<double> potential;
  EXPECT_TRUE(near(reweighted.potentials(loss, potential), estimate.expected));
  for (size_t i = 0; i < loss.size(); ++i) {
    EXPECT_TRUE(near(potential[i], estimate.potential(i))) << i;
  }
  EXPECT_EQ(reweighted.least_sample_size(), 20000.0);
  std::vector<double> other = loss;
  other[0] = 0.4;
  other[2] = 0.7;
  other[5] = 0.0;
  const double expected = reweighted.potentials(other, potential);
  scenario_values again(list, roomy_settings());
  const risk_result exact = exact_risk(again, other);
  EXPECT_NEAR(expected, exact.expected, 4 * estimate.expected_error);
  EXPECT_LT(reweighted.least_sample_size(), 20000.0);
  EXPECT_GT(reweighted.least_sample_size(), 10000.0);

  // Two elements at distance 4.5, drawn at even odds: at z = (0.1, 0.5)
  // E = 0.9 * 0.5 * 4.5 and CP(A) = 0.1 * 0.5 * 4.5, CP(B) = 0.5 * 0.9 * 4.5.
  const pair_list two = build_pair_list(matrix_from_upper(2, {4.5}));
  scenario_values two_values(two, roomy_settings());
  sample_rows two_rows;
  estimated_risk(two_values, {0.5, 0.5}, 20000, 3, 0, &two_rows);
  reweighted_samples two_reweighted(two_rows, {0.5, 0.5});
  // Weights of 1.8 and 0.2 leave some 12,000 samples' worth: SE about 0.03.
  EXPECT_NEAR(two_reweighted.potentials({0.1, 0.5}, potential), 2.025, 0.1);
  EXPECT_NEAR(potential[0], 0.225, 0.03);
  EXPECT_NEAR(potential[1], 2.025, 0.1);
}

// The plan of an estimate starts where the estimate stands: the same
// samples, the first step's gains its potentials.
TEST(resampled_plan, starts_with_the_estimate) {
  std::mt19937_64 random(6);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::odd_steps, 8, random));
  const std::vector<double> loss = {0.5, 0.4, 0.6, 0.0, 0.5, 0.3, 0.7, 0.2};
  scenario_values values(list, roomy_settings());
  const risk_result estimate = estimated_risk(values, loss, 5000, 2);
  std::unique_ptr<potential_source> source = resampled_plan(values, loss, 5000, 2, estimate);
  const conservation_plan plan = plan_conservation(*source, loss, {});
  ASSERT_EQ(plan.steps.size(), 7u);
  EXPECT_EQ(plan.start, estimate.expected);
  EXPECT_EQ(plan.steps[0].element, estimate.ranking()[0]);
  EXPECT_EQ(plan.steps[0].gain, estimate.potential(static_cast<size_t>(plan.steps[0].element)));
  // Every element safe at the end: E is V of the whole set.
  reference::hashed_diversity v(list);
  EXPECT_TRUE(near(plan.steps.back().expected, v.value((uint64_t{1} << 8) - 1)));
}

}  // namespace
