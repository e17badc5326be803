/*
 * Reads one or several distance matrices from a file, in a format that is given or detected from
 * the text. A square file goes by name to the readers of square matrices; other formats are read
 * whole into memory and parsed from there. Each parsed matrix then has to pass the checks of
 * dimension and size before it is handed over. The result is 0, or 1 on failure, and the caller
 * should use the matrices only after 0, since some may already be in the list when a later one
 * fails.
 */
#include "distance_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "text_input.h"

namespace {

// The file's bytes; false after the message when it cannot be opened or read.
bool read_whole(const std::string& file_name, const char* kind, std::string& text) {
  file_handle file(std::fopen(file_name.c_str(), "rb"));
  if (!file) {
    std::perror(file_name.c_str());
    return false;
  }
  text.clear();
  char buffer[1 << 16];
  // Cleared so that a code seen after the loop was set during it; where it is still 0 the message
  // falls back to EIO.
  errno = 0;
  // A count of 0 means the end of the file or an error, which only ferror below tells apart.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, got);
  }
  if (std::ferror(file.get()) != 0) {
    // A directory, say, opens but does not read.
    std::printf("Error: the %s file %s could not be read: %s!\n", kind, file_name.c_str(),
                std::strerror(errno != 0 ? errno : EIO));
    return false;
  }
  return true;
}

int32_t read_square(const std::string& file_name, const distance_file_rules& rules,
                    std::vector<named_matrix>& matrices) {
  if (rules.several) {
    return read_matrices(file_name, matrices, rules.name_limit, rules.dimension);
  }
  // The single matrix is filled in place, so its slot has to exist before the call.
  matrices.assign(1, named_matrix());
  return read_matrix(matrices[0].matrix, file_name, matrices[0].names, rules.name_limit);
}

}  // namespace

int32_t read_distance_file(const std::string& file_name, const distance_file_rules& rules,
                           std::vector<named_matrix>& matrices, matrix_format& read_as) {
  // The loop below only appends, so what the caller left in the list has to go first.
  matrices.clear();
  read_as = rules.format;
  if (rules.format == matrix_format::square) return read_square(file_name, rules, matrices);
  std::string text;
  if (!read_whole(file_name, rules.kind, text)) return 1;
  if (rules.format == matrix_format::automatic) {
    const detected_format detected = detect_format(text, rules.name_limit, rules.several);
    if (detected.defect) {
      std::printf("%s", defect_message(rules.kind, file_name, *detected.defect).c_str());
      return 1;
    }
    read_as = detected.format;
    if (read_as == matrix_format::square) {
      std::fprintf(stderr, "Reading %s as square\n", file_name.c_str());
      // The text served only the detection; the square readers open the file again by name.
      return read_square(file_name, rules, matrices);
    }
  }
  distance_text_result read = read_distance_text(text, read_as, rules.several);
  if (rules.format == matrix_format::automatic) {
    // The shape told is the first matrix's, and is left out when none was read.
    const std::string shape = read.matrices.empty() ? "" : " (" + read.matrices.front().shape + ")";
    std::fprintf(stderr, "Reading %s as %s%s\n", file_name.c_str(), matrix_format_name(read_as),
                 shape.c_str());
  }
  // Matrices read before a defect are checked first, so a wrong dimension in the first one is
  // reported rather than a defect further down.
  for (size_t k = 0; k < read.matrices.size(); ++k) {
    read_distance_matrix& m = read.matrices[k];
    const int32_t n = m.matrix.matrix.dimension;
    // A dimension of 0 in the rules means that any is accepted.
    if (rules.dimension > 0 && n != rules.dimension) {
      std::printf("%s",
                  defect_message(rules.kind, file_name,
                                 {m.line, 0,
                                  "the matrix dimension is " + std::to_string(n) + ", not " +
                                      std::to_string(rules.dimension) + " as in the matrix file"})
                      .c_str());
      return 1;
    }
    // Counted from 1: the matrix at k = 0 is "replicate 1: ".
    const std::string prefix = rules.several ? "replicate " + std::to_string(k + 1) + ": " : "";
    // A difference of two values, such as dV, is at most twice a sum.
    if (refuse_large_distances(m.matrix.matrix, 2.0, prefix)) return 1;
    matrices.push_back(std::move(m.matrix));
  }
  if (read.defect) {
    std::printf("%s", defect_message(rules.kind, file_name, *read.defect).c_str());
    return 1;
  }
  return 0;
}
