#include "costs_file.h"

#include "element_lines.h"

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
    return summed_value(values, "cost", "costs", false, sum, cost[static_cast<size_t>(element)]);
  };
  return read_element_lines(file_name, names, form, parse);
}
