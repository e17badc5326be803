#include "expected_diversity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "pair_list.h"
#include "portable.h"
#include "reference.h"

namespace {

risk_result exact_of(const pair_list& list, const std::vector<double>& loss) {
  scenario_values values(list, roomy_settings());
  return exact_risk(values, loss);
}

risk_result estimate_of(const pair_list& list, const std::vector<double>& loss, uint64_t samples,
                        uint64_t seed, const engine_settings& settings = roomy_settings()) {
  scenario_values values(list, settings);
  return estimated_risk(values, loss, samples, seed);
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-12 * (1.0 + std::fabs(b)); }

// Cases worked by hand on A, B, C with d(A, B) = 1, d(A, C) = 2, d(B, C) = 3
// (V of all three is 4), and on two elements at distance 4.5.
TEST(exact_risk, small_cases_worked_by_hand) {
  const pair_list abc = build_pair_list(matrix_from_upper(3, {1, 2, 3}));
  const pair_list two = build_pair_list(matrix_from_upper(2, {4.5}));
  struct row {
    const char* name;
    const pair_list& list;
    std::vector<double> loss;
    double expected;
    double deviation;
    std::vector<double> if_kept;
    std::vector<double> if_lost;
    std::vector<int32_t> ranking;
    uint64_t scenarios;
  };
  // clang-format off
  const std::vector<row> rows = {
      // E = (1 - z1)(1 - z2) d; V is d with that probability, else 0.
      {"two elements", two, {0.3, 0.6}, 0.7 * 0.4 * 4.5, 4.5 * std::sqrt(0.28 * 0.72),
       {0.4 * 4.5, 0.7 * 4.5}, {0, 0}, {1, 0}, 4},
      // (4 + 1 + 2 + 3) / 8; E+ of C = (4 + 2 + 3) / 4, E- of C = 1 / 4.
      {"three at even odds", abc, {0.5, 0.5, 0.5}, 1.25, std::sqrt(30.0 / 8 - 1.5625),
       {1.75, 2.0, 2.25}, {0.75, 0.5, 0.25}, {2, 1, 0}, 8},
      // P(ABC) = .04, P(AB) = .36, P(AC) = .04, P(BC) = .01.
      {"three at different risks", abc, {0.2, 0.5, 0.9}, 0.63, std::sqrt(1.25 - 0.63 * 0.63),
       {0.75, 1.10, 2.7}, {0.15, 0.16, 0.4}, {2, 1, 0}, 8},
      // C never survives: its rescue would add V(Q + C) - V(Q) in every scenario.
      {"one certain loss", abc, {0.5, 0.5, 1.0}, 0.25, std::sqrt(0.1875),
       {0.5, 0.5, 2.25}, {0.0, 0.0, 0.25}, {2, 0, 1}, 4},
      // A always survives: E- of A takes it out of every scenario.
      {"one certain survivor", abc, {0.0, 0.5, 0.5}, 1.75, std::sqrt(5.25 - 1.75 * 1.75),
       {1.75, 2.5, 3.0}, {0.75, 1.0, 0.5}, {2, 1, 0}, 4},
      {"every element lost", abc, {1, 1, 1}, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 1, 2}, 1},
      // V is 4, or 3 once in a million: a deviation E[V^2] - E^2 would lose.
      {"nearly constant", abc, {1e-6, 0, 0}, 4 - 1e-6, std::sqrt(1e-6 * (1 - 1e-6)),
       {4, 4 - 1e-6, 4 - 1e-6}, {3, 2 * (1 - 1e-6), 1 - 1e-6}, {0, 1, 2}, 2},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const risk_result result = exact_of(r.list, r.loss);
    EXPECT_TRUE(result.exact);
    EXPECT_EQ(result.scenarios, r.scenarios);
    EXPECT_TRUE(near(result.expected, r.expected)) << result.expected;
    EXPECT_TRUE(near(result.deviation, r.deviation)) << result.deviation;
    for (size_t i = 0; i < r.loss.size(); ++i) {
      EXPECT_TRUE(near(result.if_kept[i], r.if_kept[i])) << i << ": " << result.if_kept[i];
      EXPECT_TRUE(near(result.if_lost[i], r.if_lost[i])) << i << ": " << result.if_lost[i];
      EXPECT_TRUE(near(result.marginal[i], r.if_kept[i] - r.if_lost[i])) << i;
      // CP = z D is also what making the element safe would add to E.
      EXPECT_TRUE(near(result.potential(i), r.if_kept[i] - r.expected)) << i;
    }
    EXPECT_EQ(result.ranking(), r.ranking);
  }
  EXPECT_EQ(exact_of(two, {0.3, 0.6}).expected, (1.0 - 0.3) * (1.0 - 0.6) * 4.5);
}

