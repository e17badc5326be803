// The matrix and replicates files in any format of --format: the square
// file through read_matrix and read_matrices, with their own messages, the
// others through read_distance_text, whose defect is printed as the suite's
// other file errors are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "distance_text.h"
#include "matrix_file.h"

struct distance_file_rules {
  const char* kind = "matrix";  // "replicates": "Error in the replicates file ..."
  matrix_format format = matrix_format::square;
  bool several = false;                  // every matrix of the file, as replicates
  int32_t name_limit = max_name_length;  // of the square file
  int32_t dimension = 0;                 // with `several`: each matrix's; 0: any
};

// Reads the file; with automatic, says on the error stream which format it
// took ("Reading m.txt as phylip (lower triangle)"). `read_as` is the
// format read. Returns 0, or 1 after the defect has been reported.
int32_t read_distance_file(const std::string& file_name, const distance_file_rules& rules,
                           std::vector<named_matrix>& matrices, matrix_format& read_as);
