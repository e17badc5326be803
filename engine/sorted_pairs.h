// A set's pairs in the pair list's order (by distance), and the scan for
// the closest pair of a subset: the first pair whose two elements are both
// in it. A filtered copy of the list keeps its order, so that pair is the
// subset's own entry 0, and a child's closest pair lies after its parent's,
// since every earlier pair already misses an element of the parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bit_set.h"
#include "pair_list.h"

// Out of line: the scan is inlined where it is hot.
[[noreturn]] void throw_incomplete_pairs();

template <class Set>
class sorted_pairs {
 public:
  sorted_pairs() = default;
  // `zero_sign_dropped`: a distance of -0.0 is held as the 0 it equals.
  explicit sorted_pairs(const pair_list& list, bool zero_sign_dropped = false);

  // What the arrays of `count` pairs take.
  static uint64_t bytes_for(size_t count) {
    return count * ((masked ? sizeof(Set) : 0) + sizeof(double) + 2 * sizeof(int32_t)) +
           (masked ? scan_stops * sizeof(Set) : 0);
  }

  size_t count() const { return distance_.size(); }
  int32_t first(size_t pair) const { return first_[pair]; }
  int32_t second(size_t pair) const { return second_[pair]; }
  double distance(size_t pair) const { return distance_[pair]; }
  const double* distances() const { return distance_.data(); }
  // The bytes its arrays hold.
  uint64_t memory_bytes() const {
    return mask_.capacity() * sizeof(Set) + distance_.capacity() * sizeof(double) +
           (first_.capacity() + second_.capacity()) * sizeof(int32_t);
  }

  // The first pair at or after `from` with both elements in `subset`.
  // REQUIRES: no pair before `from` has both, and `subset` has two elements
  // of the set; throws std::invalid_argument when no pair has them.
  size_t closest_pair(const Set& subset, size_t from = 0) const;

 private:
  // Pairs hold their masks where a mask is a word; wide sets test the two
  // elements instead, which takes far less memory at a thousand elements.
  static constexpr bool masked = set_width<Set>::words == 1;
  // Empty masks after the pairs' own, where every scan stops.
  static constexpr size_t scan_stops = 2;

  std::vector<Set> mask_;  // only where `masked`
  std::vector<double> distance_;
  std::vector<int32_t> first_;
  std::vector<int32_t> second_;
};

template <class Set>
sorted_pairs<Set>::sorted_pairs(const pair_list& list, bool zero_sign_dropped)
    : distance_(list.distance.begin(), list.distance.begin() + list.count),
      first_(list.first.begin(), list.first.begin() + list.count),
      second_(list.second.begin(), list.second.begin() + list.count) {
  if (zero_sign_dropped) {
    for (double& d : distance_) {
      if (d == 0.0) d = 0.0;
    }
  }
  if constexpr (masked) {
    mask_.assign(count() + scan_stops, Set{});
    for (size_t k = 0; k < count(); ++k)
      mask_[k] = single<Set>(first_[k]) | single<Set>(second_[k]);
  }
}

template <class Set>
inline size_t sorted_pairs<Set>::closest_pair(const Set& subset, size_t from) const {
  size_t p = from;
  if constexpr (masked) {
    // Two pairs a step, each one test of the elements missing; the empty
    // masks past the end stop the scan.
    const Set missing = ~subset;
    const Set* masks = mask_.data();
    while (((masks[p] & missing) != 0) & ((masks[p + 1] & missing) != 0)) p += 2;
    if ((masks[p] & missing) != 0) ++p;
  } else {
    const size_t end = count();
    while (p < end && !(contains(subset, first_[p]) && contains(subset, second_[p]))) ++p;
  }
  if (p >= count()) throw_incomplete_pairs();
  return p;
}
