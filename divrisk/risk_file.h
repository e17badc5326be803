// The risk file: every element's probability of loss.
#pragma once

#include <string>
#include <vector>

#include "matrix_file.h"

// Fills `loss[i]` for every element of `names` from the file: one line per
// element, its name and its probability of loss in [0, 1], separated by
// white space; blank lines and lines whose first word begins with '#' and
// is no element's name are skipped. A UTF-8 byte-order mark at the start is
// passed over. Returns 0, or 1 after a message naming the file, the line and
// the defect (then `loss` is not to be used).
int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss);
