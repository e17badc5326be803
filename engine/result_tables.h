// What the programs compute, row by row, before a report prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One elimination path of divtree: count = n - 1 rows.
struct path_table {
  int32_t count = 0;
  std::vector<int32_t> representative;
  std::vector<int32_t> link;
  std::vector<double> distance;
  std::vector<double> cumulated;
};

// One row per element (divdrop) or per group (divpool).
struct contribution_table {
  int32_t count = 0;
  std::vector<int32_t> index;
  std::vector<double> v_without;
  std::vector<double> dv;
  std::vector<double> dv_percent;
};

// Sets `count` and zero-fills the four arrays.
void size_contribution_table(contribution_table& table, int32_t rows);

// Fills row `row` for item `index` (an element or a group) whose removal
// leaves V(S-i) = v_without: dV = V(S) - V(S-i) and dV / V(S) * 100, divided
// before it is multiplied.
void fill_contribution_row(contribution_table& table, int32_t row, int32_t index, double v_set,
                           double v_without);

void free_result_table(path_table& table);
void free_result_table(contribution_table& table);