// With every z = 0 the one scenario is the whole set: E = V(S) and each D is
// divdrop's dV(i) = V(S) - V(S - i), bit for bit.
TEST(exact_risk, nothing_at_risk_gives_the_set_and_its_losses) {
  std::mt19937_64 random(7);
  for (matrix_kind kind : {matrix_kind::odd_steps, matrix_kind::with_negatives}) {
    const int32_t n = 9;
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    const risk_result result = exact_of(list, std::vector<double>(n, 0.0));
    const double whole = reference::plain_diversity(list);
    EXPECT_TRUE(same_bits(result.expected, whole)) << kind_name(kind);
    EXPECT_EQ(result.deviation, 0.0);
    EXPECT_EQ(result.scenarios, 1u);
    for (int32_t i = 0; i < n; ++i) {
      const auto r = static_cast<size_t>(i);
      const double without = reference::plain_diversity(reference::copy_without(list, i));
      EXPECT_TRUE(same_bits(result.if_lost[r], without)) << i;
      EXPECT_TRUE(same_bits(result.marginal[r], whole - without)) << i;
      EXPECT_EQ(result.potential(r), 0.0);
    }
  }
}

// E, E+ and E- by the definition: every subset of the set with its
// probability, V by the plain recursion.
struct enumerated {
  double expected = 0.0;
  double second_moment = 0.0;
  std::vector<double> if_kept;
  std::vector<double> if_lost;
};

enumerated enumerate(const pair_list& list, const std::vector<double>& loss) {
  const auto n = static_cast<int32_t>(loss.size());
  const uint32_t all = (uint32_t{1} << n) - 1;
  std::vector<double> v(size_t{1} << n, 0.0);
  for (uint32_t q = 0; q <= all; ++q) {
    if (popcount32(q) < 2) continue;
    pair_list part = list;
    for (int32_t i = 0; i < n; ++i) {
      if ((q >> i & 1) == 0) part = reference::copy_without(part, i);
    }
    v[q] = reference::plain_diversity(part);
  }
  // P of the other elements' fates in q, leaving out element `skip`.
  const auto probability = [&](uint32_t q, int32_t skip) {
    double p = 1.0;
    for (int32_t i = 0; i < n; ++i) {
      if (i != skip) p *= (q >> i & 1) != 0 ? 1.0 - loss[static_cast<size_t>(i)] : loss[i];
    }
    return p;
  };
  enumerated e;
  e.if_kept.assign(loss.size(), 0.0);
  e.if_lost.assign(loss.size(), 0.0);
  for (uint32_t q = 0; q <= all; ++q) {
    const double p = probability(q, -1);
    e.expected += p * v[q];
    e.second_moment += p * v[q] * v[q];
    for (int32_t i = 0; i < n; ++i) {
      if ((q >> i & 1) == 0) continue;
      const double others = probability(q, i);
      e.if_kept[static_cast<size_t>(i)] += others * v[q];
      e.if_lost[static_cast<size_t>(i)] += others * v[q & ~(uint32_t{1} << i)];
    }
  }
  return e;
}

