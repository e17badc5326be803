#include "risk_file.h"

#include <optional>

#include "element_lines.h"
#include "text_input.h"

namespace {

// A probability of loss in [0, 1]; "" when `word` is one, else the defect.
// The word is printed as names are, up to a zero byte.
std::string probability_defect(const std::string& word, double& z) {
  const std::optional<double> number = decimal_number(word);
  if (!number) return std::string("the probability ") + word.c_str() + " is not a number";
  z = *number;
  if (!(z >= 0.0 && z <= 1.0)) {
    return std::string("the probability ") + word.c_str() + " lies outside [0, 1]";
  }
  return "";
}

}  // namespace

int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss, std::vector<risk_range>* ranges) {
  loss.assign(static_cast<size_t>(names.size()), 0.0);
  if (ranges != nullptr) ranges->assign(loss.size(), risk_range{});
  element_lines_form form;
  form.file_kind = "risk";
  form.line_values = "a probability of loss";
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    double z = 0.0;
    std::string defect = probability_defect(values[0], z);
    if (!defect.empty()) return defect;
    if (values.size() == 2 && ranges != nullptr) {
      double high = z;
      defect = probability_defect(values[1], high);
      if (!defect.empty()) return defect;
      if (high < z) {
        return std::string("the range ") + values[0].c_str() + " " + values[1].c_str() +
               " is reversed";
      }
      (*ranges)[static_cast<size_t>(element)] = {z, high, true};
      // The figures of the run are those of the middle of the range.
      z = z + (high - z) / 2.0;
    } else if (values.size() > 1) {
      return std::string("unexpected text after the probability");
    }
    loss[static_cast<size_t>(element)] = z;
    return std::string();
  };
  return read_element_lines(file_name, names, form, parse);
}
