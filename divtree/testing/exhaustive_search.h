// The best path search as plainly as it can be written: every path walked,
// every step on a filtered copy of its list. The model the fast search is
// checked and timed against; tests and benchmarks only.
#pragma once

#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"

namespace reference {

// `found` is false until a complete path is in `best`. With
// `first_path_enters` the first path met is taken whatever its total;
// without it, a path must beat the zero-filled table's 0.0 as any other.
inline void exhaustive_search(const pair_list& list, path_table& best, path_table& current,
                              int32_t level, bool first_path_enters, bool& found) {
  const int32_t i = list.first[0];
  const int32_t j = list.second[0];
  const double d = list.distance[0];
  const auto row = static_cast<size_t>(level);
  auto write_row = [&](int32_t representative, int32_t link) {
    current.representative[row] = representative;
    current.link[row] = link;
    current.distance[row] = d;
    current.cumulated[row] = level == 0 ? d : d + current.cumulated[row - 1];
  };
  if (list.count == 1) {
    write_row(i, j);
    if ((first_path_enters && !found) || current.cumulated[row] > best.cumulated[row]) {
      best.representative = current.representative;
      best.link = current.link;
      best.distance = current.distance;
      best.cumulated = current.cumulated;
      found = true;
    }
    return;
  }
  write_row(j, i);
  exhaustive_search(copy_without(list, i), best, current, level + 1, first_path_enters, found);
  write_row(i, j);
  exhaustive_search(copy_without(list, j), best, current, level + 1, first_path_enters, found);
}

inline void exhaustive_search(const pair_list& list, path_table& best, path_table& current,
                              bool first_path_enters = true) {
  bool found = false;
  exhaustive_search(list, best, current, 0, first_path_enters, found);
}

}  // namespace reference