// Probabilities of every sort: certain either way, plain and, with
// `extremes`, tiny or near 1 (fates a few thousand samples may never show).
std::vector<double> random_losses(int32_t n, std::mt19937_64& random, bool extremes = true) {
  std::vector<double> loss;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t kind = random() % 6;
    if (kind == 0) {
      loss.push_back(0.0);
    } else if (kind == 1) {
      loss.push_back(1.0);
    } else if (kind == 2 && extremes) {
      loss.push_back(1e-3);
    } else if (kind == 3 && extremes) {
      loss.push_back(0.999);
    } else {
      loss.push_back(0.05 + 0.9 * unit_draw(random()));
    }
  }
  return loss;
}

bool close(double a, double b, double scale) { return std::fabs(a - b) <= 1e-10 * scale; }

TEST(exact_risk, matches_the_enumeration_of_every_subset) {
  std::mt19937_64 random(2024);
  for (int round = 0; round < 60; ++round) {
    const auto kind = static_cast<matrix_kind>(round % matrix_kind_count);
    const int32_t n = 2 + round % 11;
    const std::string where = std::string(kind_name(kind)) + " n=" + std::to_string(n);
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    const std::vector<double> loss = random_losses(n, random);
    const enumerated model = enumerate(list, loss);
    const risk_result result = exact_of(list, loss);
    double scale = 1.0;
    for (double d : list.distance) scale += std::fabs(d) * n;
    EXPECT_TRUE(close(result.expected, model.expected, scale)) << where;
    const double variance = result.deviation * result.deviation;
    EXPECT_TRUE(
        close(variance, model.second_moment - model.expected * model.expected, scale * scale))
        << where;
    for (size_t i = 0; i < loss.size(); ++i) {
      EXPECT_TRUE(close(result.if_kept[i], model.if_kept[i], scale)) << where << " i=" << i;
      EXPECT_TRUE(close(result.if_lost[i], model.if_lost[i], scale)) << where << " i=" << i;
    }
  }
}

// V of a subset of an ultrametric set: the sum of its own tree's join
// heights, which is the weight of a minimum spanning tree of the subset.
double spanning_weight(const distance_matrix& matrix, element_set subset) {
  std::vector<int32_t> members;
  for (int32_t i = 0; i < matrix.dimension; ++i) {
    if ((subset >> i) & 1) members.push_back(i);
  }
  if (members.size() < 2) return 0.0;
  const auto d = [&](int32_t a, int32_t b) { return matrix.at(std::min(a, b), std::max(a, b)); };
  std::vector<double> reach(members.size(), HUGE_VAL);
  std::vector<bool> joined(members.size(), false);
  reach[0] = 0.0;
  double weight = 0.0;
  for (size_t step = 0; step < members.size(); ++step) {
    size_t next = members.size();
    for (size_t m = 0; m < members.size(); ++m) {
      if (!joined[m] && (next == members.size() || reach[m] < reach[next])) next = m;
    }
    joined[next] = true;
    weight += reach[next];
    for (size_t m = 0; m < members.size(); ++m) {
      if (!joined[m]) reach[m] = std::min(reach[m], d(members[next], members[m]));
    }
  }
  return weight;
}

