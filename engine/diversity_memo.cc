// The closest-pair recursion, evaluated once per distinct subset, level by
// level, with the work of each level shared among threads.
#include "diversity_memo.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine_settings.h"
#include "pair_list.h"
#include "portable.h"
#include "subset_table.h"
#include "worker_pool.h"

double larger_of(double a, double b) { return a > b ? a : b; }

element_set elements_of(const pair_list& list) {
  element_set set = 0;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (list.first[k] < 0 || list.first[k] >= max_engine_elements || list.second[k] < 0 ||
        list.second[k] >= max_engine_elements) {
      throw std::invalid_argument("element index beyond the 64 a subset mask holds");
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

int popcount(element_set mask) { return popcount64(mask); }

// Threads take a level's slots a chunk at a time; a chunk holds whole words
// of the bitmap of occupied slots, so no two threads write one word.
constexpr size_t chunk_slots = 8192;

// A child's reference: its slot in this calculation's table one size down,
// or, with this bit, its slot among the values known before.
constexpr uint32_t known_before = uint32_t{1} << 31;

size_t chunks_of(size_t slots) { return (slots + chunk_slots - 1) / chunk_slots; }

// What a worker thread holds beside the blocks it charges itself: the pages
// of its stack it touches, its thread-local data and the allocator's cache
// of small blocks (measured: about 10 KiB a thread).
constexpr uint64_t thread_share = uint64_t{32} << 10;

// The C library of Linux gives each new thread an allocator arena of its own
// (up to eight per core), and every arena keeps blocks given back for its
// own threads: held across arenas, that grew with the threads. A few arenas,
// shared by the threads, keep it near what one thread's run keeps.
constexpr int allocator_arenas = 4;

void bound_allocator_arenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, allocator_arenas);
#endif
}

// What the limit leaves to the rest of the run: the program and its
// buffers, and the memory the allocator keeps of the blocks given back
// (measured: 10 MiB at a limit of 256M, 300 MiB at 16G with one thread;
// more when a cache is emptied and refilled many times, as divrisk's
// estimates do: 315 MiB at 4G), a little more for each arena beside the
// first.
uint64_t program_share(uint64_t limit, int threads) {
  const auto arenas = static_cast<uint64_t>(std::min(std::max(1, threads), allocator_arenas));
  return (uint64_t{16} << 20) + limit / 16 + (arenas - 1) * (limit / 128);
}

}  // namespace

// The subsets of one size whose values are known: a table and the values by
// slot.
struct diversity_memo::level {
  subset_table table;
  charged_array<double> values;
  size_t count = 0;

  // Adds the subsets of another table and their values; the room for them
  // is made first.
  void add(const subset_table& from, const charged_array<double>& from_values) {
    for (size_t s = 0; s < from.slot_count(); ++s) {
      const element_set mask = from.word(s) & from.key_bits();
      if (mask == 0) continue;
      values[table.insert(mask, hash_of(mask)).first] = from_values[s];
    }
  }
};

// One calculation: the subsets below the roots not known yet, found level by
// level from the top (each level's closest pairs, then its children one size
// down), then their values level by level from the bottom, with the same
// operations in the same order as the recursion.
class diversity_memo::calculation : public page_writers {
 public:
  calculation(diversity_memo& memo, const std::vector<element_set>& roots, bool keep_levels)
      : memo_(memo),
        keep_levels_(keep_levels),
        pool_(memo.budget_),
        reuse_(keep_levels ? nullptr : &pool_) {
    // A subset's scan start rides in its table word when the bits above the
    // set's elements can hold any pair's index (2016 at most, 11 bits).
    const int key_width = 64 - leading_zeros64(memo.full_set_);
    if (key_width + 11 <= 64) {
      key_bits_ = (element_set{1} << key_width) - 1;
      start_shift_ = key_width;
    }
    int top = 0;
    for (const element_set r : roots) top = std::max(top, popcount(r));
    sizes_.resize(static_cast<size_t>(top) + 1);
    for (const element_set r : roots) sizes_[static_cast<size_t>(popcount(r))].roots.push_back(r);
  }

  // Returns the subsets the calculation held.
  size_t run();
  // A large block is written through by the threads, a huge page at a
  // time: one thread alone maps in pages far more slowly than the passes
  // use them.
  void share(unsigned char* block, size_t size,
             void (*write)(unsigned char* part, size_t bytes)) override;
  // The value of root `r` of its size, once run() is done.
  std::vector<std::pair<element_set, double>> root_values() const { return root_values_; }

