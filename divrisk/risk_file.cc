#include "risk_file.h"

#include <optional>

#include "element_lines.h"
#include "text_input.h"

namespace {

// A probability of loss in [0, 1]; "" when `word` is one, else the defect.
// A lone probability is read as it always was (decimal_number); the ends
// of a range, which only this suite writes, as its other numbers are.
std::string probability_defect(const std::string& word, bool range_end, double& z) {
  const std::string the_probability = "the probability " + shown_word(word);
  std::string fault = "is not a number";
  const std::optional<double> number =
      range_end ? written_number(word, fault) : decimal_number(word);
  if (!number) return the_probability + " " + fault;
  z = *number;
  if (!(z >= 0.0 && z <= 1.0)) return the_probability + " lies outside [0, 1]";
  return "";
}

}  // namespace

int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss, std::vector<risk_range>* ranges, bool quoted_names) {
  loss.assign(static_cast<size_t>(names.size()), 0.0);
  if (ranges != nullptr) ranges->assign(loss.size(), risk_range{});
  element_lines_form form;
  form.file_kind = "risk";
  form.line_values = "a probability of loss";
  form.quoted_names = quoted_names;
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    double z = 0.0;
    const bool range = values.size() == 2 && ranges != nullptr;
    std::string defect = probability_defect(values[0], range, z);
    if (!defect.empty()) return defect;
    if (range) {
      double high = z;
      defect = probability_defect(values[1], true, high);
      if (!defect.empty()) return defect;
      if (high < z) {
        return "the range " + shown_word(values[0]) + " " + shown_word(values[1]) + " is reversed";
      }
      (*ranges)[static_cast<size_t>(element)] = {z, high, true};
      z = range_middle(z, high);
    } else if (values.size() > 1) {
      return std::string("unexpected text after the probability");
    }
    loss[static_cast<size_t>(element)] = z;
    return std::string();
  };
  return read_element_lines(file_name, names, form, parse);
}
