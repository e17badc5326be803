#include "result_tables.h"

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
  table.dv_percent[r] = table.dv[r] / v_set * 100.0;
}

void free_result_table(path_table& table) {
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
  table.count = 0;
}