 private:
  struct size_level {
    subset_table table;  // the new subsets of this size
    // By slot, where the closest-pair scan starts, unless the words hold it.
    charged_array<uint16_t> start;
    std::vector<element_set> roots;
    std::vector<size_t> root_slots;
    size_t count = 0;  // new subsets
    size_t slots = 0;  // of the table, once it is complete
    // From the expansion on, by rank (the order of the slots) or by slot:
    charged_array<size_t> first_rank;  // of each chunk of slots
    charged_array<uint64_t> present;   // a bit per slot
    charged_array<uint16_t> pair;      // by rank: the closest pair
    charged_array<uint32_t> children;  // by rank: the two children's references
    charged_array<double> values;      // by slot
  };

  int threads_for(size_t work) const {
    return static_cast<int>(std::max<size_t>(
        1, std::min<size_t>(static_cast<size_t>(memo_.threads_), work / memo_.work_per_thread_)));
  }
  // Runs body on the calling thread and on up to threads - 1 of the memo's
  // workers, charged to `budget` while they run (worker_pool::run: each
  // call takes chunks of the pass until none is left); the first exception
  // thrown is rethrown once all have ended.
  template <class Body>
  void on_threads(memory_budget& budget, int threads, const Body& body) {
    if (threads <= 1) {
      body(0);
      return;
    }
    const held_charge workers_share(budget, static_cast<uint64_t>(threads - 1) * thread_share);
    memo_.workers().run(threads, body);
  }
  const level* known_level(int m) const {
    const auto& lvl = memo_.levels_[static_cast<size_t>(m)];
    return lvl && lvl->count > 0 ? lvl.get() : nullptr;
  }
  void make_table(int m, size_t planned);
  void rank_slots(int m);
  void expand(int m);
  template <bool shared, bool with_known>
  class child_queue;
  template <bool shared, bool with_known>
  bool walk(int m, int threads);
  bool walk_level(int m, int threads);
  void pairs_of_chunk(size_level& at, size_t k) const;
  template <class Queue>
  bool children_of_chunk(size_level& at, size_t k, Queue& children) const;
  void fill(int m);
  void keep(int m);

  diversity_memo& memo_;
  bool keep_levels_;
  // Blocks given back reused by the next arrays, when no level is kept;
  // it outlives every array of the calculation.
  block_pool pool_;
  block_pool* reuse_;
  std::vector<size_level> sizes_;
  std::vector<std::pair<element_set, double>> root_values_;
  double share_ = 1.0;  // of the children one level up that were new
  element_set key_bits_ = ~element_set{0};
  int start_shift_ = 0;  // 0: the starts are held beside the words
};

void diversity_memo::calculation::make_table(int m, size_t planned) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  at.start.reset();
  at.table.reset();
  at.table = subset_table(memo_.budget_, planned, key_bits_, reuse_);
  if (start_shift_ == 0) {
    at.start = charged_array<uint16_t>(memo_.budget_, at.table.slot_count(), reuse_);
  }
  at.count = 0;
  for (const element_set r : at.roots) {
    if (at.table.insert(r, hash_of(r)).second) ++at.count;
  }
}

void diversity_memo::calculation::share(unsigned char* block, size_t size,
                                        void (*write)(unsigned char* part, size_t bytes)) {
  constexpr size_t part = size_t{2} << 20;
  constexpr size_t bytes_per_thread = size_t{8} << 20;
  const size_t parts = (size + part - 1) / part;
  int threads = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(memo_.threads_), size / bytes_per_thread));
  // Where the limit leaves no room for the workers, or the system no thread,
  // this thread writes alone what is left: nothing fails here.
  held_charge workers_share;
  if (threads > 1) {
    try {
      workers_share = held_charge(memo_.budget_, static_cast<uint64_t>(threads - 1) * thread_share);
    } catch (const memory_limit_exceeded&) {
      threads = 1;
    }
  }
  std::atomic<size_t> next{0};
  const auto body = [&](int) {
    for (size_t k = next++; k < parts; k = next++) {
      write(block + k * part, std::min(part, size - k * part));
    }
  };
  try {
    memo_.workers().run(threads, body);
  } catch (...) {
    body(0);
  }
}

