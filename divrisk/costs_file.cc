#include "costs_file.h"

#include <cmath>
#include <optional>

#include "element_lines.h"
#include "text_input.h"

int32_t read_costs(const std::string& file_name, const element_names& names,
                   const std::vector<double>& loss, std::vector<double>& cost) {
  cost.assign(static_cast<size_t>(names.size()), 0.0);
  element_lines_form form;
  form.file_kind = "costs";
  form.line_values = "a cost";
  form.needs_line = [&](int32_t element) { return loss[static_cast<size_t>(element)] > 0.0; };
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    // The word is printed as names are, up to a zero byte.
    const std::string the_cost = std::string("the cost ") + values[0].c_str();
    const std::optional<double> number = decimal_number(values[0]);
    if (!number) return the_cost + " is not a number";
    const double value = *number;
    if (!std::isfinite(value)) return the_cost + " is not finite";
    if (!(value > 0.0)) return the_cost + " is not above 0";
    if (values.size() > 1) return std::string("unexpected text after the cost");
    cost[static_cast<size_t>(element)] = value;
    return std::string();
  };
  return read_element_lines(file_name, names, form, parse);
}
