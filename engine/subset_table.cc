#include "subset_table.h"

#include <algorithm>
#include <stdexcept>

#include "portable.h"

namespace {

size_t slot_of(uint64_t hash, size_t slot_count) {
  return static_cast<size_t>(hash) & (slot_count - 1);
}

// A slot holds entry + 1 in its low bits and six more bits of the hash above
// them, so that a probe past another subset rarely has to read its entry.
constexpr int entry_bits = 26;
constexpr size_t max_shard_entries = size_t{1} << entry_bits;
constexpr uint32_t tag_mask = ~((uint32_t{1} << entry_bits) - 1);

// Bits 32 to 37: neither the shard (the top bits) nor the slot (the low ones).
uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 6) & tag_mask; }

uint32_t slot_value(uint64_t hash, size_t entry) {
  return tag_of(hash) | static_cast<uint32_t>(entry + 1);
}

size_t entry_of(uint32_t slot) { return (slot & ~tag_mask) - 1; }

// Builds the table anew with `count` slots, a power of two.
void build_slots(memory_budget& budget, shard& s, size_t count) {
  budget.charge(count * sizeof(uint32_t));
  std::vector<uint32_t> slots;
  try {
    slots.assign(count, 0);
  } catch (...) {
    budget.release(count * sizeof(uint32_t));
    throw;
  }
  for (size_t e = 0; e < s.masks.size(); ++e) {
    const uint64_t hash = hash_of(s.masks[e]);
    size_t k = slot_of(hash, count);
    while (slots[k] != 0) k = (k + 1) & (count - 1);
    slots[k] = slot_value(hash, e);
  }
  release_charged(budget, s.slots);
  s.slots.swap(slots);
}

// Doubles the table (16 slots at first), which stays at most 3/4 full.
void grow_slots(memory_budget& budget, shard& s) {
  build_slots(budget, s, std::max<size_t>(16, s.slots.size() * 2));
}

}  // namespace

size_t slots_for(size_t entries) {
  size_t count = 16;
  while (4 * entries > 3 * count) count *= 2;
  return count;
}

void reserve_slots(memory_budget& budget, shard& s, size_t entries) {
  if (4 * entries > 3 * s.slots.size()) build_slots(budget, s, slots_for(entries));
}

void rebuild_slots(memory_budget& budget, shard& s) {
  build_slots(budget, s, slots_for(s.masks.size()));
}

size_t find(const shard& s, element_set mask, uint64_t hash) {
  if (s.slots.empty()) return SIZE_MAX;
  const size_t wrap = s.slots.size() - 1;
  const uint32_t tag = tag_of(hash);
  for (size_t k = slot_of(hash, s.slots.size()); s.slots[k] != 0; k = (k + 1) & wrap) {
    if ((s.slots[k] & tag_mask) != tag) continue;
    const size_t e = entry_of(s.slots[k]);
    if (s.masks[e] == mask) return e;
  }
  return SIZE_MAX;
}

uint32_t find_or_add(memory_budget& budget, shard& s, element_set mask, uint64_t hash,
                     uint16_t start) {
  if (4 * (s.masks.size() + 1) > 3 * s.slots.size()) grow_slots(budget, s);
  const size_t wrap = s.slots.size() - 1;
  size_t k = slot_of(hash, s.slots.size());
  const uint32_t tag = tag_of(hash);
  while (s.slots[k] != 0) {
    if ((s.slots[k] & tag_mask) == tag && s.masks[entry_of(s.slots[k])] == mask) {
      return static_cast<uint32_t>(entry_of(s.slots[k]));
    }
    k = (k + 1) & wrap;
  }
  if (s.masks.size() + 1 >= max_shard_entries) {
    throw std::length_error("more subsets of one size than a table holds");
  }
  if (s.masks.size() == s.masks.capacity()) {
    // A quarter more at a time: the slack stays small beside the entries.
    const size_t capacity = s.masks.capacity() + s.masks.capacity() / 4 + 16;
    reserve_charged(budget, s.masks, capacity);
    reserve_charged(budget, s.pair, capacity);
  }
  s.slots[k] = slot_value(hash, s.masks.size());
  s.masks.push_back(mask);
  s.pair.push_back(start);
  return static_cast<uint32_t>(s.masks.size() - 1);
}

void prefetch_slot(const shard& s, uint64_t hash) {
  if (!s.slots.empty()) prefetch_for_read(&s.slots[slot_of(hash, s.slots.size())]);
}

void prefetch_entry(const shard& s, uint64_t hash) {
  if (s.slots.empty()) return;
  const size_t wrap = s.slots.size() - 1;
  const uint32_t tag = tag_of(hash);
  for (size_t k = slot_of(hash, s.slots.size()); s.slots[k] != 0; k = (k + 1) & wrap) {
    if ((s.slots[k] & tag_mask) == tag) {
      prefetch_for_read(&s.masks[entry_of(s.slots[k])]);
      return;
    }
  }
}