size_t diversity_memo::calculation::run() {
  // Blocks allocated on this thread are written through by the workers.
  const page_writers_scope writers(memo_.threads_ > 1 ? this : nullptr);
  const int top = static_cast<int>(sizes_.size()) - 1;
  size_t held = 0;
  for (int m = top; m >= 2; --m) {
    size_level& at = sizes_[static_cast<size_t>(m)];
    if (at.table.empty()) {
      if (at.roots.empty()) continue;
      make_table(m, at.roots.size());
    }
    expand(m);
    held += at.count;
    memo_.report_progress(engine_progress::level, m, held);
  }
  for (int m = 2; m <= top; ++m) {
    fill(m);
    memo_.report_progress(engine_progress::level, m, held);
  }
  if (keep_levels_) {
    for (int m = 2; m <= top; ++m) keep(m);
  }
  std::sort(root_values_.begin(), root_values_.end());
  return held;
}

// The ranks of a level's slots: the occupied slots of each chunk before it.
void diversity_memo::calculation::rank_slots(int m) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  const size_t slots = at.table.slot_count();
  at.slots = slots;
  const size_t chunks = chunks_of(slots);
  at.first_rank = charged_array<size_t>(memo_.budget_, chunks + 1, reuse_);
  at.present = charged_array<uint64_t>(memo_.budget_, (slots + 63) / 64, reuse_);
  std::atomic<size_t> next{0};
  on_threads(memo_.budget_, threads_for(slots), [&](int) {
    for (size_t k = next++; k < chunks; k = next++) {
      size_t occupied = 0;
      const element_set* words = at.table.words();
      const size_t end = std::min(slots, (k + 1) * chunk_slots);
      // Without a branch on each slot: which ones are taken is random.
      for (size_t s = k * chunk_slots; s < end; s += 64) {
        const size_t group = std::min<size_t>(64, end - s);
        uint64_t bits = 0;
        for (size_t j = 0; j < group; ++j) bits |= uint64_t{words[s + j] != 0} << j;
        at.present[s / 64] = bits;
        occupied += static_cast<size_t>(popcount64(bits));
      }
      at.first_rank[k + 1] = occupied;
    }
  });
  for (size_t k = 0; k < chunks; ++k) at.first_rank[k + 1] += at.first_rank[k];
}

void diversity_memo::calculation::expand(int m) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  rank_slots(m);
  const size_t parents = at.count;
  const int threads = threads_for(parents);
  // Both written and read by rank, in order.
  at.pair = charged_array<uint16_t>(memo_.budget_, parents, reuse_, false, false);
  if (m > 2) {
    at.children = charged_array<uint32_t>(memo_.budget_, 2 * parents, reuse_, false, false);
    size_level& below = sizes_[static_cast<size_t>(m - 1)];
    // Sized once, from the share of new children one level up, with room
    // for that share to grow a little; a table that fills anyway is made
    // anew, twice as large, and the level walked again.
    const size_t most = 2 * parents + below.roots.size();
    size_t planned = std::min(most, below.roots.size() +
                                        static_cast<size_t>(2.0 * static_cast<double>(parents) *
                                                            std::min(1.0, share_ * 1.1)) +
                                        1);
    for (;;) {
      make_table(m - 1, planned);
      const size_t roots_added = below.count;
      if (walk_level(m, threads)) {
        share_ = static_cast<double>(below.count - roots_added) / static_cast<double>(2 * parents);
        break;
      }
      // A table planned for every child cannot fill.
      if (planned == most) throw std::logic_error("a level's table filled");
      planned = std::min(most, 2 * planned);
    }
  } else {
    walk<false, false>(m, 1);
  }
  at.root_slots.clear();
  for (const element_set r : at.roots) at.root_slots.push_back(at.table.find(r, hash_of(r)));
  at.start.reset();
  if (!keep_levels_) at.table.reset();
}

// The walk made for the level: shared by threads or not, with values known
// before one size down or none.
bool diversity_memo::calculation::walk_level(int m, int threads) {
  const bool with_known = known_level(m - 1) != nullptr;
  if (threads > 1) return with_known ? walk<true, true>(m, threads) : walk<true, false>(m, threads);
  return with_known ? walk<false, true>(m, threads) : walk<false, false>(m, threads);
}

