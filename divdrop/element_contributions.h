// What each element of the set contributes to its diversity, and the report.
#pragma once

#include <optional>

#include "diversity_core.h"

// One row per element of the list's set.
void alloc_contribution_table(contribution_table& table, const pair_list& list);

// After V(S) took `elapsed` whole seconds, two or more: that time and the
// remaining time, taking each V(S-i) to cost half of V(S).
void print_time_estimate(int elapsed, int32_t elements);

// Fills every row with V(S-i), dV(i) and its percentage, printing each
// element's line as soon as it is known, and returns V(S). Returns nothing
// after its message when the set has fewer than three elements; V(S) itself
// may be any value, -1.0 included.
std::optional<double> element_contributions(contribution_table& table, const pair_list& list,
                                            const element_names& names,
                                            const engine_settings& settings = {});

// The report of divdrop.
constexpr const char* element_report_name = "m_output.txt";

// Writes the report. Returns 1 after reporting an open or write error.
int32_t write_element_report(const contribution_table& table, double v_set,
                             const element_names& names);

// Draws every element's dV(i) in percent of V(S) as a bar chart, longest
// first, into `file_name`. Returns 1 after reporting an open or write error.
int32_t write_element_chart(const std::string& file_name, const contribution_table& table,
                            double v_set, const element_names& names);
