// Plain, literal versions of the pair sort and the diversity recursion, and
// random test matrices: the models the fast code is checked against.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>

#include "diversity_core.h"

namespace reference {

// Inserts every pair above the diagonal in row-major order into an
// unbalanced tree (equal distances to the right), then walks it in order.
pair_list tree_sorted_pairs(const distance_matrix& matrix);

// A filtered copy of the list without element x.
pair_list copy_without(const pair_list& list, int32_t x);

// The recursion as defined, without caching anything.
double plain_diversity(const pair_list& list);

// The recursion top down with a plain hash map of the subsets met, for sets
// too large for plain_diversity: V of `subset` (two or more elements of the
// list's set, up to 64).
class hashed_diversity {
 public:
  explicit hashed_diversity(const pair_list& list) : list_(list) {}
  double value(uint64_t subset);
  size_t subset_count() const { return known_.size(); }

 private:
  const pair_list& list_;
  std::unordered_map<uint64_t, double> known_;
};

}  // namespace reference

// Kinds of random matrices that stress ties, rounding and signs.
enum class matrix_kind {
  integer_ties,    // integers 1 to 9
  tenths,          // multiples of 0.1
  odd_steps,       // multiples of 0.137
  random_doubles,  // uniform doubles in (0, 100)
  with_zeros,      // integers 0 to 3
  with_negatives,  // integers -5 to 5
  all_zero,
  all_equal,     // one common value 0.7
  plane_points,  // Euclidean distances of random points
};
constexpr int matrix_kind_count = 9;

const char* kind_name(matrix_kind kind);

// A symmetric n x n matrix of the given kind; names "e1", "e2", ...
distance_matrix random_matrix(matrix_kind kind, int32_t n, std::mt19937_64& random);

// An n x n matrix with `upper` above the diagonal in row-major order (the
// rest 0 when `upper` runs out) and -99 below it, which must never matter.
distance_matrix matrix_from_upper(int32_t n, std::initializer_list<double> upper);

// The same matrix as the text of a matrix file.
std::string matrix_text(const distance_matrix& matrix);

// Bitwise equality of doubles (so -0.0 and 0.0 differ, as they may).
bool same_bits(double a, double b);