// A thread's new children on their way into the table one size down. Each
// insertion reads one random bucket: it is fetched when the child is queued
// and the insertion made when the queue has moved on. A chunk's children
// come in the order of their references, so the count of those queued is
// where the reference goes.
template <bool shared, bool with_known>
class diversity_memo::calculation::child_queue {
 public:
  child_queue(const calculation& walk, size_level& below, const level* known,
              std::atomic<size_t>& added, std::atomic<bool>& overfull)
      : below_(below),
        known_(known),
        packed_(walk.start_shift_ != 0),
        start_shift_(walk.start_shift_),
        capacity_(below.table.capacity()),
        added_(added),
        overfull_(overfull) {}

  // The references of the next chunk's children go from `references` on.
  void start_chunk(uint32_t* references) {
    references_ = references;
    queued_ = 0;
  }
  // A child whose closest-pair scan starts at `start`.
  void add(element_set child, size_t start) {
    if (queued_ >= ahead) insert(queued_ - ahead);
    const uint64_t hash = hash_of(child);
    queue_[queued_ % ahead] = pending{child, hash, start};
    below_.table.prefetch(hash);
    if (with_known) known_->table.prefetch(hash);
    ++queued_;
  }
  // The children of the chunk still queued, inserted.
  void finish_chunk() {
    for (size_t q = queued_ > ahead ? queued_ - ahead : 0; q < queued_; ++q) insert(q);
  }
  // Adds this thread's new children to the count; false once the table is
  // past its capacity.
  bool counted() {
    const size_t total = added_.fetch_add(fresh_, std::memory_order_relaxed) + fresh_;
    fresh_ = 0;
    if (full_ || total > capacity_) overfull_ = true;
    return !overfull();
  }
  bool overfull() const { return overfull_.load(std::memory_order_relaxed); }

 private:
  struct pending {
    element_set mask;
    uint64_t hash;
    size_t start;
  };
  static constexpr size_t ahead = 16;

  void insert(size_t q) {
    const pending& c = queue_[q % ahead];
    if (with_known) {
      const size_t slot = known_->table.find(c.mask, c.hash);
      if (slot != subset_table::absent) {
        references_[q] = static_cast<uint32_t>(slot) | known_before;
        return;
      }
    }
    const uint64_t tag = packed_ ? uint64_t{c.start} << start_shift_ : 0;
    const std::pair<size_t, bool> slot = shared ? below_.table.insert_shared(c.mask, c.hash, tag)
                                                : below_.table.insert(c.mask, c.hash, tag);
    if (slot.first == subset_table::absent) {
      full_ = true;
      return;
    }
    if (!packed_ && slot.second) below_.start[slot.first] = static_cast<uint16_t>(c.start);
    fresh_ += slot.second ? 1 : 0;
    references_[q] = static_cast<uint32_t>(slot.first);
  }

  size_level& below_;
  const level* known_;
  const bool packed_;
  const int start_shift_;
  const size_t capacity_;
  std::atomic<size_t>& added_;
  std::atomic<bool>& overfull_;
  pending queue_[ahead];
  size_t queued_ = 0;
  size_t fresh_ = 0;
  bool full_ = false;
  uint32_t* references_ = nullptr;
};

// The closest pairs of a level's new subsets, and the references of their
// children one size down, added to its table when new. Returns false when
// that table filled before the end.
template <bool shared, bool with_known>
bool diversity_memo::calculation::walk(int m, int threads) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  size_level* below = m > 2 ? &sizes_[static_cast<size_t>(m - 1)] : nullptr;
  const level* known = with_known ? known_level(m - 1) : nullptr;
  const size_t chunks = chunks_of(at.table.slot_count());
  std::atomic<size_t> next{0};
  std::atomic<size_t> added{below != nullptr ? below->count : 0};
  std::atomic<bool> overfull{false};
  on_threads(memo_.budget_, threads, [&](int) {
    if (below == nullptr) {
      for (size_t k = next++; k < chunks; k = next++) pairs_of_chunk(at, k);
      return;
    }
    child_queue<shared, with_known> children(*this, *below, known, added, overfull);
    for (size_t k = next++; k < chunks && !children.overfull(); k = next++) {
      if (!children_of_chunk(at, k, children)) break;
    }
  });
  if (below != nullptr) below->count = added.load();
  return !overfull.load();
}

