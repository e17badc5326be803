/*
 * Reads a text file with one line per element and hands the words after each name to the caller's
 * parser. read_element_lines opens the file, numbers its lines from 1 and gives them to
 * element_lines::take, stopping at the first that returns 1. The class remembers which line gave
 * which element; that record serves to refuse repeats, to share out the lines of a name held
 * twice, and, once the file has been read to its end, to find elements without a line. Defects are
 * printed to standard output. summed_value stands apart, as a ready-made check for parsers that
 * add up one number per line.
 */
#include "element_lines.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "name_text.h"
#include "text_input.h"

bool same_name(const std::string& a, const std::string& b) { return a == b; }

std::map<std::string, std::vector<int32_t>> rows_by_name(const element_names& names) {
  std::map<std::string, std::vector<int32_t>> rows;
  // Going up from row 0 puts each list in matrix order, which next_without_line and the message
  // about repeats rely on. For the names A, B, A the key A gets the rows 0 and 2.
  for (int32_t i = 0; i < names.size(); ++i) rows[names.slots[static_cast<size_t>(i)]].push_back(i);
  return rows;
}

namespace {

// Plain char may be signed, so a byte above 127 has to be cast before it is passed on as a number.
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
    // After trailing blanks both loops end at the line's end with k == start; the test keeps an
    // empty word from being added.
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// The words of a line whose first may be a quoted name: "" when they are
// good, else the defect. `quoted` tells whether the first word was.
std::string words_with_quoted_name(const std::string& line, std::vector<std::string>& words,
                                   bool& quoted) {
  words.clear();
  size_t k = 0;
  while (k < line.size() && is_blank(line[k])) ++k;
  // Set on every path, before the first return, so that take can rely on it whatever the line
  // holds.
  quoted = k < line.size() && line[k] == '"';
  if (!quoted) {
    words = words_of(line);
    return "";
  }
  ++k;
  std::string name;
  int after = EOF;
  // The bytes go out one at a time, with EOF at the end of the line, so a quote cannot run on into
  // the next one. The cast keeps a byte 0xFF from being taken for EOF.
  const std::string defect = read_quoted_name(
      [&]() { return k < line.size() ? static_cast<unsigned char>(line[k++]) : EOF; }, name, after);
  if (!defect.empty()) return defect;
  // k stands behind what the name's reader has taken. It is at most line.size(), where substr
  // still is valid and gives an empty rest.
  words = words_of(line.substr(k));
  // From here on words[0] is the whole name, blanks included, just as for a line without quotes.
  words.insert(words.begin(), name);
  return "";
}

// Reads one line without its line feed; false at the end of the file.
bool read_whole_line(std::FILE* file, std::string& line) {
  line.clear();
  int c = std::fgetc(file);
  // Only an end of file before any byte means that there is no line. A last line without a line
  // feed still counts, and an empty line gives true with "".
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return true;
}

// The lines read so far: the line that gave each element, 0 until one has.
class element_lines {
 public:
  element_lines(const char* file_name, const element_names& names, const element_lines_form& form,
                const element_line_parser& parse)
      : file_(file_name),
        names_(names),
        form_(form),
        parse_(parse),
        rows_(rows_by_name(names)),
        line_of_(static_cast<size_t>(names.size())) {}

