#include "element_contributions.h"

#include <ctime>

#include "bar_chart.h"
#include "console_frame.h"
#include "contribution_report.h"
#include "diversity_memo.h"
#include "engine_settings.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "result_tables.h"

void alloc_contribution_table(contribution_table& table, const pair_list& list) {
  size_contribution_table(table, static_cast<int32_t>(element_count(list.count)));
}

void print_time_estimate(int elapsed, int32_t elements, remaining_time remaining) {
  if (elapsed < 2) return;
  std::printf("calculation time: %d s.\n", elapsed);
  if (remaining == remaining_time::not_shown) {
    std::printf("\n");
    return;
  }
  std::printf("expected remaining time: %.0lf s.\n\n", elapsed / 2.0 * elements);
}

std::optional<double> element_contributions(contribution_table& table, const pair_list& list,
                                            const element_names& names,
                                            const engine_settings& settings,
                                            remaining_time remaining) {
  if (list.count < 3) {
    std::printf(
        "Impossible to compute the marginal divercity:\n the matrix dimension is less then 3\n");
    return std::nullopt;
  }
  const std::time_t t0 = std::time(nullptr);
  // One memo for V(S) and every V(S-i): most subsets below them are shared.
  diversity_memo memo(list, settings);
  const element_set whole = memo.full_set();
  memo.keep_only_values_of(set_and_each_one_less(whole));
  const double v = memo.value(whole);
  const std::time_t t1 = std::time(nullptr);
  std::printf("\nDiversity of set: %lf \n", v);
  print_time_estimate(static_cast<int>(std::difftime(t1, t0)), table.count, remaining);
  flush_console();

  // Asked at once, the sets without one element share each level's work
  // among the threads.
  std::vector<element_set> without(static_cast<size_t>(table.count));
  for (int32_t i = 0; i < table.count; ++i)
    without[static_cast<size_t>(i)] = whole & ~element_bit(i);
  memo.evaluate(without.data(), without.size());

  std::time_t t2 = t1;
  for (int32_t i = 0; i < table.count; ++i) {
    const auto row = static_cast<size_t>(i);
    fill_contribution_row(table, i, i, v, memo.value(whole & ~element_bit(i)));
    t2 = std::time(nullptr);
    std::printf("Marginal diversity of %s: %lf or %.2lf percent\n", names.name(i), table.dv[row],
                table.dv_percent[row]);
    flush_console();
  }
  std::printf("calculation time: %d s.\n", static_cast<int>(std::difftime(t2, t0)));
  flush_console();
  return v;
}

int32_t write_element_report(const contribution_table& table, double v_set,
                             const element_names& names) {
  return write_contribution_report(
      {element_report_name, "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n", "V(S)  ",
       [&](int32_t i) { return std::string(names.name(i)); }},
      table, v_set);
}

int32_t write_element_chart(const std::string& file_name, const contribution_table& table,
                            double v_set, const element_names& names) {
  return write_bar_chart(file_name, loss_chart(table, v_set, "element", "i", [&](int32_t i) {
                           return std::string(names.name(i));
                         }));
}