// Of the pairs' level (m = 2, no children): the closest pair of each new
// subset of chunk k.
void diversity_memo::calculation::pairs_of_chunk(size_level& at, size_t k) const {
  const diversity_memo& memo = memo_;
  const bool packed = start_shift_ != 0;
  const element_set key_bits = key_bits_;
  const int start_shift = start_shift_;
  const size_t end = std::min(at.table.slot_count(), (k + 1) * chunk_slots);
  const element_set* words = at.table.words();
  size_t rank = at.first_rank[k];
  for (size_t w = k * chunk_slots / 64; w < (end + 63) / 64; ++w) {
    for (uint64_t bits = at.present[w]; bits != 0; bits &= bits - 1) {
      const size_t s = w * 64 + static_cast<size_t>(lowest_bit(bits));
      const element_set word = words[s];
      at.pair[rank++] = static_cast<uint16_t>(
          memo.closest_pair(word & key_bits, packed ? word >> start_shift : at.start[s]));
    }
  }
}

// The closest pair of each new subset of chunk k and its two children,
// queued for the table one size down; false when that table is past its
// capacity.
template <class Queue>
bool diversity_memo::calculation::children_of_chunk(size_level& at, size_t k,
                                                    Queue& children) const {
  const diversity_memo& memo = memo_;
  const bool packed = start_shift_ != 0;
  const element_set key_bits = key_bits_;
  const int start_shift = start_shift_;
  const size_t end = std::min(at.table.slot_count(), (k + 1) * chunk_slots);
  const element_set* words = at.table.words();
  size_t rank = at.first_rank[k];
  const size_t first_word = k * chunk_slots / 64;
  const size_t end_word = (end + 63) / 64;
  children.start_chunk(&at.children[2 * rank]);
  for (size_t w = first_word; w < end_word && !children.overfull(); ++w) {
    for (uint64_t bits = at.present[w]; bits != 0; bits &= bits - 1) {
      const size_t s = w * 64 + static_cast<size_t>(lowest_bit(bits));
      const element_set word = words[s];
      const element_set mask = word & key_bits;
      const size_t p = memo.closest_pair(mask, packed ? word >> start_shift : at.start[s]);
      at.pair[rank] = static_cast<uint16_t>(p);
      children.add(mask & ~element_bit(memo.pair_first(p)), p + 1);
      children.add(mask & ~element_bit(memo.pair_second(p)), p + 1);
      ++rank;
    }
    // A table past its capacity is given up soon: probes in a full one
    // grow long.
    if ((w - first_word) % 4 == 3 && !children.counted()) break;
  }
  if (children.overfull()) return false;
  children.finish_chunk();
  children.counted();
  return true;
}

void diversity_memo::calculation::fill(int m) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  if (at.first_rank.empty()) return;
  const size_t slots = at.slots;
  const size_t chunks = chunks_of(slots);
  at.values = charged_array<double>(memo_.budget_, std::max<size_t>(slots, 1), reuse_, false);
  const double* new_below = m > 2 ? sizes_[static_cast<size_t>(m - 1)].values.data() : nullptr;
  const level* known = m > 2 ? known_level(m - 1) : nullptr;
  const double* known_below = known != nullptr ? known->values.data() : nullptr;
  const auto value_of = [&](uint32_t child) -> const double& {
    return (child & known_before) != 0 ? known_below[child & ~known_before] : new_below[child];
  };
  const double* distance = memo_.pairs_.distances();
  std::atomic<size_t> next{0};
  on_threads(memo_.budget_, threads_for(at.count), [&](int) {
    for (size_t k = next++; k < chunks; k = next++) {
      size_t rank = at.first_rank[k];
      const size_t end_rank = at.first_rank[k + 1];
      // Children a little ahead are fetched while this one is added.
      constexpr size_t ahead = 8;
      for (size_t w = k * chunk_slots / 64; rank < end_rank; ++w) {
        for (uint64_t bits = at.present[w]; bits != 0; bits &= bits - 1) {
          const size_t slot = w * 64 + static_cast<size_t>(lowest_bit(bits));
          const size_t p = at.pair[rank];
          if (m == 2) {
            at.values[slot] = distance[p];
          } else {
            if (rank + ahead < end_rank) {
              prefetch_for_read(&value_of(at.children[2 * (rank + ahead)]));
              prefetch_for_read(&value_of(at.children[2 * (rank + ahead) + 1]));
            }
            // The recursion's own order: the larger of the two values below,
            // then this level's closest distance.
            at.values[slot] =
                larger_of(value_of(at.children[2 * rank]), value_of(at.children[2 * rank + 1])) +
                distance[p];
          }
          ++rank;
        }
      }
    }
  });
  at.pair.reset();
  at.children.reset();
  at.first_rank.reset();
  at.present.reset();
  for (size_t r = 0; r < at.roots.size(); ++r) {
    root_values_.emplace_back(at.roots[r], at.values[at.root_slots[r]]);
  }
  // Nothing reads the values one size down again, unless they are kept.
  if (!keep_levels_ && m > 2) sizes_[static_cast<size_t>(m - 1)].values.reset();
}

