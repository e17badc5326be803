#include "subset_table.h"

#include <stdexcept>

// The largest table: a subset's slot must fit a child reference's 31 bits.
constexpr size_t max_slots = size_t{1} << 31;

subset_table::subset_table(memory_budget& budget, size_t subsets, element_set key_bits,
                           block_pool* pool)
    : key_bits_(key_bits) {
  // 4/5 full when the plan holds; never fewer than two buckets, so that a
  // table of one subset still keeps an empty word.
  size_t buckets = (subsets * 5 / 4 + bucket_words - 1) / bucket_words;
  if (buckets < 2) buckets = 2;
  while (buckets * bucket_words * 9 / 10 < subsets) ++buckets;
  if (buckets > max_slots / bucket_words) {
    throw std::length_error("more subsets of one size than a table holds");
  }
  words_ = charged_array<element_set>(budget, buckets * bucket_words, pool);
  buckets_ = buckets;
}

size_t subset_table::find(element_set mask, uint64_t hash) const {
  if (words_.empty()) return absent;
  size_t b = bucket_of(hash);
  for (size_t visited = 0; visited < buckets_; ++visited) {
    unsigned equal = 0;
    unsigned empty = 0;
    probe_bucket(&words_[b * bucket_words], mask, key_bits_, equal, empty);
    // Words fill in order within a bucket: a match lies before the first
    // empty word, and an empty word ends the probe.
    if (equal != 0) return b * bucket_words + static_cast<size_t>(lowest_bit(equal) >> 1);
    if (empty != 0) return absent;
    b = b + 1 == buckets_ ? 0 : b + 1;
  }
  return absent;
}

std::pair<size_t, bool> subset_table::insert_shared(element_set mask, uint64_t hash, uint64_t tag) {
  size_t b = bucket_of(hash);
  element_set* words = words_.data();
  for (size_t visited = 0; visited < buckets_; ++visited) {
    for (size_t k = b * bucket_words; k < (b + 1) * bucket_words; ++k) {
      uint64_t seen = load_shared(&words[k]);
      // An empty word is taken by one thread alone; a thread that loses it
      // sees what the winner wrote, which may be the same mask.
      if (seen == 0) {
        if (swap_shared(&words[k], seen, mask | tag)) return {k, true};
      }
      if ((seen & key_bits_) == mask) return {k, false};
    }
    b = b + 1 == buckets_ ? 0 : b + 1;
  }
  return {absent, false};
}
