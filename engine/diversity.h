// The engine: V(S), the diversity of a set by the closest-pair recursion,
// V(S) = max(V(S-i), V(S-j)) + d(i,j) for the closest pair i, j of S, V of a
// single element 0; and V of any of its subsets. It reads no file, prints
// nothing and takes no option; callers outside the suite include this
// header alone.
//
//   distance_matrix matrix;            // n x n, row after row
//   pair_list list = build_pair_list(matrix);
//   exact_values values(list, settings);   // chooses the method
//   element_subset whole = values.whole();
//   value_interval v = values.subset_value(whole);
//   value_interval v_without_0 = values.subset_value(without(whole, 0));
//
// exact_values holds sets of 2 to 1,024 elements (max_exact_elements): it
// takes the memo (diversity_memo, which remembers every subset below those
// asked, to 64 elements) or the pruned search (which proves bounds, in a
// table of fixed size), and the search where the memo would pass its
// memory limit. Its values are exact unless settings.deadline has passed
// or settings.interruption has come first: those not found then are
// intervals that hold them (value_interval::exact false). For a few values
// of a small set, diversity(list) or a diversity_memo of its own will do.
//
// REQUIRES: distances finite (zero and negative ones are fine), any n - 1
// of them summing to a finite double. Only the values above the diagonal
// are read. The results are the plain recursion's, bit for bit, whatever
// the method and the number of threads.
//
// Throws memory_limit_exceeded when the limit leaves no room even for the
// search's first table (the memo alone: before it would hold more than
// settings.memory_limit bytes), std::bad_alloc when the system refuses
// memory first, and std::invalid_argument (a std::logic_error) for a list
// or a subset that breaks the requirements above.
#pragma once

#include "bit_set.h"          // element_set, wide sets, without(), contains()...
#include "diversity_memo.h"   // diversity_memo, diversity()
#include "engine_settings.h"  // engine_settings, memory_budget, the progress callback
#include "exact_values.h"     // exact_values, element_subset, value_interval
#include "pair_list.h"        // distance_matrix, pair_list, build_pair_list
#include "result_tables.h"    // the rows of dV the programs compute
