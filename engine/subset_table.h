// The memo's tables: the subsets of one size, each held in a slot of an
// open-addressing table on the masks themselves, so that a subset's slot is
// its index and a probe reads one cache line. Bits of a word above the set's
// elements may carry a tag of the subset's own, which no comparison sees.
// Slots come in buckets of one cache line (8 masks); a probe starts at the
// bucket of the mask's hash, goes on to the next one while a bucket is full,
// and stops at the mask or at the first empty word (0, which no subset of two
// elements is). Every block is charged to a budget before it is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "portable.h"

// Every bit of the mask mixed into every bit of the hash: a hash additive
// over the elements (a product with one constant, or a sum of a word for
// each) would let parents walked in bucket order reach their children in
// rising runs, but crowds the masks of sets made of clusters into a few
// buckets.
inline uint64_t hash_of(element_set mask) {
  uint64_t h = mask ^ (mask >> 33);
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// Large blocks given back during one calculation, kept and still charged
// for the next arrays of about their size: fresh pages cost the system
// zeroing them and mapping them in, the more so with threads.
class block_pool {
 public:
  explicit block_pool(memory_budget& budget) : budget_(budget) {}
  ~block_pool() { drop(); }
  block_pool(const block_pool&) = delete;
  block_pool& operator=(const block_pool&) = delete;

  // A kept block of `bytes` to twice as much, its size in `size`; or
  // nullptr.
  void* take(size_t bytes, size_t& size) {
    size_t best = kept_count_;
    for (size_t k = 0; k < kept_count_; ++k) {
      if (kept_[k].size >= bytes && kept_[k].size <= 2 * bytes &&
          (best == kept_count_ || kept_[k].size < kept_[best].size)) {
        best = k;
      }
    }
    if (best == kept_count_) return nullptr;
    void* block = kept_[best].block;
    size = kept_[best].size;
    kept_[best] = kept_[--kept_count_];
    return block;
  }
  // Keeps a block of `size` bytes (charged), or frees the smallest kept.
  void give(void* block, size_t size) {
    if (kept_count_ == max_kept) {
      size_t smallest = 0;
      for (size_t k = 1; k < kept_count_; ++k) {
        if (kept_[k].size < kept_[smallest].size) smallest = k;
      }
      if (kept_[smallest].size >= size) {
        free_kept({block, size});
        return;
      }
      free_kept(kept_[smallest]);
      kept_[smallest] = kept_[--kept_count_];
    }
    kept_[kept_count_++] = {block, size};
  }
  // Frees every kept block.
  void drop() {
    while (kept_count_ > 0) free_kept(kept_[--kept_count_]);
  }

 private:
  struct kept {
    void* block;
    size_t size;
  };
  static constexpr size_t max_kept = 3;
  void free_kept(const kept& k) {
    free_block(k.block, k.size);
    budget_.release(k.size);
  }

  memory_budget& budget_;
  kept kept_[max_kept] = {};
  size_t kept_count_ = 0;
};

// An array of `count` values charged to a budget for as long as it lives;
// the charge is what the block takes (whole pages or cache lines). Zeroed
// unless asked otherwise; read at random unless told it is read in order.
// A large one may come from a pool and go back to it.
template <class T>
class charged_array {
 public:
  charged_array() = default;
  charged_array(memory_budget& budget, size_t count, block_pool* pool = nullptr, bool zeroed = true,
                bool read_at_random = true)
      : budget_(&budget), count_(count), bytes_(block_bytes(count * sizeof(T))) {
    if (pool != nullptr && bytes_ >= page_block_threshold) {
      size_t size = 0;
      data_ = static_cast<T*>(pool->take(bytes_, size));
      if (data_ != nullptr) {
        bytes_ = size;
        pool_ = pool;
        if (zeroed) zero_block(data_, count * sizeof(T));
        return;
      }
      pool_ = pool;
    }
    try {
      budget.charge(bytes_);
    } catch (const memory_limit_exceeded&) {
      // What the pool keeps gives way to what is needed now.
      if (pool_ == nullptr) throw;
      pool_->drop();
      budget.charge(bytes_);
    }
    data_ = static_cast<T*>(allocate_block(count * sizeof(T), read_at_random));
    if (data_ == nullptr) {
      budget.release(bytes_);
      throw std::bad_alloc();
    }
  }
  ~charged_array() { reset(); }
  charged_array(charged_array&& other) noexcept { *this = std::move(other); }
  charged_array& operator=(charged_array&& other) noexcept {
    if (this != &other) {
      reset();
      std::swap(budget_, other.budget_);
      std::swap(pool_, other.pool_);
      std::swap(data_, other.data_);
      std::swap(count_, other.count_);
      std::swap(bytes_, other.bytes_);
    }
    return *this;
  }
  charged_array(const charged_array&) = delete;
  charged_array& operator=(const charged_array&) = delete;

  void reset() {
    if (data_ == nullptr) return;
    if (pool_ != nullptr) {
      pool_->give(data_, bytes_);
    } else {
      free_block(data_, bytes_);
      budget_->release(bytes_);
    }
    data_ = nullptr;
    pool_ = nullptr;
    count_ = 0;
    bytes_ = 0;
  }
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return count_; }
  bool empty() const { return data_ == nullptr; }
  T& operator[](size_t k) { return data_[k]; }
  const T& operator[](size_t k) const { return data_[k]; }
  // What the budget holds for the block.
  uint64_t charged() const { return bytes_; }

 private:
  memory_budget* budget_ = nullptr;
  block_pool* pool_ = nullptr;
  T* data_ = nullptr;
  size_t count_ = 0;
  uint64_t bytes_ = 0;
};

