#include "subset_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

bool has_empty_slot(const shard& s) {
  return std::find(s.slots.begin(), s.slots.end(), 0u) != s.slots.end();
}

// A probe stops only at the mask or at an empty slot: a table that filled
// before it grew would make the lookup of an absent subset loop forever.
// Every size of the shard keeps an empty slot, and finds what it holds and
// nothing else.
TEST(subset_table, grows_before_it_fills) {
  memory_budget budget(uint64_t{1} << 30);
  shard s;
  std::mt19937_64 random(15);
  std::vector<element_set> added;
  for (size_t n = 0; n < 5000; ++n) {
    const element_set mask = random() | 1;  // odd: never one of the absent below
    const uint64_t hash = hash_of(mask);
    ASSERT_EQ(find_or_add(budget, s, mask, hash, 7), n);
    added.push_back(mask);
    ASSERT_TRUE(has_empty_slot(s)) << n + 1 << " entries in " << s.slots.size() << " slots";
    ASSERT_LE(4 * s.masks.size(), 3 * s.slots.size());
  }
  for (size_t e = 0; e < added.size(); e += 97) {
    EXPECT_EQ(find(s, added[e], hash_of(added[e])), e);
    EXPECT_EQ(find_or_add(budget, s, added[e], hash_of(added[e]), 0), e);  // not added again
  }
  EXPECT_EQ(s.masks.size(), added.size());
  EXPECT_EQ(s.pair[0], 7);
  for (element_set absent = 0; absent < 2000; absent += 2) {
    EXPECT_EQ(find(s, absent, hash_of(absent)), SIZE_MAX);
  }
}

// Built anew at its smallest, the table still keeps an empty slot and every
// entry where a lookup finds it.
TEST(subset_table, rebuilt_at_its_smallest) {
  EXPECT_EQ(slots_for(0), 16u);
  EXPECT_EQ(slots_for(12), 16u);
  EXPECT_EQ(slots_for(13), 32u);
  EXPECT_EQ(slots_for(3072), 4096u);
  EXPECT_EQ(slots_for(3073), 8192u);
  memory_budget budget(uint64_t{1} << 30);
  shard s;
  for (element_set mask = 1; mask <= 3073; ++mask) find_or_add(budget, s, mask, hash_of(mask), 0);
  const uint64_t before = budget.used();
  rebuild_slots(budget, s);
  EXPECT_EQ(s.slots.size(), 8192u);
  EXPECT_EQ(budget.used(), before);  // the same size: the same bytes
  EXPECT_TRUE(has_empty_slot(s));
  for (element_set mask = 1; mask <= 3073; ++mask) {
    ASSERT_EQ(find(s, mask, hash_of(mask)), mask - 1);
  }
  EXPECT_EQ(find(s, 4000, hash_of(4000)), SIZE_MAX);
}

// Every byte the table holds is charged, and nothing is added past the
// budget: the entry that does not fit leaves the shard as it was.
TEST(subset_table, charges_what_it_holds) {
  memory_budget budget(4096);
  shard s;
  element_set mask = 1;
  try {
    for (;; ++mask) find_or_add(budget, s, mask, hash_of(mask), 0);
  } catch (const memory_limit_exceeded&) {
  }
  const uint64_t held = s.masks.capacity() * sizeof(element_set) +
                        s.pair.capacity() * sizeof(uint16_t) +
                        s.slots.capacity() * sizeof(uint32_t);
  EXPECT_EQ(budget.used(), held);
  EXPECT_LE(budget.used(), 4096u);
  for (element_set m = 1; m < mask; ++m) ASSERT_EQ(find(s, m, hash_of(m)), m - 1);
  EXPECT_EQ(find(s, mask, hash_of(mask)), SIZE_MAX);
}

}  // namespace
