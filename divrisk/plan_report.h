// What divrisk prints and writes of a conservation plan and of the draws
// of uncertain probabilities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "conservation_plan.h"
#include "matrix_file.h"

// One line per step, then with a budget what it leaves and what the same
// budget keeps spent down the ranking. `v_set` is V(S).
void print_plan(const conservation_plan& plan, const element_names& names, const plan_rules& rules,
                double v_set);

// The best set of the elements at risk within the budget beside the plan's
// own, or why it was not searched: `best` is empty beyond best_set_limit
// elements at risk, `exact` false for an estimate.
void print_best_set(const std::optional<best_set>& best, const element_names& names, size_t at_risk,
                    bool exact, double v_set);

// Writes `file_name`, one row per step (with a budget, a row for the
// start first and the elements each step passes over last), for R's read.delim and pandas'
// read_csv(sep="\t"). Returns 1 after reporting an open or write error.
int32_t write_plan_report(const conservation_plan& plan, const element_names& names,
                          const plan_rules& rules, double v_set, const std::string& file_name);

// E after each step against the cumulated cost, or the step number
// without costs, as a step line. Returns 1 after reporting an error.
int32_t write_plan_chart(const std::string& file_name, const conservation_plan& plan,
                         const element_names& names, const plan_rules& rules, double v_set,
                         bool estimates);

// The spread of each element's conservation potential and rank over the
// draws, in the order of `ranking`, and how often the plan starts the same.
// `least_sample_size` is that of reweighted samples, 0 for an exact run.
void print_draws(const draw_summary& draws, const std::vector<int32_t>& ranking,
                 const std::vector<plan_step>& plan_start, const element_names& names,
                 uint64_t seed, double least_sample_size, uint64_t samples);

// The name of the plan's chart beside the ranking's: r_plan.svg beside the
// default, else FILE.svg made FILE_plan.svg.
std::string plan_chart_name(const std::string& svg_file);
