// The closest-pair recursion, evaluated once per distinct subset, level by
// level, with the work of each level shared among threads.
#include "diversity_memo.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine_settings.h"
#include "pair_list.h"
#include "portable.h"
#include "subset_table.h"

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

// Work smaller than this is not worth a thread.
constexpr size_t parallel_threshold = size_t{1} << 14;
constexpr size_t chunk_size = 4096;

// Bytes charged to a budget for as long as the holder lives.
class held_charge {
 public:
  held_charge(memory_budget& budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {
    budget_.charge(bytes_);
  }
  ~held_charge() { budget_.release(bytes_); }
  held_charge(const held_charge&) = delete;
  held_charge& operator=(const held_charge&) = delete;

 private:
  memory_budget& budget_;
  uint64_t bytes_;
};

// What a worker thread holds beside the blocks it charges itself: the pages
// of its stack it touches, its thread-local data and the allocator's cache
// of small blocks (measured: about 10 KiB a thread).
constexpr uint64_t thread_share = uint64_t{32} << 10;

// Runs body(t) for t in [0, threads), the workers charged to `budget` while
// they run; the first exception thrown is rethrown once all have ended.
template <class Body>
void on_threads(memory_budget& budget, int threads, const Body& body) {
  if (threads <= 1) {
    body(0);
    return;
  }
  const held_charge workers_share(budget, static_cast<uint64_t>(threads - 1) * thread_share);
  std::exception_ptr failure;
  std::mutex failure_lock;
  const auto guarded = [&](int t) {
    try {
      body(t);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failure_lock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) workers.emplace_back(guarded, t);
  guarded(0);
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

// The new entries of a level, cut into pieces a thread takes one by one.
struct piece {
  size_t shard;
  size_t begin;
  size_t end;
};

// The pieces of a level's new entries, charged while the list lives.
class level_pieces {
 public:
  template <class Shards>
  level_pieces(memory_budget& budget, const Shards& shards)
      : level_pieces(budget, shards, count_pieces(shards)) {}
  const std::vector<piece>& pieces() const { return pieces_; }
  // New entries of the level.
  size_t total() const { return total_; }

 private:
  template <class Shards>
  level_pieces(memory_budget& budget, const Shards& shards, size_t count)
      : charge_(budget, count * sizeof(piece)) {
    pieces_.reserve(count);
    for (size_t s = 0; s < shard_count; ++s) {
      const size_t from = shards[s].done;
      const size_t to = shards[s].masks.size();
      total_ += to - from;
      for (size_t b = from; b < to; b += chunk_size) {
        pieces_.push_back(piece{s, b, std::min(to, b + chunk_size)});
      }
    }
  }

  template <class Shards>
  static size_t count_pieces(const Shards& shards) {
    size_t count = 0;
    for (size_t s = 0; s < shard_count; ++s) {
      count += (shards[s].masks.size() - shards[s].done + chunk_size - 1) / chunk_size;
    }
    return count;
  }

  held_charge charge_;
  std::vector<piece> pieces_;
  size_t total_ = 0;
};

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

struct diversity_memo::level {
  shard shards[shard_count];
  bool unindexed = false;  // the tables were dropped once filled, to be built anew
};

diversity_memo::diversity_memo(const pair_list& list, const engine_settings& settings)
    : budget_(settings.memory_limit, program_share(settings.memory_limit, settings.threads)),
      threads_(std::max(1, settings.threads)),
      progress_(settings.progress),
      full_set_(elements_of(list)) {
  if (threads_ > 1) bound_allocator_arenas();
  const auto count = static_cast<size_t>(list.count);
  if (count > 2016) throw std::invalid_argument("more pairs than 64 elements have");
  budget_.charge(count * (sizeof(element_set) + sizeof(double) + 2 * sizeof(int32_t)));
  pair_mask_.resize(count);
  pair_distance_.assign(list.distance.begin(), list.distance.begin() + list.count);
  pair_first_.assign(list.first.begin(), list.first.begin() + list.count);
  pair_second_.assign(list.second.begin(), list.second.begin() + list.count);
  for (size_t k = 0; k < count; ++k) {
    pair_mask_[k] = element_bit(list.first[k]) | element_bit(list.second[k]);
  }
  levels_.resize(static_cast<size_t>(popcount(full_set_)) + 1);
}

diversity_memo::~diversity_memo() = default;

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

diversity_memo::level& diversity_memo::level_of(int size) {
  std::unique_ptr<level>& lvl = levels_[static_cast<size_t>(size)];
  if (!lvl) {
    budget_.charge(sizeof(level));
    lvl = std::make_unique<level>();
  }
  return *lvl;
}

size_t diversity_memo::subset_count() const {
  size_t total = 0;
  for (const auto& lvl : levels_) {
    if (!lvl) continue;
    for (const shard& s : lvl->shards) total += s.done;
  }
  return total;
}

void diversity_memo::forget() {
  for (auto& lvl : levels_) {
    if (!lvl) continue;
    for (shard& s : lvl->shards) {
      release_charged(budget_, s.masks);
      release_charged(budget_, s.values);
      release_charged(budget_, s.pair);
      release_charged(budget_, s.slots);
      release_charged(budget_, s.children);
    }
    budget_.release(sizeof(level));
    lvl.reset();
  }
}

size_t diversity_memo::closest_pair(element_set subset, size_t from) const {
  size_t p = from;
  while (p < pair_mask_.size() && (pair_mask_[p] & subset) != pair_mask_[p]) ++p;
  if (p == pair_mask_.size()) throw std::invalid_argument("pair list is not complete");
  return p;
}

double diversity_memo::value(element_set subset) {
  const int m = popcount(subset);
  const uint64_t hash = hash_of(subset);
  // evaluate() refuses what is not a subset of two or more.
  for (bool asked = false;; asked = true) {
    if (m >= 2 && (subset & ~full_set_) == 0 && levels_[static_cast<size_t>(m)]) {
      const shard& s = levels_[static_cast<size_t>(m)]->shards[shard_of(hash)];
      const size_t e = find(s, subset, hash);
      if (e < s.done) return s.values[e];
    }
    if (asked) throw std::logic_error("an evaluated subset was not found");
    evaluate(&subset, 1);
  }
}

void diversity_memo::evaluate(const element_set* subsets, size_t count) {
  int top = 0;
  for (size_t r = 0; r < count; ++r) {
    const int m = popcount(subsets[r]);
    if (m < 2 || (subsets[r] & ~full_set_) != 0) {
      throw std::invalid_argument("diversity of a subset that is not a set of two or more");
    }
    top = std::max(top, m);
  }
  // Half-made levels would break the invariant: a calculation stopped by the
  // memory limit forgets everything.
  // The end of the progress comes on every way out.
  struct progress_end {
    diversity_memo& memo;
    ~progress_end() { memo.report_progress(engine_progress::end, 0, 0); }
  } ending{*this};
  report_progress(engine_progress::begin, 0, 0);
  try {
    for (size_t r = 0; r < count; ++r) {
      const uint64_t hash = hash_of(subsets[r]);
      find_or_add(budget_, level_of(popcount(subsets[r])).shards[shard_of(hash)], subsets[r], hash,
                  0);
    }
    size_t held = 0;
    for (int m = top; m >= 2; --m) {
      held += expand(m);
      report_progress(engine_progress::level, m, held);
    }
    for (int m = 2; m <= top; ++m) {
      fill(m);
      report_progress(engine_progress::level, m, held);
    }
    for (int m = 2; m <= top; ++m) index(m);
  } catch (...) {
    forget();
    throw;
  }
}

namespace {

// Closest pairs of a level's new subsets, its pieces shared out among the
// threads.
void find_closest_pairs(const diversity_memo& memo, memory_budget& budget, shard* shards,
                        const std::vector<piece>& pieces, int threads) {
  std::atomic<size_t> next{0};
  on_threads(budget, threads, [&](int) {
    for (size_t k = next++; k < pieces.size(); k = next++) {
      shard& s = shards[pieces[k].shard];
      for (size_t e = pieces[k].begin; e < pieces[k].end; ++e) {
        s.pair[e] = static_cast<uint16_t>(memo.closest_pair(s.masks[e], s.pair[e]));
      }
    }
  });
}

// Thread t's part of adding the children of a level's new subsets one size
// down: the shards below whose number is t modulo the threads, the children
// added in the order of the level, whatever the threads.
void add_children(const diversity_memo& memo, memory_budget& budget, shard* shards, shard* below,
                  size_t total, int threads, int t) {
  // Most levels end up about as large as the one above: each table is
  // sized for that at once instead of growing on the way.
  const size_t expected = total / shard_count;
  for (size_t d = static_cast<size_t>(t); d < shard_count; d += static_cast<size_t>(threads)) {
    shard& target = below[d];
    reserve_slots(budget, target, target.masks.size() + expected);
  }

  struct pending {
    element_set mask;
    uint64_t hash;
    shard* target;
    uint32_t* child;
    uint16_t start;
  };
  // Each insertion probes a random slot, then a random entry: the slot is
  // prefetched when the child is queued, its entry halfway, and the
  // insertion made when the queue has moved on by its length.
  constexpr size_t ahead = 16;
  pending queue[ahead];
  size_t queued = 0;
  const auto owner = static_cast<size_t>(threads);
  const auto mine = static_cast<size_t>(t);
  for (size_t from = 0; from < shard_count; ++from) {
    shard& s = shards[from];
    for (size_t e = s.done; e < s.masks.size(); ++e) {
      const size_t p = s.pair[e];
      const element_set mask = s.masks[e];
      const element_set children[2] = {mask & ~element_bit(memo.pair_first(p)),
                                       mask & ~element_bit(memo.pair_second(p))};
      for (size_t side = 0; side < 2; ++side) {
        const element_set child = children[side];
        const uint64_t hash = hash_of(child);
        const size_t target = shard_of(hash);
        if (target % owner != mine) continue;
        pending& slot = queue[queued % ahead];
        if (queued >= ahead) {
          *slot.child = find_or_add(budget, *slot.target, slot.mask, slot.hash, slot.start);
        }
        slot = pending{child, hash, &below[target], &s.children[2 * (e - s.done) + side],
                       static_cast<uint16_t>(p + 1)};
        prefetch_slot(*slot.target, hash);
        if (queued >= ahead / 2) {
          const pending& half = queue[(queued - ahead / 2) % ahead];
          prefetch_entry(*half.target, half.hash);
        }
        ++queued;
      }
    }
  }
  for (size_t k = queued > ahead ? queued - ahead : 0; k < queued; ++k) {
    const pending& slot = queue[k % ahead];
    *slot.child = find_or_add(budget, *slot.target, slot.mask, slot.hash, slot.start);
  }
}

}  // namespace

size_t diversity_memo::expand(int m) {
  if (!levels_[static_cast<size_t>(m)]) return 0;
  level& lvl = *levels_[static_cast<size_t>(m)];
  const level_pieces cut(budget_, lvl.shards);
  const size_t total = cut.total();
  if (total == 0) return 0;
  const int threads = total >= parallel_threshold ? threads_ : 1;
  find_closest_pairs(*this, budget_, lvl.shards, cut.pieces(), threads);
  if (m == 2) return total;

  level& below = level_of(m - 1);
  size_t below_before = 0;
  for (const shard& d : below.shards) below_before += d.masks.size();
  for (shard& s : lvl.shards) {
    reserve_charged(budget_, s.children, 2 * (s.masks.size() - s.done));
    s.children.resize(2 * (s.masks.size() - s.done));
  }
  on_threads(budget_, threads, [&](int t) {
    add_children(*this, budget_, lvl.shards, below.shards, total, threads, t);
  });
  // Nothing more is added one level down in this pass. A level that is
  // mostly new gives back its tables until the values are in, and has them
  // built anew, at their smallest, at the end.
  size_t below_after = 0;
  for (const shard& d : below.shards) below_after += d.masks.size();
  if (below_after - below_before >= below_before) {
    for (shard& d : below.shards) release_charged(budget_, d.slots);
    below.unindexed = true;
  }
  return total;
}

void diversity_memo::index(int m) {
  if (!levels_[static_cast<size_t>(m)] || !levels_[static_cast<size_t>(m)]->unindexed) return;
  level& lvl = *levels_[static_cast<size_t>(m)];
  size_t total = 0;
  for (const shard& s : lvl.shards) total += s.masks.size();
  const int threads = total >= parallel_threshold ? threads_ : 1;
  on_threads(budget_, threads, [&](int t) {
    for (size_t d = static_cast<size_t>(t); d < shard_count; d += static_cast<size_t>(threads)) {
      if (!lvl.shards[d].masks.empty()) rebuild_slots(budget_, lvl.shards[d]);
    }
  });
  lvl.unindexed = false;
}

void diversity_memo::fill(int m) {
  if (!levels_[static_cast<size_t>(m)]) return;
  level& lvl = *levels_[static_cast<size_t>(m)];
  const level_pieces cut(budget_, lvl.shards);
  const std::vector<piece>& pieces = cut.pieces();
  const size_t total = cut.total();
  const int threads = total >= parallel_threshold ? threads_ : 1;
  const level* below = m > 2 ? levels_[static_cast<size_t>(m - 1)].get() : nullptr;
  for (shard& s : lvl.shards) {
    reserve_charged(budget_, s.values, s.masks.size());
    s.values.resize(s.masks.size());
  }

  std::atomic<size_t> next{0};
  on_threads(budget_, threads, [&](int) {
    for (size_t k = next++; k < pieces.size(); k = next++) {
      shard& s = lvl.shards[pieces[k].shard];
      const size_t end = pieces[k].end;
      if (below == nullptr) {
        for (size_t e = pieces[k].begin; e < end; ++e) {
          s.values[e] = pair_distance_[s.pair[e]];
        }
        continue;
      }
      const size_t base = s.done;
      // The value of a new entry's child, in its shard one level down.
      const auto child = [&](size_t e, size_t side) -> const double& {
        const size_t p = s.pair[e];
        const element_set mask =
            s.masks[e] & ~element_bit(side != 0 ? pair_second_[p] : pair_first_[p]);
        return below->shards[shard_of(hash_of(mask))].values[s.children[2 * (e - base) + side]];
      };
      // Children a little ahead are fetched while this one is added.
      constexpr size_t ahead = 8;
      for (size_t e = pieces[k].begin; e < end; ++e) {
        if (e + ahead < end) {
          prefetch_for_read(&child(e + ahead, 0));
          prefetch_for_read(&child(e + ahead, 1));
        }
        // The recursion's own order: the larger of the two values below, then
        // this level's closest distance.
        s.values[e] = larger_of(child(e, 0), child(e, 1)) + pair_distance_[s.pair[e]];
      }
    }
  });
  for (shard& s : lvl.shards) release_charged(budget_, s.children);
  for (shard& s : lvl.shards) s.done = s.masks.size();
}