// Tree-shaped sets of 48 to 64 elements, clusters all formed before any
// joins another, that no memo holds: a few elements at risk, a few lost or
// safe for sure, the rest safe, summed over the scenarios by the pruned
// search against each scenario's join heights; the same bits on 1 and 3
// threads.
TEST(exact_risk, tree_shaped_sets_no_memo_holds) {
  struct row {
    tree_shape shape;
    int32_t n;
    int32_t at_risk;
    int32_t certain_lost;
  };
  const std::vector<row> rows = {
      {tree_shape::four_bundle, 48, 5, 2},
      {tree_shape::four_bundle, 64, 4, 1},
      {tree_shape::cluster_bundle, 56, 3, 0},
  };
  for (const row& r : rows) {
    std::mt19937_64 random(static_cast<uint64_t>(r.n));
    const ultrametric tree = ultrametric_matrix(r.shape, r.n, random);
    const std::string where = std::string(shape_name(r.shape)) + " n=" + std::to_string(r.n);
    const pair_list list = build_pair_list(tree.matrix);
    std::vector<double> loss(static_cast<size_t>(r.n), 0.0);
    // The scenarios are those of the elements the test puts at risk.
    std::vector<int32_t> risky;
    for (int32_t j = 0; j < r.at_risk; ++j) {
      risky.push_back(3 * j + 1);
      loss[static_cast<size_t>(3 * j + 1)] = 0.1 + 0.15 * j;
    }
    for (int32_t j = 0; j < r.certain_lost; ++j) loss[static_cast<size_t>(r.n - 1 - 5 * j)] = 1.0;
    element_set present = 0;
    for (size_t i = 0; i < loss.size(); ++i) {
      if (loss[i] == 0.0) present |= element_set{1} << i;
    }
    // Every scenario with its probability, V from its join heights.
    double expected = 0.0;
    std::vector<double> if_kept(loss.size(), 0.0);
    std::vector<double> if_lost(loss.size(), 0.0);
    for (uint64_t s = 0; s < (uint64_t{1} << risky.size()); ++s) {
      element_set q = present;
      double p = 1.0;
      for (size_t j = 0; j < risky.size(); ++j) {
        const auto i = static_cast<size_t>(risky[j]);
        if ((s >> j) & 1) q |= element_set{1} << i;
        p *= (s >> j) & 1 ? 1.0 - loss[i] : loss[i];
      }
      const double v = spanning_weight(tree.matrix, q);
      expected += p * v;
      for (size_t j = 0; j < risky.size(); ++j) {
        const auto i = static_cast<size_t>(risky[j]);
        ((s >> j) & 1 ? if_kept[i] : if_lost[i]) +=
            p / ((s >> j) & 1 ? 1.0 - loss[i] : loss[i]) * v;
      }
      for (size_t i = 0; i < loss.size(); ++i) {
        if (loss[i] == 1.0) if_kept[i] += p * spanning_weight(tree.matrix, q | element_set{1} << i);
        if (loss[i] == 0.0)
          if_lost[i] += p * spanning_weight(tree.matrix, q & ~(element_set{1} << i));
      }
    }
    std::vector<risk_result> runs;
    for (int threads : {1, 3}) {
      engine_settings settings = roomy_settings();
      settings.memory_limit = uint64_t{1} << 30;
      settings.threads = threads;
      scenario_values values(list, settings);
      EXPECT_TRUE(values.pruned()) << where;
      runs.push_back(exact_risk(values, loss));
      EXPECT_LE(values.memory_used(), settings.memory_limit) << where;
    }
    const risk_result& result = runs.front();
    EXPECT_TRUE(near(result.expected, expected)) << where;
    for (size_t i = 0; i < loss.size(); ++i) {
      const bool safe = loss[i] == 0.0;
      EXPECT_TRUE(near(result.if_kept[i], safe ? expected : if_kept[i])) << where << " i=" << i;
      EXPECT_TRUE(near(result.if_lost[i], loss[i] == 1.0 ? expected : if_lost[i]))
          << where << " i=" << i;
    }
    EXPECT_TRUE(same_bits(result.expected, runs.back().expected)) << where;
    EXPECT_TRUE(same_bits(result.deviation, runs.back().deviation)) << where;
    for (size_t i = 0; i < loss.size(); ++i) {
      EXPECT_TRUE(same_bits(result.marginal[i], runs.back().marginal[i])) << where << " i=" << i;
    }
  }
}