  // Takes line `number`, a comment or an element's line; 1 after its message.
  int32_t take(long number, const std::string& line) {
    std::vector<std::string> words;
    bool quoted = false;
    if (form_.quoted_names) {
      const std::string defect = words_with_quoted_name(line, words, quoted);
      if (!defect.empty()) {
        std::printf("Error in the %s file %s, line %ld: %s!\n", form_.file_kind, file_, number,
                    defect.c_str());
        return 1;
      }
    } else {
      words = words_of(line);
    }
    // A blank line is skipped but keeps its number, so later messages still match the file.
    if (words.empty()) return 0;
    // An element's name is its line even when it begins with '#'.
    const auto found = rows_.find(words[0]);
    // `quoted` is tested so that a quoted name such as "# Red Poll" is not dropped in silence.
    if (found == rows_.end() && !quoted && words[0][0] == '#') return 0;
    // Tested before the name is looked up: a lone unknown name is told that its value is missing.
    // It also guarantees the parser at least one word.
    if (words.size() < 2) {
      std::printf("Error in the %s file %s, line %ld: a name and %s were expected!\n",
                  form_.file_kind, file_, number, form_.line_values);
      return 1;
    }
    if (found == rows_.end()) {
      std::printf("Error in the %s file %s, line %ld: %s is not an element of the matrix!\n",
                  form_.file_kind, file_, number, written_name(shown_word(words[0])).c_str());
      return 1;
    }
    // For a name in rows 0 and 2 the first line goes to 0, the second to 2, and a third is
    // refused.
    const int32_t element = next_without_line(found->second);
    if (element < 0) {
      // Rows are filled in matrix order, so the front one holds the earliest line of this name.
      std::printf("Error in the %s file %s, line %ld: %s is listed twice (first in line %ld)!\n",
                  form_.file_kind, file_, number, written_name(shown_word(words[0])).c_str(),
                  line_of_[static_cast<size_t>(found->second.front())]);
      return 1;
    }
    const std::string defect =
        parse_(element, std::vector<std::string>(words.begin() + 1, words.end()));
    if (!defect.empty()) {
      std::printf("Error in the %s file %s, line %ld: %s!\n", form_.file_kind, file_, number,
                  defect.c_str());
      return 1;
    }
    line_of_[static_cast<size_t>(element)] = number;
    return 0;
  }

  // 1 after a message when an element that needs a line has none.
  int32_t check_every_element() const {
    for (size_t i = 0; i < line_of_.size(); ++i) {
      const auto element = static_cast<int32_t>(i);
      // needs_line is tested before it is called, since calling an empty std::function throws.
      if (line_of_[i] == 0 && (!form_.needs_line || form_.needs_line(element))) {
        std::printf("Error in the %s file %s: element %s has no line!\n", form_.file_kind, file_,
                    written_name(shown_word(names_.slots[i])).c_str());
        return 1;
      }
    }
    return 0;
  }

 private:
  // The first of the name's elements without a line yet; -1 when none is.
  int32_t next_without_line(const std::vector<int32_t>& candidates) const {
    for (int32_t candidate : candidates) {
      // 0 can stand for "no line yet" because line numbers start at 1.
      if (line_of_[static_cast<size_t>(candidate)] == 0) return candidate;
    }
    return -1;
  }

  const char* file_;
  // The names, form and parser are held by reference and must outlive this object.
  const element_names& names_;
  const element_lines_form& form_;
  const element_line_parser& parse_;
  std::map<std::string, std::vector<int32_t>> rows_;
  std::vector<long> line_of_;
};

}  // namespace

int32_t read_element_lines(const std::string& file_name, const element_names& names,
                           const element_lines_form& form, const element_line_parser& parse) {
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::printf("Error: the %s file %s cannot be opened: %s!\n", form.file_kind, file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  skip_byte_order_mark(file.get());
  element_lines lines(file_name.c_str(), names, form, parse);
  std::string line;
  for (long number = 1; read_whole_line(file.get(), line); ++number) {
    if (lines.take(number, line) != 0) return 1;
  }
  // fgetc returns EOF for a read error as well as at the end. Without this test a broken read
  // would pass for a short file and be blamed on an element without a line.
  if (std::ferror(file.get()) != 0) {
    std::printf("Error: the %s file %s could not be read: %s!\n", form.file_kind, file_name.c_str(),
                std::strerror(errno));
    return 1;
  }
  return lines.check_every_element();
}

std::string summed_value(const std::vector<std::string>& values, const std::string& noun,
                         const std::string& nouns, bool zero_allowed, double& sum, double& value) {
  const std::string the_value = "the " + noun + " " + shown_word(values[0]);
  std::string fault;
  const std::optional<double> number = written_number(values[0], fault);
  if (!number) return the_value + " " + fault;
  // Written as negated comparisons, so that a NaN, for which every comparison is false, would be
  // refused too.
  if (zero_allowed ? !(*number >= 0.0) : !(*number > 0.0)) {
    return the_value + (zero_allowed ? " is below 0" : " is not above 0");
  }
  if (values.size() > 1) return "unexpected text after the " + noun;
  // Tested before anything is stored, so a refused line leaves `sum` and `value` as they were.
  // With a sum of 1e308, another 1e308 would give infinity.
  if (!std::isfinite(sum + *number)) {
    return the_value + " takes the sum of the " + nouns + " beyond the largest number (1.7e308)";
  }
  sum += *number;
  value = *number;
  return "";
}
