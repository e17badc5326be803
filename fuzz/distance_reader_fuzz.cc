// The readers of the matrix files other programs write, each on the same
// bytes, as one matrix and as several, and the format auto finds for them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "distance_text.h"
#include "fuzz_input.h"

namespace {

// What every reading hands back: whole matrices of unique names and finite
// values, each pair the same on both sides but for a square's rounding; or
// a defect at a line of the text.
void check(const std::string& text, const distance_text_result& read) {
  for (const read_distance_matrix& m : read.matrices) {
    const auto n = static_cast<size_t>(m.matrix.matrix.dimension);
    if (n < 2 || m.matrix.names.slots.size() != n || m.matrix.matrix.values.size() != n * n) {
      std::abort();
    }
    std::set<std::string> names;
    for (const std::string& name : m.matrix.names.slots) {
      if (name.empty() || name.size() > static_cast<size_t>(max_long_name_length)) std::abort();
      if (!names.insert(name).second) std::abort();
    }
    double largest = 0.0;
    for (const double v : m.matrix.matrix.values) {
      if (!std::isfinite(v)) std::abort();
      largest = std::fmax(largest, std::fabs(v));
    }
    const std::vector<double>& values = m.matrix.matrix.values;
    for (size_t r = 0; r < n; ++r) {
      for (size_t c = r + 1; c < n; ++c) {
        const double gap = values[r * n + c] - values[c * n + r];
        if (std::fabs(gap) > 1e-12 * largest) std::abort();
      }
    }
  }
  if (read.defect) {
    const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    if (read.defect->line < 1 || read.defect->line > lines || read.defect->field < 0 ||
        read.defect->message.empty()) {
      std::abort();
    }
  } else if (read.matrices.empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_directory();
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const matrix_format format :
       {matrix_format::phylip, matrix_format::relaxed, matrix_format::csv, matrix_format::mega}) {
    for (const bool several : {false, true}) {
      const distance_text_result read = read_distance_text(text, format, several);
      check(text, read);
      if (!several && read.matrices.size() > 1) std::abort();
    }
  }
  const detected_format detected = detect_format(text, max_name_length, true);
  if (detected.defect && detected.defect->line != 1) std::abort();
  return 0;
}