// 2^16 scenarios at z = 0.1, most of them of tiny probability: a plain sum
// would drift by many ulps from the true E, which a compensated one keeps
// within a few of an enumeration in long double, V by the recursion itself.
TEST(exact_risk, sums_many_small_terms_within_a_few_ulps) {
  std::mt19937_64 random(16);
  const int32_t n = 16;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  const std::vector<double> loss(n, 0.1);
  reference::hashed_diversity recursion(list);
  long double expected = 0.0L;
  for (uint64_t q = 0; q < (uint64_t{1} << n); ++q) {
    long double p = 1.0L;
    for (int32_t i = 0; i < n; ++i) p *= (q >> i) & 1 ? 0.9L : 0.1L;
    const double v = popcount64(q) < 2 ? 0.0 : recursion.value(q);
    expected += p * static_cast<long double>(v);
  }
  const double e = exact_of(list, loss).expected;
  const double model = static_cast<double>(expected);
  const double ulp = std::nextafter(model, INFINITY) - model;
  EXPECT_LE(std::fabs(e - model), 4 * ulp) << e << " against " << model;
}

TEST(exact_risk, stops_at_the_memory_limit) {
  std::mt19937_64 random(40);
  const int32_t n = 20;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  engine_settings settings = roomy_settings();
  settings.memory_limit = uint64_t{24} << 20;  // a few MiB of it for the engine
  scenario_values values(list, settings);
  EXPECT_THROW(exact_risk(values, std::vector<double>(n, 0.5)), memory_limit_exceeded);
}

// The estimate lies within four standard errors of the exact value, and a
// seed fixes it bit for bit.
TEST(estimated_risk, agrees_with_the_exact_value_and_repeats_with_its_seed) {
  std::mt19937_64 random(77);
  for (int round = 0; round < 12; ++round) {
    const auto kind = static_cast<matrix_kind>(round % matrix_kind_count);
    const int32_t n = 6 + round % 7;
    const std::string where = std::string(kind_name(kind)) + " n=" + std::to_string(n);
    const pair_list list = build_pair_list(random_matrix(kind, n, random));
    const std::vector<double> loss = random_losses(n, random, false);
    const risk_result exact = exact_of(list, loss);
    const uint64_t seed = random();
    const risk_result estimate = estimate_of(list, loss, 4000, seed);
    EXPECT_FALSE(estimate.exact);
    EXPECT_EQ(estimate.samples, 4000u);
    EXPECT_LE(std::fabs(estimate.expected - exact.expected), 4 * estimate.expected_error + 1e-12)
        << where;
    for (size_t i = 0; i < loss.size(); ++i) {
      EXPECT_LE(std::fabs(estimate.marginal[i] - exact.marginal[i]),
                4 * estimate.marginal_error[i] + 1e-12)
          << where << " i=" << i;
      EXPECT_TRUE(close(estimate.if_kept[i] - estimate.if_lost[i], estimate.marginal[i],
                        1.0 + std::fabs(estimate.if_kept[i])))
          << where << " i=" << i;
    }
    const risk_result again = estimate_of(list, loss, 4000, seed);
    EXPECT_TRUE(same_bits(again.expected, estimate.expected)) << where;
    EXPECT_TRUE(same_bits(again.deviation, estimate.deviation)) << where;
    for (size_t i = 0; i < loss.size(); ++i) {
      EXPECT_TRUE(same_bits(again.marginal[i], estimate.marginal[i])) << where;
      EXPECT_TRUE(same_bits(again.marginal_error[i], estimate.marginal_error[i])) << where;
    }
  }
}

// The smallest limit (in steps of 16K) that leaves the engine `room` bytes
// beside the program.
engine_settings with_room(const pair_list& list, uint64_t room) {
  engine_settings tight = roomy_settings();
  const auto engine_room = [&](uint64_t limit) -> uint64_t {
    tight.memory_limit = limit;
    try {
      return scenario_values(list, tight).memory_limit();
    } catch (const memory_limit_exceeded&) {
      return 0;  // too small for the engine itself
    }
  };
  uint64_t limit = room;
  while (engine_room(limit) < room) limit += 16384;
  tight.memory_limit = limit;
  return tight;
}

