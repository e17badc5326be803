// The costs file: what making each element safe costs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "matrix_file.h"

// Fills `cost[i]` for every element of `names` from the file, in the risk
// file's form: one line per element, its name and its cost, a finite number
// above 0; blank lines, a byte-order mark and '#' comments as there. An
// element whose probability of loss `loss[i]` is 0 needs no line (its cost
// is then 0). With `quoted_names`, names in double quotes as there. Returns
// 0, or 1 after a message naming the file, the line and the defect.
int32_t read_costs(const std::string& file_name, const element_names& names,
                   const std::vector<double>& loss, std::vector<double>& cost,
                   bool quoted_names = false);
