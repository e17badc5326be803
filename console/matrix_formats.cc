/*
 * Adds the two format options to a program and reads them into a format_choice. Both go through
 * one reader, which leaves its target as it was when the option is absent. The matrix format then
 * falls back to square, while an empty replicates format is left for the caller to resolve.
 */
#include "matrix_formats.h"

#include <string>

#include "text_input.h"

void add_format_options(program_info& info) {
  info.options.insert(info.options.end(),
                      {
                          {"format", option_value::required, "FORMAT",
                           "the matrix file's format: square (the default),\n"
                           "                         phylip, relaxed, csv, mega or auto"},
                          {"replicates-format", option_value::required, "FORMAT",
                           "the replicates file's format; default the matrix file's"},
                      });
}

namespace {

int32_t read_one(const program_info& info, const parsed_options& options, const char* name,
                 std::optional<matrix_format>& format) {
  if (!options.has(name)) return 0;
  const std::string word = options.value(name).value_or("");
  format = matrix_format_named(word);
  if (format) return 0;
  report_bad_option(info, "invalid format '" + shown_word(word) + "' for --" + name + " (" +
                              matrix_format_words + ")");
  return 1;
}

}  // namespace

int32_t read_format_options(const program_info& info, const parsed_options& options,
                            format_choice& choice) {
  std::optional<matrix_format> matrix;
  // The matrix word goes through a local optional because read_one reports a bad word by an empty
  // result, which choice.matrix cannot hold. choice.replicates may already be set when a later
  // check fails.
  if (read_one(info, options, "format", matrix) != 0 ||
      read_one(info, options, "replicates-format", choice.replicates) != 0 ||
      refuse_without(info, options, "replicates-format", {"replicates"}) != 0) {
    return 1;
  }
  choice.matrix = matrix.value_or(matrix_format::square);
  return 0;
}
