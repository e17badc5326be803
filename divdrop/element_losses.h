// divdrop's figures, printed by nobody: V(S) and, for every element i,
// V(S-i), dV(i) and dV(i) in percent of V(S), one row of the table per
// element in element order. The program prints them; the R package hands
// them back as they are.
#pragma once

#include <functional>
#include <vector>

#include "conservation_scores.h"
#include "diversity.h"

// One row per element of the list's set, every figure 0.
void alloc_contribution_table(contribution_table& table, const pair_list& list);

// By the memo, for sets of 3 to 64 elements. With `whole_known`, V(S) is
// computed first and handed to it before the rows (the console shows it and
// the time it took); without, V(S) and every V(S-i) come from one
// calculation that keeps their values alone. Same values either way.
double memo_element_losses(contribution_table& table, const pair_list& list,
                           const engine_settings& settings,
                           const std::function<void(double)>& whole_known = {});

// By the engine exact_values chooses, for sets of 3 to 1,024 elements: V(S)
// and every V(S-i) asked at once. Once stopped by the deadline or the
// interruption, the rows of values not found hold both ends (and V(S) may
// be an interval itself).
value_interval exact_element_losses(contribution_table& table, const pair_list& list,
                                    const engine_settings& settings);

// Whether any figure of the table is known only between two ends.
bool any_row_bounded(const contribution_table& table);

// Each element's within score (within_percent of the element alone), from
// `within`, its own diversity, one value per element.
std::vector<double> element_within_percents(const std::vector<double>& within);
