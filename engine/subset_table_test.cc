#include "subset_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace {

// A probe stops only at the mask or at an empty word: a full table must
// neither loop on an absent subset nor take one more. Filled to the last
// slot, it finds what it holds and nothing else, and refuses the next.
TEST(subset_table, holds_to_its_last_slot_and_then_refuses) {
  memory_budget budget(uint64_t{1} << 30);
  subset_table table(budget, 100);
  ASSERT_EQ(table.slot_count(), 128u);  // 125 slots asked, whole buckets of 8
  EXPECT_EQ(table.capacity(), 115u);
  std::mt19937_64 random(15);
  std::vector<element_set> added;
  for (size_t n = 0; n < table.slot_count(); ++n) {
    const element_set mask = random() | 1;  // odd: never one of the absent below
    const std::pair<size_t, bool> slot = table.insert(mask, hash_of(mask));
    ASSERT_TRUE(slot.second) << n;
    ASSERT_EQ(table.word(slot.first), mask);
    added.push_back(mask);
  }
  for (const element_set mask : added) {
    const size_t slot = table.find(mask, hash_of(mask));
    ASSERT_NE(slot, subset_table::absent);
    EXPECT_EQ(table.word(slot), mask);
    EXPECT_EQ(table.insert(mask, hash_of(mask)), std::make_pair(slot, false));  // not added again
  }
  for (element_set absent = 2; absent < 2000; absent += 2) {
    EXPECT_EQ(table.find(absent, hash_of(absent)), subset_table::absent);
  }
  EXPECT_EQ(table.insert(2, hash_of(2)).first, subset_table::absent);
}

// A bucket that overflows goes on to the next one, the last one to the
// first: masks of one bucket all found, even past the end of the table.
TEST(subset_table, overflows_into_the_next_bucket_and_wraps) {
  memory_budget budget(uint64_t{1} << 30);
  subset_table table(budget, 40);
  const size_t buckets = table.slot_count() / bucket_words;
  std::vector<element_set> last_bucket;
  for (element_set mask = 3; last_bucket.size() < 12; ++mask) {
    // Masks whose hash points at the last bucket.
    if (multiply_high64(hash_of(mask), buckets) == buckets - 1) last_bucket.push_back(mask);
  }
  for (const element_set mask : last_bucket) ASSERT_TRUE(table.insert(mask, hash_of(mask)).second);
  for (size_t k = 0; k < last_bucket.size(); ++k) {
    const size_t slot = table.find(last_bucket[k], hash_of(last_bucket[k]));
    EXPECT_EQ(slot, k < bucket_words ? table.slot_count() - bucket_words + k : k - bucket_words);
  }
}

// Threads adding the same masks at once: each mask takes one slot, and
// exactly one thread is told it added it.
TEST(subset_table, shared_insertions_add_each_mask_once) {
  memory_budget budget(uint64_t{1} << 30);
  constexpr size_t masks = 20000;
  subset_table table(budget, masks);
  std::atomic<size_t> added{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&table, &added, t] {
      size_t mine = 0;
      for (size_t k = 0; k < masks; ++k) {
        const element_set mask = 3 + ((k * 7919 + static_cast<size_t>(t) * 101) % masks);
        if (table.insert_shared(mask, hash_of(mask)).second) ++mine;
      }
      added += mine;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(added.load(), masks);
  size_t occupied = 0;
  for (size_t s = 0; s < table.slot_count(); ++s) occupied += table.word(s) != 0 ? 1 : 0;
  EXPECT_EQ(occupied, masks);
  for (element_set mask = 3; mask < 3 + masks; ++mask) {
    ASSERT_NE(table.find(mask, hash_of(mask)), subset_table::absent) << mask;
  }
}

// A word matches only when all of its key bits do, whatever its tag above
// them; it is empty only when all 64 bits are 0. Word k is bit 2k.
TEST(subset_table, probe_compares_whole_words) {
  constexpr uint64_t key_bits = (uint64_t{1} << 40) - 1;
  constexpr uint64_t key = 0x12'3456'789Aull;
  constexpr uint64_t tag = uint64_t{0x7FF} << 40;
  struct probe_case {
    const char* name;
    uint64_t words[8];
    unsigned equal;
    unsigned empty;
  };
  const probe_case cases[] = {
      {"the key, then empty words",
       {5, 6, 7, key, 9, 0, 0, 0},
       1u << 6,
       (1u << 10) | (1u << 12) | (1u << 14)},
      {"the key under a tag", {tag | key, 1, 2, 3, 4, 5, 6, 0}, 1u << 0, 1u << 14},
      {"its low half alone",
       {key & 0xFFFF'FFFFull, (key & 0xFFFF'FFFFull) | (uint64_t{1} << 36), 1, 1, 1, 1, 1, 1},
       0,
       0},
      {"its high half alone", {key & ~uint64_t{0xFFFF'FFFF}, 1, 1, 1, 1, 1, 1, key}, 1u << 14, 0},
      {"a zero low half is not empty",
       {uint64_t{1} << 32, uint64_t{1} << 63, 1, 0, 1, 1, 1, 1},
       0,
       1u << 6},
  };
  for (const probe_case& c : cases) {
    alignas(64) uint64_t bucket[8];
    std::copy(std::begin(c.words), std::end(c.words), bucket);
    unsigned equal = 0;
    unsigned empty = 0;
    probe_bucket(bucket, key, key_bits, equal, empty);
    EXPECT_EQ(equal, c.equal) << c.name;
    EXPECT_EQ(empty, c.empty) << c.name;
  }
}

// Masks made of clusters (five clusters in bytes of their own, each holding
// any of four elements in the middle of its byte) spread over the buckets as
// random ones do: at a load of 4/5, about a fifteenth of the masks lie past
// a full bucket. A product of the mask with one odd constant puts 3/20
// there, and a set of clusters then ran eight times as long.
TEST(subset_table, clustered_masks_spread_over_the_buckets) {
  std::vector<element_set> masks;
  for (uint32_t code = 0; code < (1u << 20); ++code) {
    element_set mask = element_bit(47);
    for (int c = 0; c < 5; ++c) mask |= element_set{(code >> (4 * c)) & 15} << (8 * c + 2);
    masks.push_back(mask);
  }
  const size_t buckets = masks.size() * 5 / 4 / bucket_words;
  std::vector<uint32_t> load(buckets, 0);
  for (const element_set mask : masks) ++load[multiply_high64(hash_of(mask), buckets)];
  size_t beyond = 0;
  for (const uint32_t n : load) beyond += n > bucket_words ? n - bucket_words : 0;
  EXPECT_LT(static_cast<double>(beyond) / static_cast<double>(masks.size()), 0.1);
}

// Every byte a table holds is charged, whole cache lines for a small one and
// whole pages for a large one, and given back with it; a table past the
// budget is not made.
TEST(subset_table, charges_what_it_holds) {
  memory_budget budget(uint64_t{64} << 20);
  {
    const subset_table small(budget, 1);
    EXPECT_EQ(small.slot_count(), 16u);  // never fewer than two buckets
    EXPECT_EQ(budget.used(), 128u);
    const subset_table large(budget, 1000000);
    EXPECT_EQ(large.slot_count(), 1250000u);
    EXPECT_EQ(large.charged(), 10002432u);  // 10,000,000 bytes in whole pages
    EXPECT_EQ(budget.used(), 128u + 10002432u);
    EXPECT_THROW(subset_table(budget, 10000000), memory_limit_exceeded);
    EXPECT_EQ(budget.used(), 128u + 10002432u);
  }
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