constexpr size_t bucket_words = 8;

class subset_table {
 public:
  static constexpr size_t absent = SIZE_MAX;

  subset_table() = default;
  // A table whose planned `subsets` fill 4/5 of its slots (and no more
  // than its capacity when it is small); `key_bits` are the bits of a word
  // that hold the mask.
  subset_table(memory_budget& budget, size_t subsets, element_set key_bits = ~element_set{0},
               block_pool* pool = nullptr);

  bool empty() const { return words_.empty(); }
  size_t slot_count() const { return words_.size(); }
  // Subsets it may take before it counts as full: 9/10 of the slots, where
  // a probe still reads about one bucket and a half.
  size_t capacity() const { return slot_count() * 9 / 10; }
  // The mask and the tag of a slot; 0 when it is empty.
  element_set word(size_t slot) const { return words_[slot]; }
  element_set key_bits() const { return key_bits_; }
  const element_set* words() const { return words_.data(); }
  uint64_t charged() const { return words_.charged(); }
  void reset() { words_.reset(); }

  size_t find(element_set mask, uint64_t hash) const;
  // The slot of `mask` and whether it was added now, with `tag` (bits
  // outside the key); the slot is `absent` when the table has no room left.
  // One thread at a time.
  std::pair<size_t, bool> insert(element_set mask, uint64_t hash, uint64_t tag = 0);
  // The same, safe while other threads insert into the table.
  std::pair<size_t, bool> insert_shared(element_set mask, uint64_t hash, uint64_t tag = 0);
  // A hint for the probe of `hash`, soon to come.
  void prefetch(uint64_t hash) const {
    prefetch_for_write(&words_[bucket_of(hash) * bucket_words]);
  }

 private:
  size_t bucket_of(uint64_t hash) const {
    return static_cast<size_t>(multiply_high64(hash, buckets_));
  }

  charged_array<element_set> words_;
  size_t buckets_ = 0;
  element_set key_bits_ = ~element_set{0};
};

// Inline: the one call of the memo's innermost loop.
inline std::pair<size_t, bool> subset_table::insert(element_set mask, uint64_t hash, uint64_t tag) {
  size_t b = bucket_of(hash);
  for (size_t visited = 0; visited < buckets_; ++visited) {
    unsigned equal = 0;
    unsigned empty = 0;
    probe_bucket(&words_[b * bucket_words], mask, key_bits_, equal, empty);
    // Found and added alike without a branch: which one it is cannot be
    // guessed, and a wrong guess costs more than the store. A match lies
    // before the first empty word, so it is the lowest of either.
    const unsigned at = equal | empty;
    if (at != 0) {
      const bool added = equal == 0;
      const size_t slot = b * bucket_words + static_cast<size_t>(lowest_bit(at) >> 1);
      words_[slot] = added ? mask | tag : words_[slot];
      return {slot, added};
    }
    b = b + 1 == buckets_ ? 0 : b + 1;
  }
  return {absent, false};
}
