// The best elimination path of a set: the path whose step distances, added
// from the first step down, give the largest total.
#pragma once

#include "diversity_memo.h"
#include "exact_values.h"
#include "pair_list.h"
#include "result_tables.h"

// Sizes `table` for one path of the list's set (one row per step) and
// zero-fills the four arrays.
void alloc_path_table(path_table& table, const pair_list& list);

// Writes into `best` the first path, in the order "drop the first element of
// the closest pair before the second", whose top-down total is the largest.
// `current` is the working table; rows below `level` of it hold the steps
// taken before `list`'s set was reached (none when `level` is 0). The first
// path met always enters `best`; a later one replaces it only when its total
// is strictly greater. REQUIRES: at least one pair, element indices below 64.
void search_best_path(const pair_list& list, path_table& best, path_table& current, int32_t level);

// The same on a memo of the list's set, which may know V of the whole set
// already. Throws memory_limit_exceeded before the memo and the states the
// search remembers would pass the memo's limit.
void search_best_path(const pair_list& list, diversity_memo& memo, path_table& best,
                      path_table& current, int32_t level);

// The same on the values of --exact, from the method the engine chose.
void search_best_path(const pair_list& list, exact_values& values, path_table& best,
                      path_table& current, int32_t level);
