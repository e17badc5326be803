// Files of one line per element of the matrix (divrisk's risks and costs):
// the element's name, then what the file says of it. The reader of their
// common frame, and what makes two names the same in every file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "matrix_file.h"

// Two names are the same when all their bytes are: a zero byte, which
// printing stops at, is a byte of the name like any other.
bool same_name(const std::string& a, const std::string& b);

// The rows of `names` that bear each name, in matrix order. Keyed by the
// whole name, so that two keys are one exactly when same_name says so.
std::map<std::string, std::vector<int32_t>> rows_by_name(const element_names& names);

// What one kind of such file calls itself and what each line gives.
struct element_lines_form {
  const char* file_kind = "";    // "risk": "Error in the risk file ..."
  const char* line_values = "";  // "a probability of loss": "a name and ... were expected"
  // Whether element `element` must have a line; empty: every element.
  std::function<bool(int32_t element)> needs_line;
  // Whether a first word that starts with '"' is a quoted name, as
  // written_name writes one: in a run whose matrix is not of the square
  // format, whose names may hold blanks.
  bool quoted_names = false;
};

// Takes the words after the name on the line of element `element` (one or
// more). Returns "" when they are good, else the defect, as in "the cost x
// is not a number", which the message ends with.
using element_line_parser =
    std::function<std::string(int32_t element, const std::vector<std::string>& values)>;

// Reads `file_name`: a UTF-8 byte-order mark at the start is passed over;
// the words of a line are separated by white space as names are in the
// matrix file; blank lines and lines whose first word begins with '#' and
// is no element's name are skipped. Every other line is an element's,
// handed to `parse`. A name the matrix holds more than once takes one line
// per occurrence, in matrix order. With `quoted_names`, a quoted name is
// a line's name and never a comment. Returns 0, or 1 after a message
// naming the file, the line and the defect.
int32_t read_element_lines(const std::string& file_name, const element_names& names,
                           const element_lines_form& form, const element_line_parser& parse);

// The one number a line gives for its element, which the caller adds up (a
// cost, a within value): a written_number, above 0 (at least 0 with
// `zero_allowed`), nothing after it, and the sum of those read so far still
// a finite number. Returns "" after adding it to `sum` into `value`, else
// the defect named by `noun` and `nouns`: "the cost x is not above 0",
// "unexpected text after the cost", "the cost 1e308 takes the sum of the
// costs beyond the largest number (1.7e308)".
std::string summed_value(const std::vector<std::string>& values, const std::string& noun,
                         const std::string& nouns, bool zero_allowed, double& sum, double& value);
