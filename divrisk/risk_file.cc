/*
 * Reads the probabilities of loss from a text file into a vector indexed by element. read_risks
 * opens the file and hands it line by line, split into words, to a risk_lines object, which checks
 * each line and stores its figures. Once the lines are used up, the same object looks for elements
 * that got none. The first defect ends the run with a message on standard output and the result 1.
 */
#include "risk_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "matrix_file.h"
#include "text_input.h"

namespace {

// Plain char may be signed; without the cast a byte such as 0xFF in a name would become a negative
// number.
bool is_blank(char c) { return is_white_space(static_cast<unsigned char>(c)); }

}  // namespace

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && is_blank(line[k])) ++k;
    const size_t start = k;
    while (k < line.size() && !is_blank(line[k])) ++k;
    // White space at the end of the line leaves k equal to start, and this test keeps an empty
    // word out of the result. So a blank line gives no words, and a word has at least one
    // character.
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// A last line without a line feed is still returned, and the call after it gives false. A read
// error looks like the end of the file here, so the caller has to ask ferror.
bool read_whole_line(std::FILE* file, std::string& line) {
  line.clear();
  // An int keeps the byte 0xFF apart from EOF.
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return true;
}

bool parse_decimal(const std::string& word, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  // The first test refuses a word without any number, the second one with a rest, such as "0.5x".
  // "nan" and "inf" pass, so the range is the caller's concern.
  return end != word.c_str() && *end == '\0';
}

namespace {

// The lines of a risk file read so far: each element's probability and the
// line that gave it. A name the matrix holds more than once takes one line
// per occurrence, in matrix order.
class risk_lines {
 public:
  // The name and the references are kept rather than copied, so what they refer to must outlive
  // this object.
  risk_lines(const char* file_name, const element_names& names, std::vector<double>& loss,
             std::vector<risk_range>* ranges)
      : file_(file_name),
        names_(names),
        loss_(loss),
        ranges_(ranges),
        line_of_(static_cast<size_t>(names.size())) {
    // Indices are added in ascending order: the names A, B, A give A the list 0, 2 and B the list
    // 1.
    for (int32_t i = 0; i < names.size(); ++i) elements_[names.name(i)].push_back(i);
    loss_.assign(line_of_.size(), 0.0);
    if (ranges_ != nullptr) ranges_->assign(line_of_.size(), risk_range{});
  }

  // Takes line `number`, a comment or an element's line; 1 after its message.
  int32_t take(long number, const std::vector<std::string>& words) {
    if (words.empty()) return 0;
    // An element's name is its line even when it begins with '#'.
    const auto found = elements_.find(words[0]);
    if (found == elements_.end() && words[0][0] == '#') return 0;
    if (words.size() < 2) {
      std::printf(
          "Error in the risk file %s, line %ld: a name and a probability of loss were "
          "expected!\n",
          file_, number);
      return 1;
    }
    if (found == elements_.end()) {
      std::printf("Error in the risk file %s, line %ld: %s is not an element of the matrix!\n",
                  file_, number, words[0].c_str());
      return 1;
    }
    const int32_t element = next_without_line(found->second);
    if (element < 0) {
      // The first of the name's elements was served first, so its line number is the earliest.
      std::printf("Error in the risk file %s, line %ld: %s is listed twice (first in line %ld)!\n",
                  file_, number, words[0].c_str(),
                  line_of_[static_cast<size_t>(found->second.front())]);
      return 1;
    }
    double z = 0.0;
    if (!parse_decimal(words[1], z)) {
      std::printf("Error in the risk file %s, line %ld: the probability %s is not a number!\n",
                  file_, number, words[1].c_str());
      return 1;
    }
    // Comparisons with NaN are false, so the negated form refuses it; testing z < 0 or z > 1 would
    // let it through.
    if (!(z >= 0.0 && z <= 1.0)) {
      std::printf("Error in the risk file %s, line %ld: the probability %s lies outside [0, 1]!\n",
                  file_, number, words[1].c_str());
      return 1;
    }
    double high = z;
    // Three words without a ranges vector fall through to the refusal below, as do four or more in
    // either case.
    if (words.size() == 3 && ranges_ != nullptr) {
      if (!parse_decimal(words[2], high)) {
        std::printf("Error in the risk file %s, line %ld: the probability %s is not a number!\n",
                    file_, number, words[2].c_str());
        return 1;
      }
      if (!(high >= 0.0 && high <= 1.0)) {
        std::printf(
            "Error in the risk file %s, line %ld: the probability %s lies outside [0, 1]!\n", file_,
            number, words[2].c_str());
        return 1;
      }
      // Equal ends pass as a range of width zero. For 0.2 and 0.4 the middle is 0.2 + 0.2 / 2,
      // about 0.3.
      if (high < z) {
        std::printf("Error in the risk file %s, line %ld: the range %s %s is reversed!\n", file_,
                    number, words[1].c_str(), words[2].c_str());
        return 1;
      }
      (*ranges_)[static_cast<size_t>(element)] = {z, high, true};
      // The figures of the run are those of the middle of the range.
      z = z + (high - z) / 2.0;
    } else if (words.size() > 2) {
      std::printf("Error in the risk file %s, line %ld: unexpected text after the probability!\n",
                  file_, number);
      return 1;
    }
    loss_[static_cast<size_t>(element)] = z;
    // This marks the element as served. Line numbers must start at 1, because 0 stands for no
    // line.
    line_of_[static_cast<size_t>(element)] = number;
    return 0;
  }

  // 1 after a message when an element has no line.
  int32_t check_every_element() const {
    for (size_t i = 0; i < line_of_.size(); ++i) {
      if (line_of_[i] == 0) {
        std::printf("Error in the risk file %s: element %s has no line!\n", file_,
                    names_.name(static_cast<int32_t>(i)));
        return 1;
      }
    }
    return 0;
  }

 private:
  // The first of the name's elements without a line yet; -1 when none is.
  int32_t next_without_line(const std::vector<int32_t>& candidates) const {
    for (int32_t candidate : candidates) {
      if (line_of_[static_cast<size_t>(candidate)] == 0) return candidate;
    }
    return -1;
  }

  const char* file_;
  const element_names& names_;
  std::vector<double>& loss_;
  std::vector<risk_range>* ranges_;  // null: a second number is refused
  std::vector<long> line_of_;        // 0 until the element's line is read
  std::map<std::string, std::vector<int32_t>> elements_;
};

}  // namespace

int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss, std::vector<risk_range>* ranges) {
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::printf("Error: the risk file %s cannot be opened: %s!\n", file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  // Left in place, the mark would become part of the first word, and that name or comment would
  // not be recognized.
  skip_byte_order_mark(file.get());
  risk_lines lines(file_name.c_str(), names, loss, ranges);
  std::string line;
  for (long number = 1; read_whole_line(file.get(), line); ++number) {
    if (lines.take(number, words_of(line)) != 0) return 1;
  }
  // This must precede the check for missing elements, or a failed read would be reported as an
  // element without a line.
  if (std::ferror(file.get()) != 0) {
    std::printf("Error: the risk file %s could not be read: %s!\n", file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  return lines.check_every_element();
}
