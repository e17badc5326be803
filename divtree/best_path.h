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

// How a search on the values of --exact ended.
struct path_search_end {
  // The deadline or the interruption of `stop` came, or a value came as an
  // interval: the search ended there, `best` holding the best path met.
  bool stopped = false;
  bool found = false;  // a complete path is in `best`
  // V of the list's whole set as the search got it first: exact, or, from a
  // calculation stopped during it, between a path's total and a bound.
  value_interval whole;
};

// The same on the values of --exact, from the method the engine chose. The
// search ends at once when `stop` asks it to (stop_requested) or a value
// it asks is not exact; nothing is cut on a value that is not exact.
path_search_end search_best_path(const pair_list& list, exact_values& values, path_table& best,
                                 path_table& current, int32_t level,
                                 const engine_settings& stop = engine_settings{});

// One elimination path of the values' whole set from its pairs alone, into
// `path` (sized by alloc_path_table): of each closest pair it keeps the
// element farther from the rest (the nearer one dropped, the first on a
// tie), with running totals as every path has.
void pairs_only_path(const exact_values& values, path_table& path);

// The path a stopped search falls back on, into `path`: the better of the
// pairs-only path and the path that at each step goes down to the set
// whose value has the larger lower end (a path's total the engine knows;
// the first on a tie), asking for two values a step, which come at once
// once the calculation was stopped. A better path may take its place.
void stopped_search_path(exact_values& values, path_table& path);

// The path's distances added from its last step up, as the recursion adds
// them: never above V(S).
double recursion_total(const path_table& path);

// The best path of --exact and what a stopped run can say of it.
struct exact_path {
  // The time limit or an interruption ended the search before its end.
  bool stopped = false;
  // V(S) as the run got it.
  value_interval whole;
  // The path in `best` gives V(S) exactly (recursion_total): no path
  // totals more. Always so when the run was not stopped.
  bool proven = true;
};

// The best path of the list's set on the values of --exact, `settings`'
// time limit counted from now. Stopped, the search leaves the best path it
// met, or the stopped_search_path where that totals more or none was met.
exact_path best_exact_path(const pair_list& list, const engine_settings& settings, path_table& best,
                           path_table& current);

// divtree's path: the best path of the list's set into `best`, `current` its
// working table; with `exact` on the values of the engine exact_values
// chooses, stopped by `settings`' deadline or interruption; without, on the
// memo (64 elements at most).
exact_path find_best_path(const pair_list& list, bool exact, const engine_settings& settings,
                          path_table& best, path_table& current);
