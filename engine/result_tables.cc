/*
 * Fills and frees the result tables by row. A contribution table has to be sized before its rows
 * are filled, because the fills write by index and never extend the four main arrays. The arrays
 * for upper ends appear only with the first row that is not exact.
 */
#include "result_tables.h"

#include <algorithm>
#include <cmath>

void size_contribution_table(contribution_table& table, int32_t rows) {
  const auto size = static_cast<size_t>(rows);
  table.count = rows;
  table.index.assign(size, 0);
  table.v_without.assign(size, 0.0);
  table.dv.assign(size, 0.0);
  table.dv_percent.assign(size, 0.0);
}

void fill_contribution_row(contribution_table& table, int32_t row, int32_t index, double v_set,
                           double v_without) {
  const auto r = static_cast<size_t>(row);
  table.index[r] = index;
  table.v_without[r] = v_without;
  table.dv[r] = v_set - v_without;
  // If V(S) is zero, this is a NaN for a zero loss and an infinity for any other.
  table.dv_percent[r] = table.dv[r] / v_set * 100.0;
}

void fill_contribution_bounds(contribution_table& table, int32_t row, int32_t index,
                              const value_interval& v_set, const value_interval& v_without) {
  const auto r = static_cast<size_t>(row);
  if (v_set.exact && v_without.exact) {
    fill_contribution_row(table, row, index, v_set.low, v_without.low);
    // Once the flags exist, an exact row has to clear its own, which an earlier fill may have set.
    if (!table.bounded.empty()) table.bounded[r] = 0;
    return;
  }
  // The zero fill leaves rows already written as exact marked as such.
  if (table.bounded.empty()) {
    const auto size = static_cast<size_t>(table.count);
    table.bounded.assign(size, 0);
    table.v_without_high.assign(size, 0.0);
    table.dv_high.assign(size, 0.0);
    table.dv_percent_high.assign(size, 0.0);
  }
  table.bounded[r] = 1;
  table.index[r] = index;
  table.v_without[r] = v_without.low;
  table.v_without_high[r] = v_without.high;
  // With V(S) in [10, 12] and V(S-i) in [7, 8], the loss runs from 10 - 8 = 2 to 12 - 7 = 5.
  table.dv[r] = v_set.low - v_without.high;
  table.dv_high[r] = v_set.high - v_without.low;
  // While V(S) keeps one sign, the quotient is monotone in each operand, so its extremes lie at
  // the four corners. Which corner is the extreme depends on the signs, so all are tried: losses 2
  // to 5 over 10 to 12 give about 16.7 % to 50 %.
  if (v_set.low > 0.0 || v_set.high < 0.0) {
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const double dv : {table.dv[r], table.dv_high[r]}) {
      for (const double v : {v_set.low, v_set.high}) {
        low = std::min(low, dv / v * 100.0);
        high = std::max(high, dv / v * 100.0);
      }
    }
    table.dv_percent[r] = low;
    table.dv_percent_high[r] = high;
  } else {
    // Near a zero V(S) the quotient has no bound, so the interval is the whole line.
    table.dv_percent[r] = -HUGE_VAL;
    table.dv_percent_high[r] = HUGE_VAL;
  }
}

void free_result_table(path_table& table) {
  // Assigning a new vector gives the storage back, whereas clear() would keep the capacity.
  table.representative = std::vector<int32_t>();
  table.link = std::vector<int32_t>();
  table.distance = std::vector<double>();
  table.cumulated = std::vector<double>();
  table.count = 0;
}

void free_result_table(contribution_table& table) {
  table.index = std::vector<int32_t>();
  table.v_without = std::vector<double>();
  table.dv = std::vector<double>();
  table.dv_percent = std::vector<double>();
  // Empty flags also return the table to the state in which every row counts as exact.
  table.bounded = std::vector<uint8_t>();
  table.v_without_high = std::vector<double>();
  table.dv_high = std::vector<double>();
  table.dv_percent_high = std::vector<double>();
  table.count = 0;
}
