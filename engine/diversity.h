// The engine: V(S), the diversity of a set of up to 64 elements by the
// closest-pair recursion, V(S) = max(V(S-i), V(S-j)) + d(i,j) for the
// closest pair i, j of S, V of a single element 0; and V of any of its
// subsets, remembered across calls. It reads no file, prints nothing and
// takes no option; callers outside the suite include this header alone.
//
//   distance_matrix matrix;            // n x n, row after row
//   pair_list list = build_pair_list(matrix);
//   double v = diversity(list);        // or, for many subsets:
//   diversity_memo memo(list, settings);
//   double v_without_0 = memo.value(memo.full_set() & ~element_bit(0));
//
// REQUIRES: 2 <= n <= 64 (max_engine_elements); distances finite (zero
// and negative ones are fine), any n - 1 of them summing to a finite double. Only the values
// above the diagonal are read. The result is the plain recursion's, bit for
// bit, whatever the number of threads.
//
// Throws memory_limit_exceeded before the calculation would hold more than
// settings.memory_limit bytes (the memo then forgets every subset and can be
// used again), std::bad_alloc when the system refuses memory first, and
// std::invalid_argument (a std::logic_error) for a list or a subset that
// breaks the requirements above.
#pragma once

#include "diversity_memo.h"   // diversity_memo, diversity(), element_set
#include "engine_settings.h"  // engine_settings, memory_budget, the progress callback
#include "pair_list.h"        // distance_matrix, pair_list, build_pair_list
#include "result_tables.h"    // the rows of dV the programs compute