// The new subsets of one size join those known before: into the table that
// holds them while it has room, else into one made anew with a quarter
// more room than all of them need, so that a run of small calculations
// (divpool's groups one by one) rebuilds its levels only now and then.
void diversity_memo::calculation::keep(int m) {
  size_level& at = sizes_[static_cast<size_t>(m)];
  if (at.count == 0) return;
  level& lvl = memo_.kept_level(m);
  if (lvl.count == 0) {
    lvl.table = std::move(at.table);
    lvl.values = std::move(at.values);
    lvl.count = at.count;
    return;
  }
  const size_t total = lvl.count + at.count;
  memo_.make_room(lvl, total, key_bits_);
  lvl.add(at.table, at.values);
  lvl.count = total;
  at.table.reset();
  at.values.reset();
}

diversity_memo::level& diversity_memo::kept_level(int m) {
  std::unique_ptr<level>& lvl = levels_[static_cast<size_t>(m)];
  if (!lvl) {
    budget_.charge(sizeof(level));
    lvl = std::make_unique<level>();
  }
  return *lvl;
}

void diversity_memo::make_room(level& lvl, size_t total, element_set key_bits) {
  if (total <= lvl.table.capacity()) return;
  level grown;
  grown.table = subset_table(budget_, total + total / 4, key_bits);
  grown.values = charged_array<double>(budget_, grown.table.slot_count());
  grown.add(lvl.table, lvl.values);
  grown.count = lvl.count;
  lvl = std::move(grown);
}

void diversity_memo::remember(const std::vector<std::pair<element_set, double>>& found) {
  std::vector<size_t> of_size(levels_.size(), 0);
  for (const auto& f : found) ++of_size[static_cast<size_t>(popcount(f.first))];
  for (size_t m = 0; m < levels_.size(); ++m) {
    if (of_size[m] == 0) continue;
    level& lvl = kept_level(static_cast<int>(m));
    make_room(lvl, lvl.count + of_size[m], ~element_set{0});
  }
  for (const auto& f : found) {
    level& lvl = *levels_[static_cast<size_t>(popcount(f.first))];
    const std::pair<size_t, bool> slot = lvl.table.insert(f.first, hash_of(f.first));
    lvl.values[slot.first] = f.second;
    if (slot.second) ++lvl.count;
  }
}

diversity_memo::diversity_memo(const pair_list& list, const engine_settings& settings)
    : budget_(settings.memory_limit, program_share(settings.memory_limit, settings.threads)),
      threads_(std::max(1, settings.threads)),
      work_per_thread_(std::max<size_t>(1, settings.work_per_thread)),
      progress_(settings.progress),
      full_set_(elements_of(list)) {
  if (threads_ > 1) bound_allocator_arenas();
  const auto count = static_cast<size_t>(list.count);
  if (count > 2016) throw std::invalid_argument("more pairs than 64 elements have");
  budget_.charge(sorted_pairs<element_set>::bytes_for(count));
  pairs_ = sorted_pairs<element_set>(list);
  levels_.resize(static_cast<size_t>(popcount(full_set_)) + 1);
}

diversity_memo::~diversity_memo() { forget(); }

worker_pool& diversity_memo::workers() {
  if (!workers_) workers_ = std::make_unique<worker_pool>();
  return *workers_;
}

void diversity_memo::report_progress(engine_progress::stage_kind stage, int size, size_t subsets) {
  if (!progress_) return;
  engine_progress at;
  at.stage = stage;
  at.size = size;
  at.subsets = subsets;
  at.memory = budget_.used();
  at.limit = budget_.limit();
  progress_(at);
}

size_t diversity_memo::subset_count() const {
  size_t total = calculated_;
  for (const auto& lvl : levels_) {
    if (lvl) total += lvl->count;
  }
  return total;
}

void diversity_memo::forget() {
  for (auto& lvl : levels_) {
    if (!lvl) continue;
    lvl.reset();
    budget_.release(sizeof(level));
  }
  root_values_.release();
  calculated_ = 0;
}

