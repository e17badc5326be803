// Plain, literal versions of the pair sort and the diversity recursion, and
// random test matrices: the models the fast code is checked against.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_settings.h"
#include "pair_list.h"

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

// Ultrametric matrices: d(i, j) is the height of the join that first puts i
// and j in one cluster, so d(i, k) <= max(d(i, j), d(j, k)). For them the
// recursion's V(S) is the sum of the n - 1 join heights and each element's
// loss dV(i) its smallest distance to another element, which checks sets
// no literal model can reach.
enum class tree_shape {
  comb,            // each element joins the cluster of all before it
  cluster_chain,   // clusters of 8, each joined to the chain of those before it
  cluster_bundle,  // clusters of 8 formed first, then joined in a chain
  random_joins,    // two random clusters joined at a time, heights tied at times
  four_chain,      // clusters of 4, each joined to the chain of those before it
  four_bundle,     // clusters of 4 formed first, then joined in a chain
};
constexpr int tree_shape_count = 6;

struct ultrametric {
  distance_matrix matrix;
  double join_heights = 0.0;    // the sum of the heights of the n - 1 joins
  std::vector<double> nearest;  // each element's smallest distance to another
};

// Integer heights, elements numbered in a random order.
ultrametric ultrametric_matrix(tree_shape shape, int32_t n, std::mt19937_64& random);

const char* shape_name(tree_shape shape);

// A tree with random joins whose distances are each multiplied by
// 1 + noise e, e standard normal: roughly tree-shaped, as genetic
// distances among breeds are.
distance_matrix noisy_tree_matrix(int32_t n, double noise, std::mt19937_64& random);
// The same with a tree's own distances: random joins, an edge of a random
// length from 0.5 to 1.5 above each side of a join, and a distance the
// lengths of the edges between two elements.
distance_matrix noisy_additive_tree_matrix(int32_t n, double noise, std::mt19937_64& random);

// d(i, k) <= max(d(i, j), d(j, k)) for every triple.
bool is_ultrametric(const distance_matrix& matrix);

// The tree shapes the programs are checked on at up to 64 elements, each
// within a few seconds and a limit of 2G; those that no memo holds in it
// (clusters all formed before they join) by the pruned search.
struct ultrametric_set {
  tree_shape shape;
  int32_t n;
  uint64_t seed;
};
inline constexpr ultrametric_set large_ultrametric_sets[] = {
    {tree_shape::comb, 64, 1},           {tree_shape::cluster_chain, 64, 1},
    {tree_shape::cluster_bundle, 48, 1}, {tree_shape::random_joins, 44, 7},
    {tree_shape::random_joins, 46, 7},   {tree_shape::four_chain, 64, 1},
    {tree_shape::four_bundle, 64, 1},    {tree_shape::cluster_bundle, 64, 1},
    {tree_shape::random_joins, 64, 7},
};

// Beyond 64 elements, where only the pruned search goes: the theorem at
// 1,024, or at `checked_n` under a wrapper or a sanitizer, whose runs are
// tens of times slower.
struct wide_ultrametric_set {
  tree_shape shape;
  int32_t n;
  int32_t checked_n;
  uint64_t seed;
};
inline constexpr wide_ultrametric_set wide_ultrametric_sets[] = {
    {tree_shape::random_joins, 1024, 96, 3},
    {tree_shape::four_bundle, 1024, 130, 1},
    {tree_shape::comb, 300, 70, 1},
};

// Settings for a test whose subject is not the memory limit: a limit no
// test reaches, and two threads so that the shared paths run.
engine_settings roomy_settings();

// Bitwise equality of doubles (so -0.0 and 0.0 differ, as they may).
bool same_bits(double a, double b);
