// The best path search against the exhaustive search it must agree with,
// and the search alone on the largest sets divtree takes. Times vary with
// the machine's load; the ratios of one run are what to compare.
#include <chrono>
#include <cstdio>
#include <random>

#include "best_path.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"
#include "testing/exhaustive_search.h"

namespace {

using seconds = std::chrono::duration<double>;

// Both tables are allocated before the clock starts, so only the search is timed. The caller keeps
// best, while current is working space dropped on return.
template <typename Search>
double time_search(const pair_list& list, path_table& best, Search search) {
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  const auto start = std::chrono::steady_clock::now();
  search(list, best, current);
  return seconds(std::chrono::steady_clock::now() - start).count();
}

// The counts are compared first, so that every index below is valid for both tables. Distances and
// sums go through same_bits, with no tolerance given.
bool same_rows(const path_table& a, const path_table& b) {
  if (a.count != b.count) return false;
  for (size_t k = 0; k < static_cast<size_t>(a.count); ++k) {
    if (a.representative[k] != b.representative[k] || a.link[k] != b.link[k] ||
        !same_bits(a.distance[k], b.distance[k]) || !same_bits(a.cumulated[k], b.cumulated[k])) {
      return false;
    }
  }
  return true;
}

// This and slow_search give the two searches one signature, so that time_search can run either.
void fast_search(const pair_list& list, path_table& best, path_table& current) {
  search_best_path(list, best, current, 0);
}

void slow_search(const pair_list& list, path_table& best, path_table& current) {
  reference::exhaustive_search(list, best, current);
}

}  // namespace

int main() {
  std::mt19937_64 random(2024);
  int status = 0;

  const pair_list list26 = build_pair_list(random_matrix(matrix_kind::random_doubles, 26, random));
  path_table slow;
  path_table fast;
  const double slow_time = time_search(list26, slow, slow_search);
  const double fast_time = time_search(list26, fast, fast_search);
  const bool agree = same_rows(slow, fast);
  // A mismatch is remembered for the exit status and does not stop the runs on 30 elements.
  if (!agree) status = 1;
  std::printf("n = 26 random_doubles: exhaustive %.3f s, fast %.6f s, ratio %.0f, rows %s\n",
              slow_time, fast_time, slow_time / fast_time, agree ? "identical" : "DIFFER");

  // The exhaustive search is not run on these sets. Their times are divided by its time on 26
  // elements, so a figure below 1 means that the larger set still finished sooner. The total
  // printed is the cumulated value of the last row, which needs a table of at least one row.
  for (const matrix_kind kind :
       {matrix_kind::random_doubles, matrix_kind::integer_ties, matrix_kind::plane_points}) {
    const pair_list list = build_pair_list(random_matrix(kind, 30, random));
    path_table best;
    const double time = time_search(list, best, fast_search);
    std::printf("n = 30 %-14s: fast %.6f s, %.4f of the exhaustive n = 26 time, total %.6f\n",
                kind_name(kind), time, time / slow_time,
                best.cumulated[static_cast<size_t>(best.count - 1)]);
  }
  return status;
}
