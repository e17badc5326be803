// Reading the distance matrix file with the C library's formatted input, so
// that what the format accepts is exactly what fscanf accepts in the C locale.
#include "matrix_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pair_list.h"
#include "text_input.h"

namespace {

// Values are stored as they are read, never n * n of them up front: a header
// that promises more rows than the file holds costs no more than the file.
constexpr size_t initial_reserve = size_t{1} << 20;

}  // namespace

void read_name(std::FILE* file, std::string& slot) { slot = read_token(file); }

bool refuse_large_distances(const distance_matrix& matrix, double headroom,
                            const std::string& prefix) {
  const auto n = static_cast<size_t>(matrix.dimension);
  double largest = 0.0;  // of the largest magnitude, with its sign
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = r + 1; c < n; ++c) {
      const double value = matrix.values[r * n + c];
      if (std::fabs(value) > std::fabs(largest)) largest = value;
    }
  }
  if (std::isfinite(headroom * (matrix.dimension - 1.0) * std::fabs(largest))) return false;
  std::printf("%sError: the distances are too large to be added up: the largest is %g!\n",
              prefix.c_str(), largest);
  return true;
}

namespace {

// What a matrix of a file must be beside the format, and how its messages
// read: those of the plain matrix file as they always were, the others in
// bytes.
struct matrix_rules {
  int32_t name_limit = max_name_length;
  int32_t dimension = 0;  // 0: any
  const char* prefix = "";
  bool plain() const { return *prefix == '\0' && name_limit == max_name_length; }
};

// One matrix from where `file` stands.
int32_t read_one(std::FILE* file, distance_matrix& matrix, element_names& names,
                 const matrix_rules& rules) {
  const char* prefix = rules.prefix;
  const int32_t name_limit = rules.name_limit;
  // Read as "%lld\n" would, but judged by its true value: a dimension beyond
  // the range of int, or of 64 bits, is refused as the number it is, not as
  // whatever a narrowing or capping conversion would make of it.
  const std::string numeral = read_numeral(file);
  if (numeral.empty()) {
    std::printf("%sError: the matrix dimension is not correct!\n", prefix);
    return 1;
  }
  skip_white_space(file);
  const std::optional<int64_t> read = numeral_value(numeral, INT64_MIN, INT64_MAX);
  // A dimension known beforehand is judged first: whatever it is, it is
  // the wrong one.
  if (rules.dimension > 0 && read != rules.dimension) {
    std::printf("%sError: the matrix dimension is %s, not %d as in the matrix file!\n", prefix,
                read ? std::to_string(*read).c_str() : numeral.c_str(), rules.dimension);
    return 1;
  }
  if (read ? *read < 2 : numeral[0] == '-') {
    std::printf("%sError: the matrix dimension is less then 2\n", prefix);
    return 1;
  }
  if (!read) {
    const size_t sign = numeral[0] == '+' ? 1 : 0;
    std::printf("%sError: not enough memory for a matrix of dimension %s!\n", prefix,
                numeral.c_str() + sign);
    return 1;
  }
  const long long dimension = *read;
  if (dimension > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(dimension) * static_cast<uint64_t>(dimension) >
          matrix.values.max_size()) {
    std::printf("%sError: not enough memory for a matrix of dimension %lld!\n", prefix, dimension);
    return 1;
  }
  const auto n = static_cast<int>(dimension);
  const uint64_t cells = static_cast<uint64_t>(n) * static_cast<uint64_t>(n);
  matrix.dimension = n;
  matrix.values.clear();
  matrix.values.reserve(static_cast<size_t>(std::min<uint64_t>(cells, initial_reserve)));
  names.slots.clear();

  for (int r = 0; r < n; ++r) {
    names.slots.emplace_back();
    std::string& slot = names.slots.back();
    read_name(file, slot);
    if (slot.size() > static_cast<size_t>(name_limit)) {
      if (rules.plain()) {
        std::printf("%sError: the name in line %d is longer than %d characters!\n", prefix, r + 1,
                    name_limit);
      } else {
        std::printf("%sError: the name in line %d is %zu bytes long, more than %d bytes!\n", prefix,
                    r + 1, slot.size(), name_limit);
      }
      return 1;
    }
    for (int c = 0; c < n; ++c) {
      double value = 0.0;
      const char* format = c + 1 < n ? "%lf" : "%lf\n";
      if (std::fscanf(file, format, &value) != 1) {
        std::printf("%sProblems by reading the matrix: line %d column %d!\n", prefix, r + 1, c + 1);
        return 1;
      }
      // A diversity built from nan or inf means nothing; the values on and
      // below the diagonal are never used and stay unjudged.
      if (c > r && !std::isfinite(value)) {
        std::printf("%sError: the distance in line %d column %d is not a finite number!\n", prefix,
                    r + 1, c + 1);
        return 1;
      }
      matrix.values.push_back(value);
    }
  }
  // A difference of two values, such as dV, is at most twice a sum.
  if (refuse_large_distances(matrix, 2.0, prefix)) return 1;
  return 0;
}

}  // namespace

int32_t read_matrix(distance_matrix& matrix, const std::string& file_name, element_names& names,
                    int32_t name_limit) {
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::perror(file_name.c_str());
    return 1;
  }
  skip_byte_order_mark(file.get());
  matrix_rules rules;
  rules.name_limit = name_limit;
  return read_one(file.get(), matrix, names, rules);
}

int32_t read_matrices(const std::string& file_name, std::vector<named_matrix>& matrices,
                      int32_t name_limit, int32_t dimension) {
  matrices.clear();
  file_handle file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    std::perror(file_name.c_str());
    return 1;
  }
  skip_byte_order_mark(file.get());
  for (;;) {
    const std::string prefix = "replicate " + std::to_string(matrices.size() + 1) + ": ";
    skip_white_space(file.get());
    errno = 0;
    int next = std::fgetc(file.get());
    // Files joined one after the other keep the mark each may start with.
    if (next == 0xEF) {
      if (std::fgetc(file.get()) != 0xBB || std::fgetc(file.get()) != 0xBF) {
        std::printf("%sError: the matrix dimension is not correct!\n", prefix.c_str());
        return 1;
      }
      skip_white_space(file.get());
      next = std::fgetc(file.get());
    }
    if (next == EOF) {
      if (std::ferror(file.get()) == 0) return 0;
      // A directory, say, opens but does not read.
      std::printf("Error: the replicates file %s could not be read: %s!\n", file_name.c_str(),
                  std::strerror(errno != 0 ? errno : EIO));
      return 1;
    }
    std::ungetc(next, file.get());
    matrices.emplace_back();
    named_matrix& m = matrices.back();
    matrix_rules rules;
    rules.name_limit = name_limit;
    rules.dimension = dimension;
    rules.prefix = prefix.c_str();
    if (read_one(file.get(), m.matrix, m.names, rules) != 0) {
      // Only whole matrices are handed back.
      matrices.pop_back();
      return 1;
    }
  }
}
