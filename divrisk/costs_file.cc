/*
 * Reads the costs file into one cost per element of the matrix and stops at the first defect with
 * a message and status 1. read_costs opens the file, skips a byte-order mark and hands the lines,
 * numbered from 1, to cost_lines::take, which checks a line and stores its cost. Once the file has
 * ended without a read error, check_every_element looks for elements at risk that got no line. The
 * costs go straight into the caller's vector, so after a faulty line it may be partly filled.
 */
#include "costs_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "risk_file.h"
#include "text_input.h"

namespace {

// The lines read so far; a name the matrix holds more than once takes one
// line per occurrence, in matrix order, as in the risk file.
class cost_lines {
 public:
  cost_lines(const char* file_name, const element_names& names, std::vector<double>& cost)
      : file_(file_name), names_(names), cost_(cost), line_of_(static_cast<size_t>(names.size())) {
    // Elements go in by rising index, so take hands out the occurrences of a repeated name in
    // matrix order.
    for (int32_t i = 0; i < names.size(); ++i) elements_[names.name(i)].push_back(i);
    cost_.assign(line_of_.size(), 0.0);
  }

  int32_t take(long number, const std::vector<std::string>& words) {
    if (words.empty()) return 0;
    const auto found = elements_.find(words[0]);
    // A '#' line is a comment only if its first word is no element: an element named #1 can still
    // have a cost.
    if (found == elements_.end() && words[0][0] == '#') return 0;
    if (words.size() < 2) return fault(number, "a name and a cost were expected");
    if (found == elements_.end()) {
      return fault(number, words[0] + " is not an element of the matrix");
    }
    int32_t element = -1;
    for (int32_t candidate : found->second) {
      if (line_of_[static_cast<size_t>(candidate)] == 0) {
        element = candidate;
        break;
      }
    }
    // Every occurrence of the name has its line by now; for a name held twice, the third line is
    // the first one refused.
    if (element < 0) {
      return fault(number,
                   words[0] + " is listed twice (first in line " +
                       std::to_string(line_of_[static_cast<size_t>(found->second.front())]) + ")");
    }
    double value = 0.0;
    if (!parse_decimal(words[1], value)) {
      return fault(number, "the cost " + words[1] + " is not a number");
    }
    // Tested before the sign, so that nan and inf get a message of their own.
    if (!std::isfinite(value)) return fault(number, "the cost " + words[1] + " is not finite");
    if (!(value > 0.0)) return fault(number, "the cost " + words[1] + " is not above 0");
    if (words.size() > 2) return fault(number, "unexpected text after the cost");
    cost_[static_cast<size_t>(element)] = value;
    line_of_[static_cast<size_t>(element)] = number;
    return 0;
  }

  int32_t check_every_element(const std::vector<double>& loss) const {
    for (size_t i = 0; i < line_of_.size(); ++i) {
      // An element with loss 0 may go without a line and keeps the 0 set in the constructor.
      if (line_of_[i] == 0 && loss[i] > 0.0) {
        std::printf("Error in the costs file %s: element %s has no line!\n", file_,
                    names_.name(static_cast<int32_t>(i)));
        return 1;
      }
    }
    return 0;
  }

 private:
  int32_t fault(long number, const std::string& what) const {
    std::printf("Error in the costs file %s, line %ld: %s!\n", file_, number, what.c_str());
    return 1;
  }

  const char* file_;
  const element_names& names_;
  std::vector<double>& cost_;
  std::vector<long> line_of_;  // 0 until the element's line is read
  std::map<std::string, std::vector<int32_t>> elements_;
};

}  // namespace

int32_t read_costs(const std::string& file_name, const element_names& names,
                   const std::vector<double>& loss, std::vector<double>& cost) {
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::printf("Error: the costs file %s cannot be opened: %s!\n", file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  skip_byte_order_mark(file.get());
  cost_lines lines(file_name.c_str(), names, cost);
  std::string line;
  for (long number = 1; read_whole_line(file.get(), line); ++number) {
    if (lines.take(number, words_of(line)) != 0) return 1;
  }
  // The end of the loop alone does not tell the end of the file from a read error, and a file cut
  // short could pass for a whole one.
  if (std::ferror(file.get()) != 0) {
    std::printf("Error: the costs file %s could not be read: %s!\n", file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  return lines.check_every_element(loss);
}
