// The within file of divdrop and divpool: each element's own diversity
// (expected heterozygosity, allelic richness), which the within half of
// the conservation scores is taken from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "matrix_file.h"

// Fills `within[i]` for every element of `names` from the file, in the
// costs file's form: one line per element, its name and a finite number of
// at least 0; blank lines, a byte-order mark and '#' comments as there.
// Their mean must be above 0. With `quoted_names`, names in double quotes
// as there. Returns 0, or 1 after a message naming the file, the line and
// the defect.
int32_t read_within(const std::string& file_name, const element_names& names,
                    std::vector<double>& within, bool quoted_names = false);
