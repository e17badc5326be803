/*
 * Computes the within loss of a removal and combines it with the between loss into named score
 * columns. `combined_inputs_of` turns a contribution table into one interval per row, and
 * `combined_score_columns` applies each score function to those intervals, their replicate points
 * and their middles. Both index `within` by the table's row, so it needs an entry for each row in
 * the same order.
 */
#include "conservation_scores.h"

#include <cmath>
#include <functional>
#include <utility>

#include "replicate_summary.h"
#include "statistics.h"

double within_percent(const std::vector<double>& within, const std::vector<int32_t>& removed) {
  // Besides being the right answer, this keeps an empty or all-zero `within` from ending in 0/0.
  if (removed.empty()) return 0.0;
  double sum = 0.0;
  for (const double value : within) sum += value;
  double removed_sum = 0.0;
  for (const int32_t i : removed) removed_sum += within[static_cast<size_t>(i)];
  const auto n = static_cast<double>(within.size());
  const auto k = static_cast<double>(removed.size());
  // For values 0.65, 0.35, 0.575 and 0.425 the mean is 0.5; removing the first gives 100 (0.65 -
  // 0.5) / (3 * 0.5) = 10.
  const double mean = sum / n;
  // The difference of the two means written out: no cancellation of two
  // close means.
  return 100.0 * (removed_sum - k * mean) / ((n - k) * mean);
}

namespace {

using score = std::function<double(double between, double within)>;

struct named_score {
  const char* name;
  score of;
};

}  // namespace

std::vector<score_column> combined_score_columns(const combined_inputs& inputs) {
  const size_t rows = inputs.between.size();
  // One inexact row splits the between-based scores into two columns for the whole table; an exact
  // row then repeats its value in both.
  bool bounded = false;
  for (const value_interval& b : inputs.between) bounded = bounded || !b.exact;

  std::vector<named_score> scores = {{"between", [](double b, double) { return b; }}};
  if (inputs.fst) {
    // Copied into the lambda, with F 0.25, between 40 and within 10 giving 10 + 7.5 = 17.5.
    const double f = *inputs.fst;
    scores.push_back({"aggregate", [f](double b, double w) { return f * b + (1.0 - f) * w; }});
  }
  scores.push_back({"five_to_one", [](double b, double w) { return (5.0 * b + w) / 6.0; }});

  std::vector<score_column> columns;
  // Evaluates `value` at once, so the lambdas passed in may capture locals by reference.
  const auto add = [&](const std::string& name, const std::function<double(size_t)>& value) {
    score_column column{name, std::vector<double>(rows), false};
    for (size_t k = 0; k < rows; ++k) column.values[k] = value(k);
    columns.push_back(std::move(column));
  };
  const auto w = [&](size_t k) { return inputs.within[k]; };
  const auto add_score = [&](const named_score& s) {
    const std::string name = std::string(s.name) + "_percent";
    if (bounded) {
      add(name + "_low", [&](size_t k) { return s.of(inputs.between[k].low, w(k)); });
      add(name + "_high", [&](size_t k) { return s.of(inputs.between[k].high, w(k)); });
    } else {
      add(name, [&](size_t k) { return s.of(inputs.between[k].low, w(k)); });
    }
    if (!inputs.replicated) return;
    // Without points the columns are still added, filled with NaN, so the header depends on
    // `replicated` alone.
    const bool known = !inputs.between_points.empty();
    add(name + "_q025",
        [&](size_t k) { return known ? s.of(inputs.between_points[k].low, w(k)) : NAN; });
    add(name + "_q975",
        [&](size_t k) { return known ? s.of(inputs.between_points[k].high, w(k)) : NAN; });
  };
  // The within score, the same in every replicate, right after the between
  // loss.
  add_score(scores.front());
  add("within_percent", w);
  for (size_t s = 1; s < scores.size(); ++s) add_score(scores[s]);
  for (const named_score& s : scores) {
    // Ranks need one number per row, so an interval is scored at its middle; for an exact row that
    // is the value itself.
    std::vector<double> middles(rows);
    for (size_t k = 0; k < rows; ++k) middles[k] = s.of(middle(inputs.between[k]), w(k));
    const std::vector<int32_t> ranks = ranks_sharing_ties(middles);
    score_column column{std::string("rank_") + s.name, {}, true};
    for (const int32_t r : ranks) column.values.push_back(r);
    columns.push_back(std::move(column));
  }
  return columns;
}

combined_inputs combined_inputs_of(const contribution_table& table,
                                   const std::vector<double>& within, std::optional<double> fst,
                                   bool replicated, const contribution_summary* replicates) {
  combined_inputs inputs;
  inputs.within = within;
  inputs.fst = fst;
  inputs.replicated = replicated;
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    // An empty `bounded` means that no row is an interval.
    if (table.bounded.empty() || table.bounded[k] == 0) {
      inputs.between.push_back({table.dv_percent[k], table.dv_percent[k], true});
    } else {
      inputs.between.push_back({table.dv_percent[k], table.dv_percent_high[k], false});
    }
    // With `replicates` null the points stay empty, which `combined_score_columns` turns into NaN
    // columns.
    if (replicated && replicates != nullptr) {
      const interval_summary& points = replicates->percent[k];
      inputs.between_points.push_back({points.lower.low, points.upper.high, true});
    }
  }
  return inputs;
}
