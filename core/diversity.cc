// The closest-pair recursion, evaluated once per distinct subset.
#include <stdexcept>

#include "diversity_core.h"

double larger_of(double a, double b) { return a > b ? a : b; }

element_set elements_of(const pair_list& list) {
  element_set set = 0;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (list.first[k] < 0 || list.first[k] > 31 || list.second[k] < 0 || list.second[k] > 31) {
      throw std::invalid_argument("element index beyond the 32 a subset mask holds");
    }
    set |= element_bit(list.first[k]) | element_bit(list.second[k]);
  }
  return set;
}

double diversity(const pair_list& list) {
  diversity_memo memo(list);
  return memo.value(memo.full_set());
}

namespace {

uint32_t slot_of(element_set mask, size_t capacity) {
  // Fibonacci hashing; capacity is a power of two.
  return static_cast<uint32_t>((static_cast<uint64_t>(mask) * 0x9E3779B97F4A7C15ull) >> 32) &
         static_cast<uint32_t>(capacity - 1);
}

int popcount(element_set mask) { return __builtin_popcount(mask); }

}  // namespace

diversity_memo::diversity_memo(const pair_list& list) : full_set_(elements_of(list)) {
  const auto count = static_cast<size_t>(list.count);
  if (count > 496) throw std::invalid_argument("more pairs than 32 elements have");
  pair_mask_.resize(count);
  pair_distance_.assign(list.distance.begin(), list.distance.begin() + list.count);
  pair_first_.assign(list.first.begin(), list.first.begin() + list.count);
  pair_second_.assign(list.second.begin(), list.second.begin() + list.count);
  for (size_t k = 0; k < count; ++k) {
    pair_mask_[k] = element_bit(list.first[k]) | element_bit(list.second[k]);
  }
  levels_.resize(static_cast<size_t>(popcount(full_set_)) + 1);
}

size_t diversity_memo::subset_count() const {
  size_t total = 0;
  for (const level& lvl : levels_) total += lvl.done;
  return total;
}

void diversity_memo::grow_slots(level& lvl) {
  const size_t capacity = lvl.slots.empty() ? 64 : lvl.slots.size() * 2;
  lvl.slots.assign(capacity, 0);
  for (size_t e = 0; e < lvl.mask.size(); ++e) {
    uint32_t s = slot_of(lvl.mask[e], capacity);
    while (lvl.slots[s] != 0) s = (s + 1) & static_cast<uint32_t>(capacity - 1);
    lvl.slots[s] = static_cast<uint32_t>(e + 1);
  }
}

uint32_t diversity_memo::find_or_add(level& lvl, element_set mask, uint16_t start) {
  if (lvl.slots.empty()) grow_slots(lvl);
  const auto wrap = static_cast<uint32_t>(lvl.slots.size() - 1);
  uint32_t s = slot_of(mask, lvl.slots.size());
  while (lvl.slots[s] != 0) {
    const uint32_t e = lvl.slots[s] - 1;
    if (lvl.mask[e] == mask) return e;
    s = (s + 1) & wrap;
  }
  const auto e = static_cast<uint32_t>(lvl.mask.size());
  lvl.mask.push_back(mask);
  lvl.pair.push_back(start);
  lvl.without_first.push_back(0);
  lvl.without_second.push_back(0);
  lvl.value.push_back(0.0);
  lvl.slots[s] = e + 1;
  if (2 * lvl.mask.size() > lvl.slots.size()) grow_slots(lvl);
  return e;
}

double diversity_memo::value(element_set subset) {
  const int size = popcount(subset);
  if (size < 2 || (subset & ~full_set_) != 0) {
    throw std::invalid_argument("diversity of a subset that is not a set of two or more");
  }
  const uint32_t root = find_or_add(levels_[static_cast<size_t>(size)], subset, 0);
  level& top = levels_[static_cast<size_t>(size)];
  if (root < top.done) return top.value[root];

  // Entries [done, size) of each level are new: find their closest pair and
  // register both children one level down, from the top level to level 2.
  std::vector<size_t> first_new(levels_.size());
  for (int m = size; m >= 2; --m) {
    level& lvl = levels_[static_cast<size_t>(m)];
    first_new[static_cast<size_t>(m)] = lvl.done;
    for (size_t e = lvl.done; e < lvl.mask.size(); ++e) {
      const element_set mask = lvl.mask[e];
      size_t p = lvl.pair[e];
      while (p < pair_mask_.size() && (pair_mask_[p] & mask) != pair_mask_[p]) ++p;
      if (p == pair_mask_.size()) throw std::invalid_argument("pair list is not complete");
      lvl.pair[e] = static_cast<uint16_t>(p);
      if (m == 2) continue;
      level& below = levels_[static_cast<size_t>(m - 1)];
      const auto next = static_cast<uint16_t>(p + 1);
      const uint32_t a = find_or_add(below, mask & ~element_bit(pair_first_[p]), next);
      const uint32_t b = find_or_add(below, mask & ~element_bit(pair_second_[p]), next);
      lvl.without_first[e] = a;
      lvl.without_second[e] = b;
    }
  }
  // Bottom up, as the recursion adds: the larger of the two values below,
  // then this level's closest distance.
  for (int m = 2; m <= size; ++m) {
    level& lvl = levels_[static_cast<size_t>(m)];
    if (m == 2) {
      for (size_t e = first_new[2]; e < lvl.mask.size(); ++e) {
        lvl.value[e] = pair_distance_[lvl.pair[e]];
      }
    } else {
      const level& below = levels_[static_cast<size_t>(m - 1)];
      for (size_t e = first_new[static_cast<size_t>(m)]; e < lvl.mask.size(); ++e) {
        lvl.value[e] = larger_of(below.value[lvl.without_first[e]],
                                 below.value[lvl.without_second[e]]) +
                       pair_distance_[lvl.pair[e]];
      }
    }
    lvl.done = lvl.mask.size();
  }
  return top.value[root];
}
