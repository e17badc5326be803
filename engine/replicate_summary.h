// Figures over the replicates of a set: mean, standard deviation, the
// points of a quantile interval and the ranks of items by a value
// (statistics.h). No file and no console: the programs print what they
// take from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "result_tables.h"
#include "statistics.h"

// The points of the interval every program reports: 2.5 % and 97.5 %.
constexpr double interval_low = 0.025;
constexpr double interval_high = 0.975;

struct value_summary {
  double mean = 0.0;
  double sd = 0.0;    // with R - 1 in the denominator
  double low = 0.0;   // the 2.5 % point
  double high = 0.0;  // the 97.5 % point
};

// REQUIRES: at least two values.
value_summary summarize(const std::vector<double>& values);

// Where the sd and the ranks take a value known only between two ends:
// (low + high) / 2; an exact value is its own middle.
double middle(const value_interval& value);

// The figures of a value some replicates know only between two ends: the
// mean and the points of the lower ends in `lower`, of the upper ends in
// `upper` (each holds the value over the replicates, being monotone in
// each of them), the sd of the middles in both. Where every replicate
// proved it, both are summarize() of the values.
struct interval_summary {
  value_summary lower;
  value_summary upper;
  size_t proven = 0;  // the replicates that gave it exactly
};

// REQUIRES: at least two values.
interval_summary summarize(const std::vector<value_interval>& values);

struct rank_summary {
  int32_t best = 0;   // the smallest rank met
  int32_t worst = 0;  // the largest
  double low = 0.0;   // the 2.5 % point of the ranks
  double high = 0.0;  // the 97.5 % point
};

// `ranks[r][i]`: item i's rank in replicate r. One summary per item.
// REQUIRES: at least one replicate, each ranking the same items.
std::vector<rank_summary> summarize_ranks(const std::vector<std::vector<int32_t>>& ranks);

// What divdrop and divpool report over the replicates: V(S), and per row
// of the main matrix's table its loss dV, the loss in percent and its rank
// by loss (largest first, ties sharing a rank). A replicate stopped by its time limit gives its
// rows between two ends: they enter by both ends, and the ranks by the
// middles of the losses.
struct contribution_summary {
  size_t replicates = 0;
  interval_summary v_set;
  std::vector<interval_summary> loss;
  std::vector<interval_summary> percent;
  std::vector<int32_t> rank;  // in the main matrix's table
  std::vector<rank_summary> ranks;
  // Whether some replicate left V(S) or a row between two ends.
  bool partial() const;
};

// REQUIRES: two or more replicates, each table with the main table's rows
// (its `bounded` rows with their upper ends).
contribution_summary summarize_contributions(const contribution_table& main,
                                             const std::vector<contribution_table>& replicates,
                                             const std::vector<value_interval>& v_sets);
