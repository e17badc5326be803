// Subsets of a set of elements as fixed-width bit sets: a plain 64-bit word
// (element_set) for up to 64 elements, wide_set<W> of W words beyond. The
// functions below take either, so that the bounds and the pruned search are
// written once; on a single word they are the word's own operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "portable.h"

using element_set = uint64_t;

// The widths the engine is built for: 1, 2, 4, 8 and 16 words, up to 1,024
// elements.
constexpr int32_t widest_set_elements = 1024;

template <int W>
struct wide_set {
  static_assert(W >= 2, "one word is element_set");
  // Empty; no conversion from a word, so that a call never takes a mask for
  // a wide set.
  wide_set() : word{} {}
  uint64_t word[W];

  wide_set& operator&=(const wide_set& other) {
    for (int k = 0; k < W; ++k) word[k] &= other.word[k];
    return *this;
  }
  wide_set& operator|=(const wide_set& other) {
    for (int k = 0; k < W; ++k) word[k] |= other.word[k];
    return *this;
  }
  friend wide_set operator&(wide_set a, const wide_set& b) { return a &= b; }
  friend wide_set operator|(wide_set a, const wide_set& b) { return a |= b; }
  friend wide_set operator~(wide_set a) {
    for (int k = 0; k < W; ++k) a.word[k] = ~a.word[k];
    return a;
  }
  friend bool operator==(const wide_set& a, const wide_set& b) {
    uint64_t differ = 0;
    for (int k = 0; k < W; ++k) differ |= a.word[k] ^ b.word[k];
    return differ == 0;
  }
  friend bool operator!=(const wide_set& a, const wide_set& b) { return !(a == b); }
};

// How many elements a set type holds.
template <class Set>
struct set_width {
  static constexpr int32_t words = 1;
};
template <int W>
struct set_width<wide_set<W>> {
  static constexpr int32_t words = W;
};
template <class Set>
constexpr int32_t set_capacity = 64 * set_width<Set>::words;

inline int set_size(element_set set) { return popcount64(set); }
inline bool is_empty(element_set set) { return set == 0; }
inline bool contains(element_set set, int32_t element) { return (set >> element & 1) != 0; }
inline void insert(element_set& set, int32_t element) { set |= element_set{1} << element; }
inline void erase(element_set& set, int32_t element) { set &= ~(element_set{1} << element); }
inline element_set without(element_set set, int32_t element) {
  return set & ~(element_set{1} << element);
}
// Whether all of `part` lies in `set`.
inline bool includes(element_set set, element_set part) { return (set & part) == part; }
// Whether the set holds at most one element.
inline bool at_most_one(element_set set) { return (set & (set - 1)) == 0; }
inline int32_t lowest_element(element_set set) { return lowest_bit(set); }
inline uint64_t set_hash(element_set set) {
  uint64_t z = set + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// The kth word, for code that walks a set a word at a time.
inline uint64_t set_word(element_set set, int32_t) { return set; }

template <int W>
int set_size(const wide_set<W>& set) {
  int count = 0;
  for (int k = 0; k < W; ++k) count += popcount64(set.word[k]);
  return count;
}
template <int W>
bool is_empty(const wide_set<W>& set) {
  uint64_t any = 0;
  for (int k = 0; k < W; ++k) any |= set.word[k];
  return any == 0;
}
template <int W>
bool contains(const wide_set<W>& set, int32_t element) {
  return (set.word[element >> 6] >> (element & 63) & 1) != 0;
}
template <int W>
void insert(wide_set<W>& set, int32_t element) {
  set.word[element >> 6] |= uint64_t{1} << (element & 63);
}
template <int W>
void erase(wide_set<W>& set, int32_t element) {
  set.word[element >> 6] &= ~(uint64_t{1} << (element & 63));
}
template <int W>
wide_set<W> without(wide_set<W> set, int32_t element) {
  erase(set, element);
  return set;
}
template <int W>
bool includes(const wide_set<W>& set, const wide_set<W>& part) {
  uint64_t outside = 0;
  for (int k = 0; k < W; ++k) outside |= part.word[k] & ~set.word[k];
  return outside == 0;
}
template <int W>
bool at_most_one(const wide_set<W>& set) {
  int seen = 0;
  for (int k = 0; k < W; ++k) {
    const uint64_t w = set.word[k];
    if (w == 0) continue;
    if ((w & (w - 1)) != 0 || ++seen > 1) return false;
  }
  return true;
}
// REQUIRES: the set is not empty.
template <int W>
int32_t lowest_element(const wide_set<W>& set) {
  int k = 0;
  while (set.word[k] == 0) ++k;
  return 64 * k + lowest_bit(set.word[k]);
}
template <int W>
uint64_t set_hash(const wide_set<W>& set) {
  uint64_t h = 0;
  for (int k = 0; k < W; ++k) h = set_hash(set.word[k] ^ h) + static_cast<uint64_t>(k);
  return h;
}
template <int W>
uint64_t set_word(const wide_set<W>& set, int32_t k) {
  return set.word[k];
}

// The set of one element.
template <class Set>
Set single(int32_t element) {
  Set set{};
  insert(set, element);
  return set;
}

// Calls visit(e) for each element, lowest first.
template <class Visit>
void for_each_element(element_set set, const Visit& visit) {
  while (set != 0) {
    visit(static_cast<int32_t>(lowest_bit(set)));
    set &= set - 1;
  }
}
template <int W, class Visit>
void for_each_element(const wide_set<W>& set, const Visit& visit) {
  for (int k = 0; k < W; ++k) {
    for (uint64_t w = set.word[k]; w != 0; w &= w - 1) {
      visit(static_cast<int32_t>(64 * k + lowest_bit(w)));
    }
  }
}

// The set of the first n elements.
template <class Set>
Set first_elements(int32_t n) {
  Set set{};
  for (int32_t e = 0; e < n; ++e) insert(set, e);
  return set;
}

// A hasher for unordered containers keyed by sets.
struct set_hasher {
  template <class Set>
  size_t operator()(const Set& set) const {
    return static_cast<size_t>(set_hash(set));
  }
};
