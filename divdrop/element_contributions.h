// What each element of the set contributes to its diversity, and the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "element_losses.h"
#include "engine_settings.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "replicate_summary.h"
#include "replicates.h"
#include "result_tables.h"

// Whether the time still needed after V(S) is announced. With --exact it is
// not: the sets without one element share most of their subsets, and what
// is left took from 1.2 to 12 times V(S)'s time on sets of 36 to 50
// elements, depending on the set's shape and the threads, so that no
// estimate from V(S)'s time alone holds within a factor of two.
enum class remaining_time { estimated, not_shown };

// After V(S) took `elapsed` whole seconds, two or more: that time and, when
// estimated, the remaining time, taking each V(S-i) to cost half of V(S).
void print_time_estimate(int elapsed, int32_t elements,
                         remaining_time remaining = remaining_time::estimated);

// Fills every row with V(S-i), dV(i) and its percentage, printing each
// element's line as soon as it is known, and returns V(S). Returns nothing
// after its message when the set has fewer than three elements; V(S) itself
// may be any value, -1.0 included.
std::optional<double> element_contributions(contribution_table& table, const pair_list& list,
                                            const element_names& names,
                                            const engine_settings& settings = {},
                                            remaining_time remaining = remaining_time::estimated,
                                            console_lines lines = console_lines::shown);

// The same with --exact: the values from the engine exact_values chooses,
// V(S) and every V(S-i) asked at once. Once stopped by the time limit or by
// Ctrl-C, the values not found are printed as "between L and U" and their
// rows hold both ends; `partial` then says so.
std::optional<value_interval> exact_element_contributions(
    contribution_table& table, const pair_list& list, const element_names& names,
    const engine_settings& settings, bool& partial, console_lines lines = console_lines::shown);

// The reports of divdrop, of the matrix file and over the replicates.
constexpr const char* element_report_name = "m_output.txt";
constexpr const char* element_replicates_name = "m_replicates.txt";

// Writes the report. Returns 1 after reporting an open or write error.
int32_t write_element_report(const contribution_table& table, double v_set,
                             const element_names& names);
int32_t write_element_report(const contribution_table& table, const value_interval& v_set,
                             const element_names& names);

// The table of --table with no file named.
constexpr const char* element_table_name = "m_table.tsv";

// Writes the report's figures as a table (write_contribution_table). Returns
// 1 after reporting an open or write error.
int32_t write_element_table(const std::string& file_name, const contribution_table& table,
                            const value_interval& v_set, const element_names& names);

// Draws every element's dV(i) in percent of V(S) as a bar chart, longest
// first, into `file_name`, with whiskers when there are replicates. Returns
// 1 after reporting an open or write error.
int32_t write_element_chart(const std::string& file_name, const contribution_table& table,
                            double v_set, const element_names& names,
                            const contribution_summary* replicates = nullptr);

// Every replicate computed as the matrix file's set is (element_contributions,
// or exact_element_contributions with --exact), then the summary printed and
// its report written, over the replicates `done` before the run's stop
// (none under two). Returns 1 after a message, or the status of partial
// results when a replicate's time limit left one of its values between two
// ends.
int32_t element_replicates(const std::vector<distance_matrix>& replicates,
                           const contribution_table& table, double v_set,
                           const element_names& names, bool exact, const engine_settings& settings,
                           contribution_summary& summary, size_t& done);
