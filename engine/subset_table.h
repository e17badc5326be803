// The memo's tables: the subsets of one size, cut into shards, each shard
// an array of entries in the order they were added and an open-addressing
// table on their masks, at most 3/4 full so that every probe meets an empty
// slot. Every allocation is charged to a budget before it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diversity_memo.h"
#include "engine_settings.h"

// Each level is cut into shards by the top bits of a subset's hash. One
// thread fills a shard, in the order of the level above, so the layout is
// the same whatever the number of threads.
constexpr int shard_bits = 8;
constexpr size_t shard_count = size_t{1} << shard_bits;

inline uint64_t hash_of(element_set mask) {
  uint64_t h = mask ^ (mask >> 33);
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

inline size_t shard_of(uint64_t hash) { return static_cast<size_t>(hash >> (64 - shard_bits)); }

struct shard {
  std::vector<element_set> masks;  // in the order they were added
  std::vector<double> values;      // from the time the level's values are filled
  std::vector<uint16_t> pair;      // scan start until expanded, then the closest pair
  std::vector<uint32_t> slots;     // open addressing on the mask; 0 is empty
  // While new entries wait for their values: for new entry done + k, the
  // entries of its two children in their shards one level down, at 2k, 2k + 1.
  std::vector<uint32_t> children;
  size_t done = 0;  // entries [0, done) hold their value
};

// Index of `mask` in the shard; SIZE_MAX when absent.
size_t find(const shard& s, element_set mask, uint64_t hash);

// The entry of `mask`, added unless it is there; a new entry scans for its
// closest pair from `start`. Throws std::length_error past 2^26 entries.
uint32_t find_or_add(memory_budget& budget, shard& s, element_set mask, uint64_t hash,
                     uint16_t start);

// Builds the table anew at its smallest for the entries it holds.
void rebuild_slots(memory_budget& budget, shard& s);

// Builds the table anew, at its smallest for `entries`, unless it holds
// that many already.
void reserve_slots(memory_budget& budget, shard& s, size_t entries);

// Slots of the smallest table that holds `entries` at most 3/4 full.
size_t slots_for(size_t entries);

// Hints for a probe soon to come: its first slot, and the entry it will
// compare when that slot is in the cache.
void prefetch_slot(const shard& s, uint64_t hash);
void prefetch_entry(const shard& s, uint64_t hash);

// Grows a vector's capacity to `capacity`, charging the budget first: for a
// moment both the old and the new block are held.
template <class T>
inline void reserve_charged(memory_budget& budget, std::vector<T>& v, size_t capacity) {
  if (capacity <= v.capacity()) return;
  budget.charge(capacity * sizeof(T));
  std::vector<T> bigger;
  try {
    bigger.reserve(capacity);
  } catch (...) {
    budget.release(capacity * sizeof(T));
    throw;
  }
  bigger.insert(bigger.end(), v.begin(), v.end());
  budget.release(v.capacity() * sizeof(T));
  v.swap(bigger);
  // A library may round the block up; the budget holds what was taken.
  if (v.capacity() > capacity) budget.charge((v.capacity() - capacity) * sizeof(T));
}

template <class T>
inline void release_charged(memory_budget& budget, std::vector<T>& v) {
  budget.release(v.capacity() * sizeof(T));
  std::vector<T>().swap(v);
}
