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

// A value known exactly (low == high) or, from a calculation stopped early,
// only between two ends.
struct value_interval {
  double low = 0.0;
  double high = 0.0;
  bool exact = false;
};

// One row per element (divdrop) or per group (divpool).
struct contribution_table {
  int32_t count = 0;
  std::vector<int32_t> index;
  std::vector<double> v_without;
  std::vector<double> dv;
  std::vector<double> dv_percent;
  // Rows known only between two ends: the arrays above hold their lower
  // ends, these their upper ends. Empty while every row is exact.
  std::vector<uint8_t> bounded;
  std::vector<double> v_without_high;
  std::vector<double> dv_high;
  std::vector<double> dv_percent_high;
};

// Sets `count` and zero-fills the four arrays.
void size_contribution_table(contribution_table& table, int32_t rows);

// Fills row `row` for item `index` (an element or a group) whose removal
// leaves V(S-i) = v_without: dV = V(S) - V(S-i) and dV / V(S) * 100, divided
// before it is multiplied.
void fill_contribution_row(contribution_table& table, int32_t row, int32_t index, double v_set,
                           double v_without);

// The same from values that may be intervals: an exact row as above, else
// the ends of each figure. Rounding never decreases as its operands grow, so
// V(S) - V(S-i) lies between low - high and high - low, each rounded, and
// the percentage between the quotients of the ends, unless V(S) may be 0.
void fill_contribution_bounds(contribution_table& table, int32_t row, int32_t index,
                              const value_interval& v_set, const value_interval& v_without);

void free_result_table(path_table& table);
void free_result_table(contribution_table& table);
