#include "costs_file.h"

#include <cmath>
#include <optional>

#include "element_lines.h"
#include "text_input.h"

int32_t read_costs(const std::string& file_name, const element_names& names,
                   const std::vector<double>& loss, std::vector<double>& cost, bool quoted_names) {
  cost.assign(static_cast<size_t>(names.size()), 0.0);
  element_lines_form form;
  form.file_kind = "costs";
  form.line_values = "a cost";
  form.quoted_names = quoted_names;
  form.needs_line = [&](int32_t element) { return loss[static_cast<size_t>(element)] > 0.0; };
  // Every cumulated cost of a plan is a sum of some of them: their whole
  // sum must be a number too.
  double sum = 0.0;
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    const std::string the_cost = "the cost " + shown_word(values[0]);
    std::string fault;
    const std::optional<double> number = written_number(values[0], fault);
    if (!number) return the_cost + " " + fault;
    const double value = *number;
    if (!(value > 0.0)) return the_cost + " is not above 0";
    if (values.size() > 1) return std::string("unexpected text after the cost");
    if (!std::isfinite(sum + value)) {
      return the_cost + " takes the sum of the costs beyond the largest number (1.7e308)";
    }
    sum += value;
    cost[static_cast<size_t>(element)] = value;
    return std::string();
  };
  return read_element_lines(file_name, names, form, parse);
}
