/*
 * Slow, direct counterparts of the engine for tests to compare with, and the matrices to feed
 * them. A matrix becomes a pair list through an unbalanced tree. plain_diversity then recurses on
 * copied lists, while hashed_diversity follows the same recursion on bit masks and remembers each
 * subset. Both take the first pair that lies in the set as its closest, so they depend on the list
 * being sorted.
 */
#include "reference.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "portable.h"

namespace reference {

namespace {

void insert_pair(int32_t first, int32_t second, double d, pair_node& root) {
  pair_node* node = &root;
  for (;;) {
    // Equal distances go right, behind those already there, so ties leave the tree in the order
    // they entered: 2, 1, 2 comes out as 1, the first 2, the second 2. The reference lets the new
    // node be hung in place.
    std::unique_ptr<pair_node>& side = d < node->distance ? node->left : node->right;
    if (!side) {
      side = std::make_unique<pair_node>(make_pair_node(first, second, d));
      return;
    }
    node = side.get();
  }
}

void flatten_pair_tree(pair_list& list, const pair_node& root) {
  // In-order walk with an explicit stack: a rising matrix makes one long chain.
  std::vector<const pair_node*> stack;
  const pair_node* node = &root;
  // Raised before each store, so the first node lands in slot 0. The arrays must already have room
  // for every node.
  int64_t position = -1;
  while (node != nullptr || !stack.empty()) {
    while (node != nullptr) {
      stack.push_back(node);
      node = node->left.get();
    }
    node = stack.back();
    stack.pop_back();
    ++position;
    list.first[static_cast<size_t>(position)] = node->first;
    list.second[static_cast<size_t>(position)] = node->second;
    list.distance[static_cast<size_t>(position)] = node->distance;
    node = node->right.get();
  }
}

}  // namespace

// Needs at least two elements, because pair (0, 1) becomes the root before the loops start; they
// skip it later. Insertion runs row by row, which settles the order of ties.
pair_list tree_sorted_pairs(const distance_matrix& matrix) {
  const int32_t n = matrix.dimension;
  pair_node root = make_pair_node(0, 1, matrix.at(0, 1));
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (i == 0 && j == 1) continue;
      insert_pair(i, j, matrix.at(i, j), root);
    }
  }
  pair_list list;
  alloc_pair_list(list, static_cast<int64_t>(n - 1) * n / 2);
  flatten_pair_tree(list, root);
  // Taken apart without recursion first: letting the root's destructor do it would nest one call
  // per level of a long chain.
  free_pair_tree(root);
  return list;
}

// Keeps the order of the remaining pairs, so the copy is sorted too. The count is taken from what
// was kept, not from a formula.
pair_list copy_without(const pair_list& list, int32_t x) {
  pair_list kept;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (list.first[k] == x || list.second[k] == x) continue;
    kept.first.push_back(list.first[k]);
    kept.second.push_back(list.second[k]);
    kept.distance.push_back(list.distance[k]);
  }
  kept.count = static_cast<int64_t>(kept.first.size());
  return kept;
}

// Needs at least one pair. For distances (0,1) = 1, (0,2) = 5 and (1,2) = 3, a keeps 3 and b keeps
// 5, giving 5 + 1 = 6. The order of the arguments to larger_of matters for zeros of opposite sign.
double plain_diversity(const pair_list& list) {
  if (list.count == 1) return list.distance[0];
  const pair_list a = copy_without(list, list.first[0]);
  const pair_list b = copy_without(list, list.second[0]);
  const double vb = plain_diversity(b);
  const double va = plain_diversity(a);
  return larger_of(va, vb) + list.distance[0];
}

