// The console table of the best path and the two sections of the report
// file "divtree_output.txt".
#pragma once

#include <vector>

#include "diversity_core.h"

// One line per step: representative, (link), distance, cumulated, 1-based.
void print_path_table(const path_table& best);

// Section 1, before the search: every pair by increasing distance. Empties
// an earlier report. Returns 1 after reporting an open or write error.
int32_t write_distance_table(const pair_list& list, const element_names& names);

// Section 2, appended after the search: the path, the total and the leaf
// order, then the confirmation on the console. Returns 1 after reporting an
// open or write error (no confirmation then).
int32_t write_path_report(const path_table& best, double total, const std::vector<int32_t>& leaves,
                          const element_names& names);
