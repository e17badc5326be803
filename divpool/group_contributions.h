// What each group contributes to the diversity of the whole set, exactly or
// estimated by random paths, and the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine_settings.h"
#include "group_losses.h"
#include "groups.h"
#include "pair_list.h"
#include "random_path.h"
#include "replicate_summary.h"
#include "replicates.h"
#include "result_tables.h"

// Prints V(S) and, for every group removed from the whole set on its own,
// dV(g) and its percentage, each line as soon as it is known; fills one row
// per group and returns V(S). Sets of fewer than estimate_threshold elements
// are computed exactly (at most 64) with `settings`, larger ones as the best of
// simulation_count random paths per value; a group of size 0 takes V(S)
// itself, without paths of its own. Returns nothing after its message
// when a group leaves fewer than two elements; V(S) itself may be any value,
// -1.0 included.
std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold,
                                          const engine_settings& settings = {},
                                          console_lines lines = console_lines::shown);
std::optional<double> group_contributions(const pair_list& list, const group_list& groups,
                                          contribution_table& table, int32_t simulation_count,
                                          int32_t estimate_threshold, const coin_source& coin,
                                          const engine_settings& settings = {},
                                          console_lines lines = console_lines::shown);

// The same with --exact, every value from the engine exact_values chooses.
// Once stopped by the time limit or by Ctrl-C, the values not found are
// printed as "between L and U", their rows hold both ends, and `partial`
// says so.
std::optional<value_interval> exact_group_contributions(
    const pair_list& list, const group_list& groups, contribution_table& table,
    const engine_settings& settings, bool& partial, console_lines lines = console_lines::shown);

// The reports of divpool, of the matrix file and over the replicates.
constexpr const char* group_report_name = "g_output.txt";
constexpr const char* group_replicates_name = "g_replicates.txt";

// Writes the report. Returns 1 after reporting an open or write error.
int32_t write_group_report(const contribution_table& table, double v_set);
int32_t write_group_report(const contribution_table& table, const value_interval& v_set);

// The table of --table with no file named.
constexpr const char* group_table_name = "g_table.tsv";

// Writes the report's figures as a table (write_contribution_table), its
// column `estimated` saying whether they came from random paths. Returns 1
// after reporting an open or write error.
int32_t write_group_table(const std::string& file_name, const contribution_table& table,
                          const value_interval& v_set, bool estimated);

// Draws every group's dV(g) in percent of V(S) as a bar chart, longest
// first, into `file_name`; `estimated` says so in its title. Returns 1 after
// reporting an open or write error.
int32_t write_group_chart(const std::string& file_name, const contribution_table& table,
                          double v_set, bool estimated,
                          const contribution_summary* replicates = nullptr);

// Every replicate computed as the matrix file's set is (group_contributions,
// or exact_group_contributions with --exact), then the summary printed and
// its report written. Estimated values take their paths from the run's one
// coin, replicate after replicate. The summary is over the replicates
// `done` before the run's stop (none under two). Returns 1 after a
// message, or the status of partial results when a replicate's time limit
// left one of its values between two ends.
int32_t group_replicates(const std::vector<distance_matrix>& replicates, const group_list& groups,
                         const contribution_table& table, double v_set, int32_t simulation_count,
                         int32_t estimate_threshold, bool exact, const engine_settings& settings,
                         contribution_summary& summary, size_t& done);