void expect_same_bits(const risk_result& a, const risk_result& b) {
  EXPECT_TRUE(same_bits(a.expected, b.expected));
  EXPECT_TRUE(same_bits(a.deviation, b.deviation));
  EXPECT_TRUE(same_bits(a.expected_error, b.expected_error));
  for (size_t i = 0; i < a.loss.size(); ++i) {
    EXPECT_TRUE(same_bits(a.if_kept[i], b.if_kept[i])) << i;
    EXPECT_TRUE(same_bits(a.if_lost[i], b.if_lost[i])) << i;
    EXPECT_TRUE(same_bits(a.marginal[i], b.marginal[i])) << i;
    EXPECT_TRUE(same_bits(a.marginal_error[i], b.marginal_error[i])) << i;
  }
}

// The bytes the exact sum is sure to hold at its end are never more than it
// holds (else a sum that fits would be refused), nor below what its
// subsets take at the fewest bytes, and a room below that refuses it. Each
// row's count is of the subsets of two or more elements among its
// scenarios and their turned ones.
TEST(exact_risk, refuses_a_sum_beyond_the_memory_it_must_hold) {
  std::mt19937_64 random(31);
  const int32_t n = 16;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  const auto pattern = [&](double first, int32_t at_risk, double rest) {
    std::vector<double> loss(n, rest);
    for (int32_t i = 0; i < at_risk; ++i) loss[static_cast<size_t>(i)] = i == 0 ? first : 0.5;
    return loss;
  };
  struct row {
    const char* name;
    std::vector<double> loss;
    uint64_t held;  // 0: not counted
  };
  // clang-format off
  const std::vector<row> rows = {
      // 2^16 subsets less the empty one and the 16 single elements.
      {"every subset a scenario", pattern(0.5, n, 0.5), 65536 - 17},
      // 2^12 scenarios with the 4 safe ones, each also without one of them.
      {"four safe", pattern(0.5, 12, 0.0), 4096 * 5},
      // Each also with one of the 4 lost; 13 scenarios and 4 turned ones
      // have fewer than two elements.
      {"four lost", pattern(0.5, 12, 1.0), 4096 * 5 - 13 - 4},
      // Element 0 safe, 3 lost: {0} alone, and 13 without 0, are too small.
      {"one safe, three lost", pattern(0.0, 13, 1.0), 4096 * 5 - 1 - 13},
      {"one at risk", pattern(0.5, 1, 0.0), 2 * 16},
      {"none at risk", pattern(0.5, 0, 0.0), 17},
      {"random", random_losses(n, random), 0},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    scenario_values values(list, roomy_settings());
    const uint64_t base = values.memory_used();
    exact_risk(values, r.loss);
    const double least = exact_risk_least_memory(r.loss);
    EXPECT_LE(least, static_cast<double>(values.memory_used() - base));
    // Nor more subsets than it holds, at the fewest bytes it holds one in:
    // with the others lost every subset held is a scenario or a turned one.
    EXPECT_LE(least, 24.0 * static_cast<double>(values.subset_count()));
    if (r.held == 0) continue;
    EXPECT_GE(values.subset_count(), r.held);
    // Of a set of up to 64 elements, 65 subsets at most are too small to
    // count: the bound leaves them out, no more.
    const double counted = static_cast<double>(r.held) - 65.0;
    EXPECT_GE(least, counted * least_bytes_per_kept_subset);
    if (r.held < 16384) continue;
    // Room for half of what the subsets take at the fewest bytes.
    const auto half =
        static_cast<uint64_t>(static_cast<double>(r.held) * least_bytes_per_kept_subset / 2);
    scenario_values tight(list, with_room(list, base + half));
    EXPECT_THROW(exact_risk(tight, r.loss), memory_limit_exceeded);
  }
}