double hashed_diversity::value(uint64_t subset) {
  const auto known = known_.find(subset);
  if (known != known_.end()) return known->second;
  // The scan has no end check: the subset must hold at least two elements of the list. With pairs
  // (0,1), (1,2), (0,2) and mask 6, which is elements 1 and 2, it stops at p = 1.
  size_t p = 0;
  const auto has = [subset](int32_t e) { return (subset >> e & 1) != 0; };
  while (!(has(list_.first[p]) && has(list_.second[p]))) ++p;
  const double d = list_.distance[p];
  double v = d;
  // Two elements are the end of the recursion; taking one more away would leave no pair to find.
  if (popcount64(subset) > 2) {
    const double without_second = value(subset & ~(uint64_t{1} << list_.second[p]));
    const double without_first = value(subset & ~(uint64_t{1} << list_.first[p]));
    v = larger_of(without_first, without_second) + d;
  }
  known_.emplace(subset, v);
  return v;
}

}  // namespace reference

const char* kind_name(matrix_kind kind) {
  // Indexed by the enumerator's value, so the order must follow matrix_kind.
  static const char* const names[] = {"integer_ties",   "tenths",     "odd_steps",
                                      "random_doubles", "with_zeros", "with_negatives",
                                      "all_zero",       "all_equal",  "plane_points"};
  return names[static_cast<int>(kind)];
}

distance_matrix random_matrix(matrix_kind kind, int32_t n, std::mt19937_64& random) {
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  std::uniform_int_distribution<int> small(1, 9);
  std::uniform_int_distribution<int> steps(0, 40);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x(static_cast<size_t>(n));
  std::vector<double> y(static_cast<size_t>(n));
  // Drawn for every kind, so each matrix uses up these numbers even when it is not made of points.
  for (int32_t i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = unit(random) * 10.0;
    y[static_cast<size_t>(i)] = unit(random) * 10.0;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      double d = 0.0;
      switch (kind) {
        case matrix_kind::integer_ties:
          d = small(random);
          break;
        case matrix_kind::tenths:
          // Few distinct steps make ties frequent, while most multiples of 0.1 are inexact, so
          // sums show the order of addition.
          d = steps(random) * 0.1;
          break;
        case matrix_kind::odd_steps:
          d = steps(random) * 0.137;
          break;
        case matrix_kind::random_doubles:
          d = unit(random) * 100.0;
          break;
        case matrix_kind::with_zeros:
          // Draws of 4 and 8 become 0, the rest 1 to 3.
          d = small(random) % 4;
          break;
        case matrix_kind::with_negatives:
          // Gives whole numbers from -4 to 5.
          d = small(random) - 5 + (small(random) > 5 ? 1 : 0);
          break;
        case matrix_kind::all_zero:
          d = 0.0;
          break;
        case matrix_kind::all_equal:
          d = 0.7;
          break;
        case matrix_kind::plane_points:
          d = std::hypot(x[static_cast<size_t>(i)] - x[static_cast<size_t>(j)],
                         y[static_cast<size_t>(i)] - y[static_cast<size_t>(j)]);
          break;
      }
      matrix.values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] = d;
      matrix.values[static_cast<size_t>(j) * static_cast<size_t>(n) + static_cast<size_t>(i)] = d;
    }
  }
  return matrix;
}

// Values fill the upper triangle row by row, so 1, 5, 3 for n = 3 become (0,1), (0,2) and (1,2);
// missing ones are 0.
distance_matrix matrix_from_upper(int32_t n, std::initializer_list<double> upper) {
  distance_matrix m;
  m.dimension = n;
  m.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  auto value = upper.begin();
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      m.values[static_cast<size_t>(i * n + j)] = value != upper.end() ? *value++ : 0.0;
      // A value unlike the upper one, so that code reading below the diagonal gives itself away.
      m.values[static_cast<size_t>(j * n + i)] = -99.0;
    }
  }
  return m;
}

std::string matrix_text(const distance_matrix& matrix) {
  std::string text = std::to_string(matrix.dimension) + "\n";
  char number[64];
  for (int32_t i = 0; i < matrix.dimension; ++i) {
    text += "e" + std::to_string(i + 1);
    for (int32_t j = 0; j < matrix.dimension; ++j) {
      // Seventeen significant digits bring a double back unchanged when the text is read.
      std::snprintf(number, sizeof number, "\t%.17g", matrix.at(i, j));
      text += number;
    }
    text += "\n";
  }
  return text;
}

// Unlike ==, this tells 0 from -0 and accepts a NaN with the same bits.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