void diversity_memo::keep_only_values_of(const std::vector<element_set>& roots) {
  for (const element_set r : roots) {
    if (popcount(r) < 2 || (r & ~full_set_) != 0) {
      throw std::invalid_argument("diversity of a subset that is not a set of two or more");
    }
  }
  forget();
  roots_ = roots;
  std::sort(roots_.begin(), roots_.end());
  roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
}

const double* diversity_memo::known(element_set subset) const {
  const int m = popcount(subset);
  if (m < 2 || (subset & ~full_set_) != 0) return nullptr;
  if (!roots_.empty()) {
    const auto at =
        std::lower_bound(root_values_.items.begin(), root_values_.items.end(),
                         std::make_pair(subset, -std::numeric_limits<double>::max()),
                         [](const std::pair<element_set, double>& a,
                            const std::pair<element_set, double>& b) { return a.first < b.first; });
    return at != root_values_.items.end() && at->first == subset ? &at->second : nullptr;
  }
  const level* lvl = levels_[static_cast<size_t>(m)].get();
  if (lvl == nullptr || lvl->count == 0) return nullptr;
  const size_t slot = lvl->table.find(subset, hash_of(subset));
  return slot == subset_table::absent ? nullptr : &lvl->values[slot];
}

double diversity_memo::value(element_set subset) {
  // evaluate() refuses what is not a subset of two or more.
  for (bool asked = false;; asked = true) {
    if (const double* v = known(subset)) return *v;
    if (asked) throw std::logic_error("an evaluated subset was not found");
    evaluate(&subset, 1);
  }
}

void diversity_memo::evaluate(const element_set* subsets, size_t count) {
  run_evaluation(subsets, count, true);
}

void diversity_memo::evaluate_keeping_only_these(const element_set* subsets, size_t count) {
  run_evaluation(subsets, count, false);
}

void diversity_memo::run_evaluation(const element_set* subsets, size_t count, bool keep_levels) {
  std::vector<element_set> unknown;
  for (size_t r = 0; r < count; ++r) {
    const int m = popcount(subsets[r]);
    if (m < 2 || (subsets[r] & ~full_set_) != 0) {
      throw std::invalid_argument("diversity of a subset that is not a set of two or more");
    }
    if (known(subsets[r]) == nullptr) unknown.push_back(subsets[r]);
  }
  if (unknown.empty()) return;
  if (!roots_.empty()) {
    // The values to be asked for come at once, and stay among them.
    for (const element_set r : roots_) {
      if (known(r) == nullptr) unknown.push_back(r);
    }
    roots_.insert(roots_.end(), unknown.begin(), unknown.end());
    std::sort(roots_.begin(), roots_.end());
    roots_.erase(std::unique(roots_.begin(), roots_.end()), roots_.end());
  }
  std::sort(unknown.begin(), unknown.end());
  unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
  // The end of the progress comes on every way out.
  struct progress_end {
    diversity_memo& memo;
    ~progress_end() { memo.report_progress(engine_progress::end, 0, 0); }
  } ending{*this};
  report_progress(engine_progress::begin, 0, 0);
  // Half-made levels would break the invariant: a calculation stopped by the
  // memory limit forgets everything.
  try {
    if (roots_.empty()) {
      if (keep_levels) {
        calculation(*this, unknown, true).run();
        return;
      }
      // The calculation's blocks are given back before the values join
      // the levels.
      size_t held = 0;
      std::vector<std::pair<element_set, double>> found;
      {
        calculation run(*this, unknown, false);
        held = run.run();
        found = run.root_values();
      }
      remember(found);
      calculated_ += held - found.size();
      return;
    }
    root_values_.reserve(root_values_.items.size() + unknown.size());
    calculation run(*this, unknown, false);
    calculated_ += run.run();
    const std::vector<std::pair<element_set, double>> found = run.root_values();
    root_values_.items.insert(root_values_.items.end(), found.begin(), found.end());
    std::sort(root_values_.items.begin(), root_values_.items.end());
  } catch (...) {
    forget();
    throw;
  }
}

std::vector<element_set> set_and_each_one_less(element_set set) {
  std::vector<element_set> sets{set};
  for (element_set rest = set; rest != 0; rest &= rest - 1) {
    sets.push_back(set & ~(rest & (~rest + 1)));
  }
  return sets;
}
