// The console table of the best path and the two sections of the report
// file "divtree_output.txt".
#pragma once

#include <optional>
#include <vector>

#include "matrix_file.h"
#include "pair_list.h"
#include "report_file.h"
#include "result_tables.h"

constexpr const char* tree_report_name = "divtree_output.txt";

// One line per step: representative, (link), distance, cumulated, 1-based.
void print_path_table(const path_table& best);

// Whether the report can be written, asked before the search, so that a
// report that cannot be written ends the run before the search begins; no
// file of it stays while the search runs. Returns 1 after reporting the
// error.
int32_t probe_tree_report();

// Opens the report once the search has ended. Returns 1 after reporting the
// error.
int32_t open_tree_report(report_file& report);

// Section 1: every pair by increasing distance.
void write_distance_table(report_file& report, const pair_list& list, const element_names& names);

// Section 2: the path, the total and the leaf order; then, for a stopped
// search whose path is not proven best, the `bound` that no path exceeds as
// the last line.
void write_path_report(report_file& report, const path_table& best, double total,
                       const std::vector<int32_t>& leaves, const element_names& names,
                       std::optional<double> bound = std::nullopt);

// Puts the whole report in place of an earlier one, then confirms it on the
// console. Returns 1 after reporting a write error (no confirmation then).
int32_t save_tree_report(report_file& report);
