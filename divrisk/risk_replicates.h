// divrisk over replicates of the set: E, SD and every element's marginal
// diversity D and conservation potential CP with their intervals, on the
// console and in "r_replicates.txt". The probabilities of loss are the same
// for every replicate.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine_settings.h"
#include "expected_diversity.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "replicate_summary.h"

struct risk_summary {
  size_t replicates = 0;
  value_summary expected;
  value_summary deviation;
  std::vector<value_summary> marginal;   // by element
  std::vector<value_summary> potential;  // by element
  std::vector<value_summary> percent;    // CP in percent of the replicate's own E
};

// REQUIRES: two or more results over the same elements.
risk_summary summarize_risks(const std::vector<risk_result>& results);

constexpr const char* risk_replicates_name = "r_replicates.txt";

// A replicate's result from its pair list and its share of the run's
// engine settings: the way the matrix file's result was had.
using risk_calculation = std::function<risk_result(const pair_list&, const engine_settings&)>;

// Every replicate computed with `calculate`, the summary printed in the
// order of `main`'s ranking and its report written, one row per element in
// file order after the rows of E and SD, over the replicates `done` before
// the run's stop (none under two). Returns 1 after a message.
int32_t risk_replicates(const std::vector<distance_matrix>& replicates, const risk_result& main,
                        const element_names& names, const engine_settings& settings,
                        const risk_calculation& calculate, risk_summary& summary, size_t& done);
