// The closest-pair recursion, evaluated once per distinct subset.
#include <algorithm>
#include <stdexcept>

#include "diversity_core.h"
#include "portable.h"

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

// Fibonacci hashing into a table of 2^bits slots.
uint32_t slot_of(element_set mask, int bits) {
  return static_cast<uint32_t>((static_cast<uint64_t>(mask) * 0x9E3779B97F4A7C15ull) >>
                               (64 - bits));
}

int popcount(element_set mask) { return popcount32(mask); }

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

void diversity_memo::grow_slots(level& lvl, size_t entries) {
  // Below a load of 0.7 linear probing stays short.
  int bits = std::max(lvl.slot_bits + 1, 6);
  while ((size_t{7} << bits) < 10 * entries) ++bits;
  lvl.slot_bits = bits;
  lvl.slots.assign(size_t{1} << lvl.slot_bits, 0);
  const auto wrap = static_cast<uint32_t>(lvl.slots.size() - 1);
  for (size_t e = 0; e < lvl.mask.size(); ++e) {
    uint32_t s = slot_of(lvl.mask[e], lvl.slot_bits);
    while (lvl.slots[s] != 0) s = (s + 1) & wrap;
    lvl.slots[s] = static_cast<uint32_t>(e + 1);
  }
}

void diversity_memo::prefetch(const level& lvl, element_set mask) {
  prefetch_for_read(&lvl.slots[slot_of(mask, lvl.slot_bits)]);
}

void diversity_memo::prefetch_entry(const level& lvl, element_set mask) {
  const uint32_t slot = lvl.slots[slot_of(mask, lvl.slot_bits)];
  if (slot != 0) prefetch_for_read(&lvl.mask[slot - 1]);
}

uint32_t diversity_memo::find_or_add(level& lvl, element_set mask, uint16_t start) {
  const auto wrap = static_cast<uint32_t>(lvl.slots.size() - 1);
  uint32_t s = slot_of(mask, lvl.slot_bits);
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
  if (10 * lvl.mask.size() > 7 * lvl.slots.size()) grow_slots(lvl, lvl.mask.size());
  return e;
}

void diversity_memo::reserve(level& lvl, size_t entries) {
  // Room for every child the level above may add, reserved at once: pages a
  // level never fills are never touched, and nothing is copied on growth.
  if (lvl.mask.capacity() >= entries) return;
  entries = std::max(entries, lvl.mask.size() + lvl.mask.size() / 2);
  lvl.mask.reserve(entries);
  lvl.pair.reserve(entries);
  lvl.without_first.reserve(entries);
  lvl.without_second.reserve(entries);
  lvl.value.reserve(entries);
}

size_t diversity_memo::closest_pair(element_set subset, size_t from) const {
  size_t p = from;
  while (p < pair_mask_.size() && (pair_mask_[p] & subset) != pair_mask_[p]) ++p;
  if (p == pair_mask_.size()) throw std::invalid_argument("pair list is not complete");
  return p;
}

double diversity_memo::value(element_set subset) {
  if ((subset & ~full_set_) != 0) evaluate(&subset, 1);  // refuses it
  const level& lvl = levels_[static_cast<size_t>(popcount(subset))];
  uint32_t e = find(lvl, subset);
  if (e == absent || e >= lvl.done) {
    evaluate(&subset, 1);
    e = find(lvl, subset);
  }
  return lvl.value[e];
}

uint32_t diversity_memo::find(const level& lvl, element_set mask) {
  if (lvl.slots.empty()) return absent;
  const auto wrap = static_cast<uint32_t>(lvl.slots.size() - 1);
  for (uint32_t s = slot_of(mask, lvl.slot_bits); lvl.slots[s] != 0; s = (s + 1) & wrap) {
    if (lvl.mask[lvl.slots[s] - 1] == mask) return lvl.slots[s] - 1;
  }
  return absent;
}

void diversity_memo::evaluate(const element_set* subsets, size_t count) {
  int size = 0;
  for (size_t r = 0; r < count; ++r) {
    const int m = popcount(subsets[r]);
    if (m < 2 || (subsets[r] & ~full_set_) != 0) {
      throw std::invalid_argument("diversity of a subset that is not a set of two or more");
    }
    level& lvl = levels_[static_cast<size_t>(m)];
    if (lvl.slots.empty()) grow_slots(lvl, 1);
    find_or_add(lvl, subsets[r], 0);
    size = std::max(size, m);
  }

  // Entries [done, size) of each level are new: find their closest pair and
  // register both children one level down, from the top level to level 2.
  std::vector<size_t> first_new(levels_.size());
  for (int m = size; m >= 2; --m) {
    level& lvl = levels_[static_cast<size_t>(m)];
    const size_t from = lvl.done;
    const size_t to = lvl.mask.size();
    first_new[static_cast<size_t>(m)] = from;
    for (size_t e = from; e < to; ++e) {
      lvl.pair[e] = static_cast<uint16_t>(closest_pair(lvl.mask[e], lvl.pair[e]));
    }
    if (m == 2) continue;
    level& below = levels_[static_cast<size_t>(m - 1)];
    reserve(below, below.mask.size() + 2 * (to - from));
    // Most levels end up about as large as the one above: size the table for
    // that at once instead of rehashing it on the way up.
    const size_t expected = below.mask.size() + (to - from);
    if (10 * expected > 7 * below.slots.size()) grow_slots(below, expected);
    // Each insertion probes a random slot and then a random entry: prefetch
    // the slots of entries a little ahead, and their entries a little less
    // far ahead, so the misses overlap instead of queueing.
    constexpr size_t slot_ahead = 16;
    constexpr size_t entry_ahead = 8;
    const auto child = [&](size_t e, bool second) {
      const size_t p = lvl.pair[e];
      return lvl.mask[e] & ~element_bit(second ? pair_second_[p] : pair_first_[p]);
    };
    for (size_t e = from; e < to; ++e) {
      if (e + slot_ahead < to) {
        prefetch(below, child(e + slot_ahead, false));
        prefetch(below, child(e + slot_ahead, true));
      }
      if (e + entry_ahead < to) {
        prefetch_entry(below, child(e + entry_ahead, false));
        prefetch_entry(below, child(e + entry_ahead, true));
      }
      const auto next = static_cast<uint16_t>(lvl.pair[e] + 1);
      lvl.without_first[e] = find_or_add(below, child(e, false), next);
      lvl.without_second[e] = find_or_add(below, child(e, true), next);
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
        lvl.value[e] =
            larger_of(below.value[lvl.without_first[e]], below.value[lvl.without_second[e]]) +
            pair_distance_[lvl.pair[e]];
      }
    }
    lvl.done = lvl.mask.size();
  }
}
