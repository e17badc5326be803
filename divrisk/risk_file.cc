#include "risk_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "matrix_file.h"
#include "text_input.h"

namespace {

bool is_blank(char c) { return is_white_space(static_cast<unsigned char>(c)); }

// The words of a line, which white space separates as it ends a name in
// the matrix file.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && is_blank(line[k])) ++k;
    const size_t start = k;
    while (k < line.size() && !is_blank(line[k])) ++k;
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// Reads one line without its line feed; false at the end of the file.
bool read_line(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return true;
}

// A decimal number and nothing else, as strtod reads it in the C locale.
bool parse_probability(const std::string& word, double& value) {
  errno = 0;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

}  // namespace

int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss) {
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::printf("Error: the risk file %s cannot be opened: %s!\n", file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  skip_byte_order_mark(file.get());
  // A name the matrix holds more than once takes one line per occurrence,
  // in matrix order.
  std::map<std::string, std::vector<int32_t>> elements;
  for (int32_t i = 0; i < names.size(); ++i) elements[names.name(i)].push_back(i);
  const auto count = static_cast<size_t>(names.size());
  loss.assign(count, 0.0);
  std::vector<long> line_of(count, 0);

  const char* file_text = file_name.c_str();
  std::string line;
  for (long number = 1; read_line(file.get(), line); ++number) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) continue;
    // An element's name is its line even when it begins with '#'.
    const auto found = elements.find(words[0]);
    if (found == elements.end() && words[0][0] == '#') continue;
    if (words.size() < 2) {
      std::printf(
          "Error in the risk file %s, line %ld: a name and a probability of loss were "
          "expected!\n",
          file_text, number);
      return 1;
    }
    if (found == elements.end()) {
      std::printf("Error in the risk file %s, line %ld: %s is not an element of the matrix!\n",
                  file_text, number, words[0].c_str());
      return 1;
    }
    int32_t element = -1;
    for (int32_t candidate : found->second) {
      if (line_of[static_cast<size_t>(candidate)] == 0) {
        element = candidate;
        break;
      }
    }
    if (element < 0) {
      std::printf("Error in the risk file %s, line %ld: %s is listed twice (first in line %ld)!\n",
                  file_text, number, words[0].c_str(),
                  line_of[static_cast<size_t>(found->second.front())]);
      return 1;
    }
    double z = 0.0;
    if (!parse_probability(words[1], z)) {
      std::printf("Error in the risk file %s, line %ld: the probability %s is not a number!\n",
                  file_text, number, words[1].c_str());
      return 1;
    }
    if (!(z >= 0.0 && z <= 1.0)) {
      std::printf("Error in the risk file %s, line %ld: the probability %s lies outside [0, 1]!\n",
                  file_text, number, words[1].c_str());
      return 1;
    }
    if (words.size() > 2) {
      std::printf("Error in the risk file %s, line %ld: unexpected text after the probability!\n",
                  file_text, number);
      return 1;
    }
    loss[static_cast<size_t>(element)] = z;
    line_of[static_cast<size_t>(element)] = number;
  }
  if (std::ferror(file.get()) != 0) {
    std::printf("Error: the risk file %s could not be read: %s!\n", file_text,
                std::strerror(errno));
    return 1;
  }
  for (size_t i = 0; i < count; ++i) {
    if (line_of[i] == 0) {
      std::printf("Error in the risk file %s: element %s has no line!\n", file_text,
                  names.name(static_cast<int32_t>(i)));
      return 1;
    }
  }
  return 0;
}
