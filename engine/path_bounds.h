// Bounds on V of the subsets of one set, proved for every real matrix
// (negative distances included) and for V as the recursion computes it in
// floating point: a path's total below, two upper bounds above. The pruned
// search lives on them; the choice of method and the partial results of a
// stopped run read them too. One class for every width of set: element_set
// up to 64 elements, wide_set<W> beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bit_set.h"
#include "pair_list.h"
#include "result_tables.h"  // value_interval
#include "sorted_pairs.h"

// The elements of a list as a set of the width asked. Throws
// std::invalid_argument for an index the width cannot hold.
template <class Set>
Set elements_in(const pair_list& list);

template <class Set>
class basic_path_bounds {
 public:
  using set_type = Set;
  // REQUIRES: every element index of `list` is below the width of Set and
  // every pair of its set is in it. Beyond 64 elements a distance of -0.0
  // is taken as 0.
  explicit basic_path_bounds(const pair_list& list);

  Set full_set() const { return full_set_; }
  size_t pair_count() const { return pairs_.count(); }
  int32_t pair_first(size_t pair) const { return pairs_.first(pair); }
  int32_t pair_second(size_t pair) const { return pairs_.second(pair); }
  double pair_distance(size_t pair) const { return pairs_.distance(pair); }
  // The first pair at or after `from` with both elements in `subset`
  // (sorted_pairs::closest_pair).
  size_t closest_pair(const Set& subset, size_t from = 0) const {
    return pairs_.closest_pair(subset, from);
  }
  // Whether a distance is -0.0: equal values may then differ in the sign of
  // zero, and only the unpruned recursion keeps every bit.
  bool has_negative_zero() const { return negative_zero_; }

  // An upper bound of V(subset), two or more elements, whose closest
  // distance is `closest`: the smaller of the diameter sequence and the
  // representative bound.
  double upper(const Set& subset, double closest) const;
  double diameter_bound(const Set& subset, double closest) const;
  double representative_bound(const Set& subset) const;
  // V along one elimination path of `subset`, summed in the recursion's
  // order: never above V(subset).
  double path_total(Set subset) const;
  // What the bounds alone tell of V(subset): [path total, upper bound],
  // exact where the two meet.
  value_interval interval(const Set& subset) const;
  // The bytes its tables hold.
  uint64_t memory_bytes() const;

 private:
  // The pairs across a node hold their masks where a mask is a word; wide
  // sets test the two elements instead, which takes far less memory at a
  // thousand elements.
  static constexpr bool masked = set_width<Set>::words == 1;
  static constexpr size_t side = static_cast<size_t>(set_capacity<Set>);
  double distance(int32_t a, int32_t b) const {
    return matrix_[static_cast<size_t>(a) * side + static_cast<size_t>(b)];
  }
  bool across_within(size_t pair, const Set& subset) const {
    if constexpr (masked) {
      return (across_mask_[pair] & subset) == across_mask_[pair];
    } else {
      return contains(subset, across_first_[pair]) && contains(subset, across_second_[pair]);
    }
  }

  Set full_set_{};
  bool negative_zero_ = false;
  bool negative_ = false;
  double largest_magnitude_ = 0.0;
  sorted_pairs<Set> pairs_;
  std::vector<double> matrix_;  // side x side, both halves
  // The average-linkage hierarchy of the set, children before parents.
  std::vector<Set> left_;
  std::vector<Set> right_;
  std::vector<int32_t> left_node_;  // the node of each side, -1 for one element
  std::vector<int32_t> right_node_;
  // The pairs across each node, farthest first: node v's from
  // across_start_[v] to across_start_[v + 1].
  std::vector<size_t> across_start_;
  std::vector<Set> across_mask_;  // only where `masked`
  std::vector<int32_t> across_first_;
  std::vector<int32_t> across_second_;
  std::vector<double> across_distance_;
  // Clusters that stand apart (every distance within below every distance
  // out), and for each the value of each of its subsets ending in each of
  // its elements, which the representative bound takes as they are.
  static constexpr int apart_largest = 10;
  void find_apart_clusters();
  // The elements in an order where each node of the hierarchy is a run:
  // node v holds the places from node_start_[v] to node_end_[v], its left
  // side those before node_split_[v].
  void order_leaves();
  // The steps of the representative bound (path_bounds.cc).
  template <class Rows>
  void place_in_leaf_order(const Set& subset, Rows& rows) const;
  template <class Rows>
  void take_apart_values(size_t at, const Set& subset, Rows& rows) const;
  double with_margin(double sum, int terms_count) const;
  std::vector<int32_t> place_;  // each element's place in that order
  std::vector<int32_t> node_start_;
  std::vector<int32_t> node_split_;
  std::vector<int32_t> node_end_;
  std::vector<uint8_t> inside_apart_;  // a node below one of them (bytes: read on every bound)
  std::vector<int32_t> apart_;         // a node's cluster among them, or -1
  std::vector<Set> apart_sets_;
  std::vector<std::vector<double>> apart_values_;
};

using path_bounds = basic_path_bounds<element_set>;

extern template class basic_path_bounds<element_set>;
extern template class basic_path_bounds<wide_set<2>>;
extern template class basic_path_bounds<wide_set<4>>;
extern template class basic_path_bounds<wide_set<8>>;
extern template class basic_path_bounds<wide_set<16>>;
