// The within-element half of a conservation score and the scores that
// combine it with the loss of V(S), for elements and groups alike. No file
// and no console: the programs print the columns, the R package may hand
// them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result_tables.h"

// What the plain mean H of `within` (one value per element, at least 0,
// their sum above 0) loses when the elements `removed` (distinct, fewer
// than all) leave the set, in percent of H: 100 (H - H(-g)) / H, which is
// 100 k (mean of the removed - H) / ((n - k) H) for k removed of n. Positive
// when the removed lower the mean; 0 when nothing is removed. Its scale
// cancels: He and allelic richness alike.
double within_percent(const std::vector<double>& within, const std::vector<int32_t>& removed);

// What the combined scores are made of, one entry per row of a
// contribution table.
struct combined_inputs {
  // The loss in percent of V(S): exact, or between two ends (a stopped run).
  std::vector<value_interval> between;
  std::vector<double> within;  // within_percent of the same rows
  // F_ST: with it, the aggregate F between + (1 - F) within.
  std::optional<double> fst;
  // With replicates, the columns of their points; per row, the 2.5 % point
  // of the loss in percent as `low`, the 97.5 % point as `high`. Empty with
  // `replicated` when too few replicates were done: the columns are NaN.
  bool replicated = false;
  std::vector<value_interval> between_points;
};

// One column of the combined scores: its name in the file's header and its
// values, NaN where there is none.
struct score_column {
  std::string name;
  std::vector<double> values;
  bool rank = false;  // a whole number
};

// The columns in the file's order: between_percent, within_percent,
// aggregate_percent (with F_ST), five_to_one_percent, then their ranks,
// largest first, ties sharing the best rank. A score the between loss
// enters comes as its `_low` and `_high` ends where some row is an interval,
// the ranks then by the middles; with replicates it is followed by its
// `_q025` and `_q975` points. Each score grows with the between loss, so
// its points are the score of the loss's points.
std::vector<score_column> combined_score_columns(const combined_inputs& inputs);

struct contribution_summary;

// The inputs from a run's table (its loss in percent, each bounded row as
// its two ends) and the within scores of its rows; with `replicated`, the
// points from `replicates` when they were summarized (from the 2.5 % point
// of the lower ends to the 97.5 % point of the upper ends, the same points
// where every replicate proved the row), none when too few were done.
combined_inputs combined_inputs_of(const contribution_table& table,
                                   const std::vector<double>& within, std::optional<double> fst,
                                   bool replicated, const contribution_summary* replicates);