// A batch handed to the engine in pieces, at a limit that leaves it little
// more than the sum holds, sums to the same bits.
TEST(exact_risk, the_same_bits_at_any_memory_limit) {
  std::mt19937_64 random(12);
  const int32_t n = 18;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::odd_steps, n, random));
  std::vector<double> loss(n);
  for (size_t i = 0; i < loss.size(); ++i)
    loss[i] = i < 2 ? double(i) : 0.05 + 0.9 * unit_draw(random());
  scenario_values free_values(list, roomy_settings());
  const uint64_t base = free_values.memory_used();
  const risk_result free_run = exact_risk(free_values, loss);
  // 2^16 scenarios a batch, 40 bytes of arrays each: far more than a
  // sixteenth of this room.
  const uint64_t room = free_values.memory_used() + (free_values.memory_used() - base) / 2;
  scenario_values values(list, with_room(list, room));
  const risk_result tight_run = exact_risk(values, loss);
  EXPECT_TRUE(tight_run.exact);
  expect_same_bits(tight_run, free_run);
}

TEST(estimated_risk, a_cache_emptied_on_the_way_gives_the_same_estimate) {
  std::mt19937_64 random(5);
  const int32_t n = 16;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::plane_points, n, random));
  const std::vector<double> loss(n, 0.3);
  scenario_values free_values(list, roomy_settings());
  const risk_result free_run = estimated_risk(free_values, loss, 300, 11);
  // Room for a few samples at a time, less than the whole run fills: the
  // smallest limit that leaves the engine that much beside the program.
  scenario_values probe(list, roomy_settings());
  estimated_risk(probe, loss, 2, 11);
  const uint64_t room = (probe.memory_used() + free_values.memory_used()) / 2;
  scenario_values values(list, with_room(list, room));
  ASSERT_LT(values.memory_limit(), free_values.memory_used());
  const risk_result tight_run = estimated_risk(values, loss, 300, 11);
  EXPECT_LE(values.memory_used(), values.memory_limit());
  EXPECT_TRUE(same_bits(tight_run.expected, free_run.expected));
  for (size_t i = 0; i < loss.size(); ++i) {
    EXPECT_TRUE(same_bits(tight_run.marginal[i], free_run.marginal[i])) << i;
  }
}

// A sample whose n + 1 subsets pass the limit together is computed one V at
// a time, the cache emptied between them, to the same bits; only a single V
// beyond the limit ends the estimate.
TEST(estimated_risk, a_sample_beyond_the_limit_is_taken_apart) {
  std::mt19937_64 random(8);
  const int32_t n = 28;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::with_negatives, n, random));
  // Two elements at even odds, the rest safe: four scenarios in all.
  std::vector<double> loss(n, 0.0);
  loss[0] = loss[1] = 0.5;
  const element_set whole = (element_set{1} << n) - 1;
  // The engine's bytes for `subsets` from an empty cache, beyond its own.
  const auto bytes_of = [&](std::vector<element_set> subsets) {
    scenario_values values(list, roomy_settings());
    const uint64_t base = values.memory_used();
    values.evaluate(subsets);
    return values.memory_used() - base;
  };
  uint64_t largest_v = 0;
  uint64_t smallest_sample = UINT64_MAX;
  for (element_set lost = 0; lost < 4; ++lost) {
    const element_set q = whole & ~lost;
    std::vector<element_set> sample{q};
    for (int32_t i = 0; i < n; ++i) sample.push_back(q ^ element_bit(i));
    for (element_set subset : sample) largest_v = std::max(largest_v, bytes_of({subset}));
    smallest_sample = std::min(smallest_sample, bytes_of(sample));
  }
  ASSERT_LT(largest_v + largest_v / 4, smallest_sample);
  scenario_values free_values(list, roomy_settings());
  const uint64_t base = free_values.memory_used();
  const risk_result free_run = estimated_risk(free_values, loss, 6, 3);
  scenario_values values(list, with_room(list, base + (largest_v + smallest_sample) / 2));
  expect_same_bits(estimated_risk(values, loss, 6, 3), free_run);
  scenario_values none_fits(list, with_room(list, base + largest_v / 4));
  EXPECT_THROW(estimated_risk(none_fits, loss, 6, 3), memory_limit_exceeded);
}

