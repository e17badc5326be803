// The matrix file reader, and the pair sort and diversity of what it accepts.
#include <cmath>
#include <string>
#include <vector>

#include "diversity_memo.h"
#include "fuzz_input.h"
#include "matrix_file.h"
#include "pair_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input("matrix.txt", data, size);
  // The same bytes as a file of several matrices: each one read is whole.
  std::vector<named_matrix> several;
  read_matrices("matrix.txt", several, max_long_name_length);
  for (const named_matrix& m : several) {
    const auto n = static_cast<size_t>(m.matrix.dimension);
    if (m.names.slots.size() > n || m.matrix.values.size() > n * n) std::abort();
    for (const std::string& name : m.names.slots) {
      if (name.size() > static_cast<size_t>(max_long_name_length)) std::abort();
    }
  }
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, "matrix.txt", names) != 0) return 0;
  if (names.size() != matrix.dimension) std::abort();
  for (int32_t r = 0; r < names.size(); ++r) {
    if (std::string(names.name(r)).size() > static_cast<size_t>(max_name_length)) std::abort();
  }
  if (matrix.dimension > 14) return 0;
  pair_list list = build_pair_list(matrix);
  free_matrix(matrix);
  diversity_memo memo(list);
  const double whole = memo.value(memo.full_set());
  // An accepted matrix's distances add up without overflow.
  if (!std::isfinite(whole)) std::abort();
  if (list.count >= 3 &&
      !(memo.value(memo.full_set() & ~element_bit(0)) <= whole || whole != whole || whole < 0)) {
    // Dropping an element never adds diversity when distances are not negative.
    bool negative = false;
    for (double d : list.distance) negative = negative || d < 0;
    if (!negative) std::abort();
  }
  return 0;
}
