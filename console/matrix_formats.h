// --format and --replicates-format: the formats of the matrix file and of
// the replicates file, which other programs may have written.
#pragma once

#include <cstdint>
#include <optional>

#include "distance_text.h"
#include "options.h"

// Adds --format=FORMAT and --replicates-format=FORMAT to a program's options.
void add_format_options(program_info& info);

struct format_choice {
  matrix_format matrix = matrix_format::square;
  // Without --replicates-format: the format the matrix file was read in.
  std::optional<matrix_format> replicates;
};

// Reads both options. Returns 1 after reporting a word that names no
// format, or --replicates-format without --replicates.
int32_t read_format_options(const program_info& info, const parsed_options& options,
                            format_choice& choice);