// Sums run in scenario order and samples in draw order, whatever the
// threads of the engine.
TEST(risk, the_same_bits_on_any_number_of_threads) {
  std::mt19937_64 random(16);
  const int32_t n = 20;
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  std::vector<double> loss = random_losses(n, random, false);
  for (size_t i = 0; i < 16; ++i) loss[i] = 0.05 + 0.9 * unit_draw(random());
  std::vector<risk_result> exact;
  std::vector<risk_result> estimate;
  for (int threads : {1, 4}) {
    engine_settings settings = roomy_settings();
    settings.threads = threads;
    scenario_values values(list, settings);
    exact.push_back(exact_risk(values, loss));
    estimate.push_back(estimated_risk(values, loss, 500, 9));
  }
  for (const std::vector<risk_result>* runs : {&exact, &estimate}) {
    const risk_result& one = (*runs)[0];
    const risk_result& four = (*runs)[1];
    EXPECT_TRUE(same_bits(one.expected, four.expected));
    EXPECT_TRUE(same_bits(one.deviation, four.deviation));
    for (size_t i = 0; i < loss.size(); ++i) {
      EXPECT_TRUE(same_bits(one.if_kept[i], four.if_kept[i])) << i;
      EXPECT_TRUE(same_bits(one.if_lost[i], four.if_lost[i])) << i;
      EXPECT_TRUE(same_bits(one.marginal_error[i], four.marginal_error[i])) << i;
    }
  }
}

// Each sum counts its scenarios or samples up to the last, with the engine's
// own figures, and stops where its callback throws.
TEST(risk, counts_what_it_has_done_and_stops_where_told) {
  std::mt19937_64 random(5);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, 12, random));
  std::vector<double> loss(12, 0.3);
  loss[0] = 0.0;
  loss[1] = 1.0;
  struct row {
    const char* unit;
    uint64_t total;
    std::function<risk_result(scenario_values&, const count_callback&)> sum;
  };
  const std::vector<row> rows = {
      {"scenario", 1024,
       [&](scenario_values& v, const count_callback& c) { return exact_risk(v, loss, c); }},
      {"sample", 700,
       [&](scenario_values& v, const count_callback& c) {
         return estimated_risk(v, loss, 700, 3, 0, nullptr, c);
       }},
  };
  for (const row& r : rows) {
    scenario_values values(list, roomy_settings());
    uint64_t last = 0;
    bool rising = true;
    const risk_result counted = r.sum(values, [&](const char* unit, uint64_t done, uint64_t total,
                                                  uint64_t memory, uint64_t limit) {
      EXPECT_STREQ(unit, r.unit);
      EXPECT_EQ(total, r.total);
      EXPECT_GT(memory, 0u);
      EXPECT_EQ(limit, uint64_t{1} << 40);
      rising = rising && done > last;
      last = done;
    });
    EXPECT_TRUE(rising) << r.unit;
    EXPECT_EQ(last, r.total) << r.unit;
    scenario_values quiet(list, roomy_settings());
    EXPECT_TRUE(same_bits(r.sum(quiet, {}).expected, counted.expected)) << r.unit;
    int calls = 0;
    EXPECT_THROW(r.sum(values,
                       [&](const char*, uint64_t, uint64_t, uint64_t, uint64_t) {
                         if (++calls == 1) throw std::runtime_error("stopped");
                       }),
                 std::runtime_error)
        << r.unit;
    EXPECT_EQ(calls, 1) << r.unit;
  }
}

TEST(unit_draw, spans_zero_to_below_one) {
  EXPECT_EQ(unit_draw(0), 0.0);
  EXPECT_EQ(unit_draw(UINT64_MAX), 1.0 - 0x1.0p-53);
  EXPECT_EQ(unit_draw(uint64_t{1} << 63), 0.5);
}

}  // namespace
