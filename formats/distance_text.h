// Distance matrices as other programs write them: PHYLIP (strict and
// relaxed names), CSV or TSV from a spreadsheet or R, and MEGA. Each reader
// is a function of the file's text alone; the file wrapper prints a defect
// in the words of the suite's other file errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "matrix_file.h"

enum class matrix_format { square, phylip, relaxed, csv, mega, automatic };

// The format of a --format value ("auto" for automatic); nullopt for any
// other word.
std::optional<matrix_format> matrix_format_named(const std::string& word);
const char* matrix_format_name(matrix_format format);
// Every value, for messages: "square, phylip, relaxed, csv, mega or auto".
extern const char* const matrix_format_words;

// What is wrong with a text, and where: its line (from 1) and the field,
// the value's position in its row (0 when the defect is not of one value).
struct text_defect {
  long line = 0;
  long field = 0;
  std::string message;
};

// One matrix read: its values in full (each pair on both sides, the
// diagonal 0 where the file has none), its names, the line where it starts
// and the shape its rows had ("lower triangle").
struct read_distance_matrix {
  named_matrix matrix;
  long line = 0;
  std::string shape;
};

struct distance_text_result {
  std::vector<read_distance_matrix> matrices;
  std::optional<text_defect> defect;  // then `matrices` holds those read whole before it
};

// Reads `text` in `format` (not square nor automatic: see detected_format):
// one matrix, or with `several` every matrix of it, one after the other.
// Names of up to max_long_name_length bytes, each name once; every distance
// a written_number (a decimal comma too in CSV split by ';'); where the
// file gives both halves, each pair the same within 1e-12 of the largest
// distance.
distance_text_result read_distance_text(const std::string& text, matrix_format format,
                                        bool several = false);

// The format of a text read with --format=auto: mega after "#mega", csv
// when the first line is not a lone count, square when the square file's
// rows (n + 1 words each, numbers after the name, names within
// `name_limit`) read it whole, else phylip when it reads the text, else
// relaxed. A defect when the text is UTF-16.
struct detected_format {
  matrix_format format = matrix_format::square;
  std::optional<text_defect> defect;
};
detected_format detect_format(const std::string& text, int32_t name_limit, bool several);

// A defect as a message: "Error in the matrix file m.txt, line 4, field 3:
// the distance NA is a missing value!" (`kind` "matrix" or "replicates").
std::string defect_message(const char* kind, const std::string& file_name,
                           const text_defect& defect);
