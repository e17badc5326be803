/*
 * Reads one value per element into a vector indexed like `names`, adding them up on the way
 * through the callback given to read_element_lines, and then refuses a sum that is not above 0.
 */
#include "within_file.h"

#include <cstdio>

#include "element_lines.h"

int32_t read_within(const std::string& file_name, const element_names& names,
                    std::vector<double>& within, bool quoted_names) {
  within.assign(static_cast<size_t>(names.size()), 0.0);
  element_lines_form form;
  form.file_kind = "within";
  form.line_values = "a value";
  form.quoted_names = quoted_names;
  // The scores divide by the mean: the sum must be a number too.
  double sum = 0.0;
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    return summed_value(values, "value", "values", true, sum, within[static_cast<size_t>(element)]);
  };
  if (read_element_lines(file_name, names, form, parse) != 0) return 1;
  // Negated rather than written as sum <= 0, so that a nan would be refused as well.
  if (!(sum > 0.0)) {
    std::printf(
        "Error in the within file %s: every value is 0, so their mean is 0 and no element's "
        "share of it can be taken!\n",
        file_name.c_str());
    return 1;
  }
  return 0;
}
