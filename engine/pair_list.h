// A set's distances and its pairs sorted by distance: what every
// calculation of the engine starts from. Records are plain values; every
// array is an owning container.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The n x n distances, row after row. Only values above the diagonal are used.
struct distance_matrix {
  int32_t dimension = 0;
  std::vector<double> values;

  double at(int32_t row, int32_t column) const {
    return values[static_cast<size_t>(row) * static_cast<size_t>(dimension) +
                  static_cast<size_t>(column)];
  }
};

void free_matrix(distance_matrix& matrix);

// A node of a binary tree of pairs; also the node of divtree's leaf tree.
struct pair_node {
  int32_t first = 0;
  int32_t second = 0;
  double distance = 0.0;
  std::unique_ptr<pair_node> left;
  std::unique_ptr<pair_node> right;
};

pair_node make_pair_node(int32_t first, int32_t second, double distance);

// Releases every node below `root`; the root record itself stays with its
// owner. Iterative, so a tree as deep as the number of pairs is fine.
void free_pair_tree(pair_node& root);

// Pairs in ascending order of distance; equal distances in ascending `first`,
// then `second`. Every derived list keeps this order, so the closest pair of
// any remaining set is entry 0.
struct pair_list {
  int64_t count = 0;
  std::vector<int32_t> first;
  std::vector<int32_t> second;
  std::vector<double> distance;
};

// Number of elements m of a set with c = m(m-1)/2 pairs.
int64_t element_count(int64_t pair_count);

// Sets `count` and zero-fills the three arrays.
void alloc_pair_list(pair_list& list, int64_t count);

// All pairs above the diagonal: a stable sort of the row-major pair sequence
// by distance, the order an unbalanced tree insertion would give.
pair_list build_pair_list(const distance_matrix& matrix);

void free_pair_list(pair_list& list);

// The list of the same set without the members, in the same order. Its
// count is (r*r - r)/2 for the r elements that remain, so the members must
// be distinct elements of the set; none gives a copy of the whole list.
pair_list drop_members(const pair_list& list, const std::vector<int32_t>& members);

// The list of the same set without element x (a member of the set).
pair_list drop_element(const pair_list& list, int32_t x);
