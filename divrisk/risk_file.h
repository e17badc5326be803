// The risk file: every element's probability of loss.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expected_diversity.h"
#include "matrix_file.h"

// Fills `loss[i]` for every element of `names` from the file: one line per
// element, its name and its probability of loss in [0, 1], separated by
// white space; blank lines and lines whose first word begins with '#' and
// is no element's name are skipped. A UTF-8 byte-order mark at the start is
// passed over. With `ranges`, a line may give two probabilities, the ends
// of a range: `loss[i]` is then its middle and `(*ranges)[i]` the range.
// Returns 0, or 1 after a message naming the file, the line and the defect
// (then `loss` is not to be used). With `quoted_names`, a line's name may
// stand in double quotes (element_lines_form::quoted_names).
int32_t read_risks(const std::string& file_name, const element_names& names,
                   std::vector<double>& loss, std::vector<risk_range>* ranges = nullptr,
                   bool quoted_names = false);
