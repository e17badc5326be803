// The search: each node is asked for its exact value or for a proof that it
// is at most a threshold, and answers from the table, from its upper bound,
// or by asking its two children.
#include "pruned_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "diversity_memo.h"  // larger_of
#include "path_beam.h"
#include "portable.h"

namespace {

// Doubles in the order of their values, as integers: neighbours differ by 1.
int64_t ordered_key(double x) {
  int64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits < 0 ? std::numeric_limits<int64_t>::min() - bits - 1 : bits;
}

double from_ordered_key(int64_t key) {
  const int64_t bits = key < 0 ? std::numeric_limits<int64_t>::min() - key - 1 : key;
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// What a table stays below: 2^23 buckets, 33 M entries in 576 MiB, the
// most in a power of two of buckets. A table that holds every subset
// expanded pays: a random tree with noise of 48 expands 2.5 times fewer in
// it than in a quarter of it, and takes half the time.
constexpr uint64_t largest_table = uint64_t{1} << 30;
// Steps below a value not found that a stopped run looks through for a
// narrower interval: 2^8 subsets at most, a few milliseconds each value.
constexpr int stop_depth = 8;
// What a stopped run's look spends at most, in distances read, over all the
// values of a wide set: its bounds cost the square of the elements each, so
// the look goes fewer steps down there (at 256 elements and 257 values,
// three), and stays within a fraction of a second past the stop.
constexpr double stop_look_budget = 268435456.0;  // 2^28
// The shares of its lower end within which each value is first proved, in
// turn, before it is searched for.
constexpr double tightening_shares[] = {0.04, 0.02, 0.01, 0.005, 0.002, 0.001};
// The work (distances read) a beam may take: the whole set's, and all the
// other values' together. A beam of width w over n elements reads about
// 4 w n^3: at 64 elements all 65 values take the full width in a few
// milliseconds each; at 200 the whole set's alone does; at 1,024 none.
constexpr double whole_beam_work = 1073741824.0;  // 2^30
constexpr double beam_work = 4294967296.0;        // 2^32

int beam_width(int n, double work) {
  const double per_width = 4.0 * n * n * static_cast<double>(n);
  return static_cast<int>(std::min(static_cast<double>(default_beam_width), work / per_width));
}
// Nodes between two looks at the clock.
constexpr uint64_t check_every = 1024;
// The first table, and the subsets expanded before the search moves to the
// full one. A table's pages are mapped as entries first touch them, each
// zeroed by the system then, and entries land in buckets at random: where
// the pages are huge (2 MiB), a few thousand entries touch nearly every page
// of the full table and cost all of its zeroing, which a search of a small
// tree would not repay. The first table's 2^16 buckets take 4.5 MiB at 64
// elements; the full one is taken once the search has expanded 2^16
// subsets, both charged from the start.
constexpr uint64_t first_buckets = uint64_t{1} << 16;
constexpr uint64_t grow_after = uint64_t{1} << 16;

// Whether the diameter sequence is below the representative bound on at
// least one in 64 of a fixed sample of subsets. On an ultrametric it is on
// all of them (it is the value there); on a random tree with noise of 5 % on
// about one in 300, and trying it on each subset the other does not prune
// took a tenth of the time for a prune in 600 tries. The sample takes about
// 2 ms on 64 elements with noise (a search there takes seconds), and stops
// as soon as the answer is yes.
template <class Set>
Set random_subset(std::mt19937_64& random, const Set& full) {
  if constexpr (set_width<Set>::words == 1) {
    return random() & full;
  } else {
    Set subset = full;
    for (uint64_t& word : subset.word) word &= random();
    return subset;
  }
}

template <class Set>
bool diameter_pays(const basic_path_bounds<Set>& bounds) {
  constexpr int samples = 512;
  std::mt19937_64 random(1);
  int below = 0;
  for (int t = 0; t < samples; ++t) {
    const Set subset = random_subset(random, bounds.full_set());
    if (set_size(subset) < 3) continue;
    const double closest = bounds.pair_distance(bounds.closest_pair(subset));
    if (bounds.diameter_bound(subset, closest) < bounds.representative_bound(subset)) ++below;
    if (below * 64 >= samples) return true;
  }
  return false;
}

}  // namespace

double child_threshold(double c, double d) {
  if (std::isinf(c)) return c;
  // A value that passes and one that does not, then halving between them:
  // fl(x + d) never decreases as x grows.
  const double start = c - d;
  double spread =
      std::max(std::max(std::fabs(c), std::fabs(d)) * std::ldexp(1.0, -50), std::ldexp(1.0, -1000));
  double low = start;
  for (double step = spread; !(low + d <= c); step *= 2) low = start - step;
  double high = start;
  for (double step = spread; high + d <= c; step *= 2) high = start + step;
  int64_t pass = ordered_key(low);
  int64_t fail = ordered_key(high);
  while (fail - pass > 1) {
    const int64_t middle = pass + (fail - pass) / 2;
    if (from_ordered_key(middle) + d <= c) {
      pass = middle;
    } else {
      fail = middle;
    }
  }
  return from_ordered_key(pass);
}

// Buckets of four entries, each a subset, its value or upper bound, and a
// byte: 0 empty, else its size, with 128 added for an exact value. A bucket
// is held by a spin lock only while it is read or written.
template <class Set>
class basic_pruned_search<Set>::table {
 public:
  explicit table(uint64_t buckets)
      : memory_(allocate_block(buckets * sizeof(bucket), true, false),
                block_release{buckets * sizeof(bucket)}),
        mask_(buckets - 1) {
    if (!memory_) throw std::bad_alloc();
    // Zeros are empty buckets with open locks; pages are only mapped as
    // entries come, huge ones where the system offers them: on 6 threads
    // fewer faults and far fewer misses of the address cache, 0.85 of the
    // processor time on a random tree with noise of 48.
    buckets_ = static_cast<bucket*>(memory_.get());
  }

  static uint64_t bytes_per_bucket() { return sizeof(bucket); }

  // The bucket of `subset` on its way into the cache, to be written.
  void prepare(const Set& subset) const { prefetch_for_write(&bucket_of(subset)); }

  // Whether `subset` is known; its value, and whether it is exact.
  bool find(const Set& subset, double& value, bool& exact) const {
    bucket& b = bucket_of(subset);
    const hold lock(b);
    for (int w = 0; w < ways; ++w) {
      if (b.kind[w] != 0 && b.mask[w] == subset) {
        value = b.value[w];
        exact = (b.kind[w] & exact_flag) != 0;
        return true;
      }
    }
    return false;
  }

  void store(const Set& subset, double value, bool exact) {
    // Sizes past 127 count as 127: among sets that large, any is worth as much.
    const auto kind =
        static_cast<uint8_t>(std::min(set_size(subset), 127) | (exact ? exact_flag : 0));
    bucket& b = bucket_of(subset);
    const hold lock(b);
    int victim = 0;
    for (int w = 0; w < ways; ++w) {
      if (b.kind[w] != 0 && b.mask[w] == subset) {
        // An exact value stays; a bound only tightens.
        if ((b.kind[w] & exact_flag) != 0 || (!exact && !(value < b.value[w]))) return;
        victim = w;
        break;
      }
      if (worth(b.kind[w]) < worth(b.kind[victim])) victim = w;
    }
    if (b.mask[victim] != subset && worth(b.kind[victim]) > worth(kind)) return;
    b.kind[victim] = kind;
    b.mask[victim] = subset;
    b.value[victim] = value;
  }

 private:
  static constexpr int ways = 4;
  static constexpr uint8_t exact_flag = 128;
  struct bucket {
    std::atomic<uint32_t> lock;
    uint8_t kind[ways];
    Set mask[ways];
    double value[ways];
  };
  // Exact values first, larger sets first: they took the most to find.
  static int worth(uint8_t kind) {
    if (kind == 0) return -1;
    return (kind & exact_flag) != 0 ? 128 + (kind & 127) : kind;
  }
  struct hold {
    explicit hold(bucket& held) : b(held) {
      while (b.lock.exchange(1, std::memory_order_acquire) != 0) {
        while (b.lock.load(std::memory_order_relaxed) != 0) {
        }
      }
    }
    ~hold() { b.lock.store(0, std::memory_order_release); }
    bucket& b;
  };
  bucket& bucket_of(const Set& subset) const { return buckets_[set_hash(subset) & mask_]; }

  struct block_release {
    size_t bytes;
    void operator()(void* block) const { free_block(block, bytes); }
  };
  std::unique_ptr<void, block_release> memory_;
  bucket* buckets_ = nullptr;
  uint64_t mask_;
};

// A subset about to be searched: its closest pair, and what is known of it.
template <class Set>
struct basic_pruned_search<Set>::prospect {
  Set subset;
  size_t pair;
  double upper;  // the exact value when `exact`
  bool exact;
  bool has_diameter_bound;        // whether `upper` holds the diameter sequence
  bool has_representative_bound;  // whether it holds the representative bound
};

template <class Set>
struct basic_pruned_search<Set>::outcome {
  double value;  // exact, or an upper bound at most the threshold asked
  bool exact;
};

// A thread's search of one value. A thread with no value of its own left
// helps one still searched: it takes the other child first at the depths
// where its number (from 1) has a bit, so that it proves other parts of the
// same tree first and leaves them in the table, and it gives up once the
// value is found.
template <class Set>
struct basic_pruned_search<Set>::worker {
  uint64_t nodes = 0;
  unsigned helper = 0;                       // 0: the value's own search
  int root_size = 0;                         // of the subset whose value is searched
  const std::atomic<bool>* found = nullptr;  // whether the value is found
  // On the calling thread, while threads are to spare: starts them (the
  // calling thread owns them).
  std::function<void()>* start_helpers = nullptr;
};

namespace {

// A helper's search whose value another search has found.
struct value_found {};

// The depths from the root at which a helper's order may differ.
constexpr int helper_depths = 8;

}  // namespace

template <class Set>
basic_pruned_search<Set>::basic_pruned_search(const pair_list& list,
                                              const engine_settings& settings)
    : bounds_(list),
      prune_(!bounds_.has_negative_zero()),
      diameter_(prune_ && diameter_pays(bounds_)),
      threads_(std::max(1, settings.threads)),
      settings_(settings),
      budget_(settings.memory_limit, (uint64_t{16} << 20) + settings.memory_limit / 16) {
  // The bounds of a wide set take megabytes (a matrix of its width squared,
  // its pairs): they count too. Those of 64 elements take a few dozen KiB.
  if constexpr (set_width<Set>::words > 1) budget_.charge(bounds_.memory_bytes());
  // Half of what the limit leaves (divtree's path search remembers states
  // beside it), and never more entries than the cap holds at 64 elements.
  const uint64_t room = std::min((budget_.usable() - budget_.used()) / 2,
                                 largest_table * table::bytes_per_bucket() /
                                     basic_pruned_search<element_set>::table::bytes_per_bucket());
  uint64_t buckets = 64;
  if (room < buckets * table::bytes_per_bucket()) throw memory_limit_exceeded(budget_.limit());
  while (buckets * 2 * table::bytes_per_bucket() <= room) buckets *= 2;
  const uint64_t first = std::min(buckets, first_buckets);
  budget_.charge((buckets + (first < buckets ? first : 0)) * table::bytes_per_bucket());
  first_table_ = std::make_unique<table>(first);
  table_.store(first_table_.get());
  full_buckets_ = first < buckets ? buckets : 0;
  grown_.store(full_buckets_ == 0);
}

// Once: the full table, which entries go to from now on. Where the system
// refuses it, the first table stays.
template <class Set>
void basic_pruned_search<Set>::grow() {
  const std::lock_guard<std::mutex> hold(grow_lock_);
  if (grown_.load()) return;
  grown_.store(true);
  try {
    full_table_ = std::make_unique<table>(full_buckets_);
  } catch (const std::bad_alloc&) {
    return;
  }
  table_.store(full_table_.get(), std::memory_order_release);
}

template <class Set>
bool basic_pruned_search<Set>::find(const Set& subset, double& value, bool& exact) const {
  const table& now = cache();
  if (now.find(subset, value, exact)) return true;
  return &now != first_table_.get() && first_table_->find(subset, value, exact);
}

template <class Set>
basic_pruned_search<Set>::~basic_pruned_search() = default;

template <class Set>
void basic_pruned_search<Set>::report(engine_progress::stage_kind stage) {
  if (!settings_.progress) return;
  const std::unique_lock<std::mutex> hold(progress_lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  engine_progress at;
  at.stage = stage;
  at.subsets = static_cast<size_t>(nodes());
  at.memory = budget_.used();
  at.limit = budget_.limit();
  at.method = "pruned search";
  at.values_done = values_done_.load(std::memory_order_relaxed);
  at.values_total = values_total_;
  at.widest = widest_.load(std::memory_order_relaxed);
  settings_.progress(at);
}

template <class Set>
typename basic_pruned_search<Set>::prospect basic_pruned_search<Set>::look(const Set& subset,
                                                                           size_t from) const {
  const size_t p = bounds_.closest_pair(subset, from);
  const double d = bounds_.pair_distance(p);
  const int size = set_size(subset);
  if (size == 2) return prospect{subset, p, d, true, true, true};
  // The buckets of its children, in case it is expanded, fetched side by
  // side: about half the subsets looked at are, and their bounds take long
  // enough to hide the fetch. Every subset searched was looked at first, and
  // the children of three elements are pairs, never looked for.
  if (size > 3) {
    table& t = cache();
    t.prepare(without(subset, bounds_.pair_first(p)));
    t.prepare(without(subset, bounds_.pair_second(p)));
  }
  double known = HUGE_VAL;
  bool exact = false;
  if (find(subset, known, exact) && exact) {
    return prospect{subset, p, known, true, true, true};
  }
  if (!prune_) return prospect{subset, p, HUGE_VAL, false, true, true};
  // A bound an earlier proof left is at most both bounds (its node took them
  // before it was expanded), so neither is worth computing again.
  if (known < HUGE_VAL) return prospect{subset, p, known, false, true, true};
  // The representative bound first: on trees with noise it is the tighter,
  // and the child searched first is chosen by it (a quarter fewer subsets
  // expanded than by the diameter sequence). The diameter sequence, exact on
  // an ultrametric, only where the first does not prune.
  return prospect{subset, p, bounds_.representative_bound(subset), false, false, true};
}

template <class Set>
void basic_pruned_search<Set>::count_node(worker& self) {
  if (++self.nodes % check_every != 0) return;
  const uint64_t done = nodes_.fetch_add(check_every, std::memory_order_relaxed) + check_every;
  if (done >= grow_after && !grown_.load(std::memory_order_relaxed)) grow();
  report(engine_progress::level);
  if (stopping_.load(std::memory_order_relaxed) || stop_requested(settings_) ||
      (settings_.stop_after_subsets != 0 && done >= settings_.stop_after_subsets)) {
    stopping_.store(true, std::memory_order_relaxed);
    throw calculation_stopped();
  }
  if (self.start_helpers != nullptr && done >= helpers_after) {
    // Once only: the threads started now take part to the end.
    const std::function<void()> start = std::move(*self.start_helpers);
    self.start_helpers = nullptr;
    start();
  }
  if (self.found != nullptr && self.found->load(std::memory_order_relaxed)) throw value_found();
}

// Invariant: the answer is V(node) exactly, or a bound b >= V(node) with
// b <= threshold. Each branch below says why.
template <class Set>
typename basic_pruned_search<Set>::outcome basic_pruned_search<Set>::search(const prospect& asked,
                                                                            double threshold,
                                                                            worker& self) {
  if (asked.exact) return outcome{asked.upper, true};
  if (asked.upper <= threshold) return outcome{asked.upper, false};
  prospect node = asked;
  if (!node.has_representative_bound) {
    node.upper = std::min(node.upper, bounds_.representative_bound(node.subset));
    node.has_representative_bound = true;
    if (node.upper <= threshold) return outcome{node.upper, false};
  }
  if (!node.has_diameter_bound && diameter_) {
    node.upper =
        std::min(node.upper, bounds_.diameter_bound(node.subset, bounds_.pair_distance(node.pair)));
    node.has_diameter_bound = true;
    if (node.upper <= threshold) return outcome{node.upper, false};
  }
  count_node(self);
  const size_t p = node.pair;
  const double d = bounds_.pair_distance(p);
  const int32_t x = bounds_.pair_first(p);
  const Set without_first = without(node.subset, x);
  const Set without_second = without(node.subset, bounds_.pair_second(p));
  const prospect a = look(without_first, p + 1);
  const prospect b = look(without_second, p + 1);
  // The child that may well be the larger first, an exact value before a
  // bound: the other is then asked only to stay below it.
  bool second_first = b.exact != a.exact ? b.exact : b.upper > a.upper;
  if (self.helper != 0) {
    const int depth = self.root_size - set_size(node.subset);
    if (depth < helper_depths && (self.helper >> depth & 1) != 0) second_first = !second_first;
  }
  const prospect& one = second_first ? b : a;
  const prospect& other = second_first ? a : b;
  const double below = prune_ ? child_threshold(threshold, d) : -HUGE_VAL;

  outcome result{0.0, false};
  const outcome first = search(one, below, self);
  if (first.exact) {
    const double enough = prune_ ? std::max(below, first.value) : -HUGE_VAL;
    const outcome next = search(other, enough, self);
    if (next.exact) {
      // Both known: the recursion's own operation, in its own order.
      const double va = second_first ? next.value : first.value;
      const double vb = second_first ? first.value : next.value;
      result = outcome{larger_of(va, vb) + d, true};
    } else if (first.value >= enough) {
      // The other is at most this one: equal values have equal bits (no -0.0).
      result = outcome{first.value + d, true};
    } else {
      // Both at most `below`, so the node at most its threshold.
      result = outcome{std::max(first.value, next.value) + d, false};
    }
  } else {
    const outcome next = search(other, below, self);
    if (next.exact && next.value > first.value) {
      // The first is at most its bound, below this one.
      result = outcome{next.value + d, true};
    } else {
      result = outcome{std::max(first.value, next.value) + d, false};
    }
  }
  if (!result.exact) result.value = std::min(result.value, node.upper);
  cache().store(node.subset, result.value, result.exact);
  return result;
}

// One call of evaluate(): the values asked, what is known of each so far,
// and the steps that narrow them, each side by side on the threads. The
// values and their lower ends are under value_lock_; the first failure of a
// thread under failure_lock_.
template <class Set>
class basic_pruned_search<Set>::evaluation {
 public:
  evaluation(basic_pruned_search& search, const Set* subsets, size_t count,
             std::vector<value_interval>& values)
      : search_(search),
        subsets_(subsets),
        count_(count),
        values_(values),
        found_(count),
        lows_(count) {
    // Every search of a value gives the same bits, whichever thread ends it.
    for (size_t r = 0; r < count_; ++r) {
      lows_[r] = values_[r].low;
      found_[r].store(values_[r].exact);
      if (values_[r].exact) ++search_.values_done_;
    }
    for (const value_interval& v : values_) scale_ = std::max(scale_, std::fabs(v.high));
    measure_widest();
  }

  // The lower ends first: a beam's path is far nearer V than the greedy
  // path, and the proofs below are taken within a share of it. Then every
  // value within a share of its lower end, a phase for each share, so that a
  // run stopped early has narrow intervals everywhere: a proof that V is at
  // most c prunes far more than a search for V itself, and where V is above
  // c the search gives V. The first value asked (the whole set, which every
  // loss holds) on all the threads before the others, share by share. Last
  // each value itself. Rethrows the first failure of a thread.
  void run() {
    if (search_.prune_) {
      each_open_value([this](size_t r, worker&) { raise_low(r); });
      for (const double share : tightening_shares) {
        const attempt within = [this, share](size_t r, worker& self) {
          search_within(r, share, self);
        };
        run_phase(within, 0, 1);
        run_phase(within, 1, count_);
      }
    }
    run_phase([this](size_t r, worker& self) { settle(r, self); }, 0, count_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  using attempt = std::function<void(size_t, worker&)>;

  // The widest interval left, for the progress line; under value_lock_.
  void measure_widest() {
    double widest = 0.0;
    for (size_t r = 0; r < count_; ++r) {
      if (!found_[r].load()) widest = std::max(widest, values_[r].high - values_[r].low);
    }
    search_.widest_.store(scale_ > 0.0 ? widest / scale_ : 0.0, std::memory_order_relaxed);
  }

  void give(size_t r, double value) {
    const std::lock_guard<std::mutex> hold(value_lock_);
    if (found_[r].load()) return;
    values_[r] = value_interval{value, value, true};
    found_[r].store(true);
    ++search_.values_done_;
    measure_widest();
  }

  // In a handler: the exception being handled ends the call.
  void fail() {
    search_.stopping_.store(true);
    const std::lock_guard<std::mutex> hold(failure_lock_);
    if (!failure_) failure_ = std::current_exception();
  }

  // A pass over the values not found, side by side on the threads.
  void each_open_value(const attempt& visit) {
    std::atomic<size_t> taken{0};
    const auto pass = [&] {
      worker self;
      try {
        for (size_t r = taken++; r < count_ && !search_.stopping_.load(); r = taken++) {
          if (found_[r].load()) continue;
          self.root_size = set_size(subsets_[r]);
          visit(r, self);
        }
      } catch (const calculation_stopped&) {
        search_.stopping_.store(true);
      } catch (...) {
        fail();
      }
      search_.nodes_.fetch_add(self.nodes % check_every, std::memory_order_relaxed);
    };
    std::vector<std::thread> helpers_of_pass;
    const size_t threads = std::min<size_t>(static_cast<size_t>(search_.threads_), count_);
    try {
      for (size_t t = 1; t < threads; ++t) helpers_of_pass.emplace_back(pass);
    } catch (const std::system_error&) {
      // Fewer threads than asked: those running do the work.
    }
    pass();
    for (std::thread& t : helpers_of_pass) t.join();
  }

  // A beam's path through subset r, where it raises the lower end.
  void raise_low(size_t r) {
    const int width = beam_width(
        set_size(subsets_[r]), r == 0 ? whole_beam_work : beam_work / static_cast<double>(count_));
    if (width == 0) return;
    const double total = best_beam_path(search_.bounds_, subsets_[r], width).total;
    const std::lock_guard<std::mutex> hold(value_lock_);
    if (!(total > lows_[r])) return;
    lows_[r] = values_[r].low = total;
    if (lows_[r] == values_[r].high && search_.prune_) {
      values_[r].exact = true;
      found_[r].store(true);
      ++search_.values_done_;
    }
    measure_widest();
  }

  // A phase: each value not found is searched by the first thread to take
  // it; threads with none left help those still searched (taking the other
  // child first at some of the first steps), and the first search to end
  // settles the value for the phase. `search_one` makes one search of a value.
  void run_phase(const attempt& search_one, size_t first, size_t end) {
    end = std::min(end, count_);
    if (first >= end || search_.stopping_.load()) return;
    std::atomic<size_t> next{first};
    std::vector<std::atomic<bool>> done(count_);
    std::vector<unsigned> helpers(count_, 0);
    for (size_t r = 0; r < count_; ++r) {
      done[r].store(r < first || r >= end || found_[r].load());
    }
    std::function<void()> start_helpers;
    const auto work = [&](bool calling_thread) {
      worker self;
      if (calling_thread && start_helpers) self.start_helpers = &start_helpers;
      try {
        for (;;) {
          size_t r = next++;
          self.helper = 0;
          if (r < end) {
            if (done[r].load() || found_[r].load()) continue;
          } else {
            // The value still searched with the fewest helpers.
            const std::lock_guard<std::mutex> hold(value_lock_);
            r = count_;
            for (size_t k = 0; k < count_; ++k) {
              if (!done[k].load() && !found_[k].load() &&
                  (r == count_ || helpers[k] < helpers[r])) {
                r = k;
              }
            }
            if (r == count_) break;
            self.helper = ++helpers[r];
          }
          self.root_size = set_size(subsets_[r]);
          self.found = &done[r];
          try {
            search_one(r, self);
            done[r].store(true);
          } catch (const value_found&) {
          }
          self.found = nullptr;
          if (self.helper != 0) {
            const std::lock_guard<std::mutex> hold(value_lock_);
            --helpers[r];
          }
        }
      } catch (const calculation_stopped&) {
        search_.stopping_.store(true);
      } catch (...) {
        fail();
      }
      search_.nodes_.fetch_add(self.nodes % check_every, std::memory_order_relaxed);
    };
    // A thread for each value at first; the rest of the threads join in once
    // the search has expanded enough subsets to be worth their start (a value
    // the table or its bounds give at once is not).
    const int all_threads = search_.threads_;
    const int threads =
        static_cast<int>(std::min<size_t>(static_cast<size_t>(all_threads), end - first));
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(all_threads));
    const auto start = [&](int how_many) {
      try {
        for (int t = 0; t < how_many; ++t) workers.emplace_back(work, false);
      } catch (const std::system_error&) {
        // Fewer threads than asked: those running do the work.
      }
    };
    start(threads - 1);
    if (threads < all_threads) {
      start_helpers = [&start, all_threads, threads] { start(all_threads - threads); };
    }
    work(true);
    for (std::thread& w : workers) w.join();
  }

  // One search of value r within `share` of its lower end: its value, or a
  // bound at most that far above the lower end.
  void search_within(size_t r, double share, worker& self) {
    double target = 0.0;
    {
      const std::lock_guard<std::mutex> hold(value_lock_);
      target = lows_[r] + share * std::fabs(lows_[r]);
      if (!(target < values_[r].high)) return;
    }
    const outcome result = search_.search(search_.look(subsets_[r], 0), target, self);
    if (result.exact) {
      give(r, result.value);
    } else {
      const std::lock_guard<std::mutex> hold(value_lock_);
      values_[r].high = std::min(values_[r].high, result.value);
      measure_widest();
    }
  }

  // Value r itself. A path's total is never above V: just below it, the
  // search must answer exactly; without pruning it always does.
  void settle(size_t r, worker& self) {
    const double threshold = search_.prune_ ? std::nextafter(lows_[r], -HUGE_VAL) : -HUGE_VAL;
    outcome result = search_.search(search_.look(subsets_[r], 0), threshold, self);
    if (!result.exact) result = search_.search(search_.look(subsets_[r], 0), -HUGE_VAL, self);
    give(r, result.value);
  }

  basic_pruned_search& search_;
  const Set* subsets_;
  size_t count_;
  std::vector<value_interval>& values_;
  std::vector<std::atomic<bool>> found_;  // whether value r is exact
  std::vector<double> lows_;              // the lower ends the proofs start from
  double scale_ = 0.0;                    // the largest upper end at the start
  std::mutex value_lock_;
  std::exception_ptr failure_;
  std::mutex failure_lock_;
};

template <class Set>
bool basic_pruned_search<Set>::evaluate(const Set* subsets, size_t count,
                                        std::vector<value_interval>& values) {
  values.assign(count, value_interval{});
  for (size_t r = 0; r < count; ++r) {
    if (set_size(subsets[r]) < 2 || !includes(bounds_.full_set(), subsets[r])) {
      throw std::invalid_argument("diversity of a subset that is not a set of two or more");
    }
    values[r] = bounds_.interval(subsets[r]);
  }
  values_total_ = count;
  values_done_.store(0);
  stopping_.store(false);

  struct progress_end {
    const progress_callback& progress;
    ~progress_end() {
      if (!progress) return;
      engine_progress at;
      at.stage = engine_progress::end;
      progress(at);
    }
  } ending{settings_.progress};
  report(engine_progress::begin);
  evaluation(*this, subsets, count, values).run();
  report(engine_progress::level);
  return narrow_open_values(subsets, count, values);
}

// The values a stopped run left open, each narrowed by a look a few steps
// down; true when none was left open.
template <class Set>
bool basic_pruned_search<Set>::narrow_open_values(const Set* subsets, size_t count,
                                                  std::vector<value_interval>& values) const {
  std::unordered_map<Set, value_interval, set_hasher> seen;
  bool all_exact = true;
  int depth = stop_depth;
  if constexpr (set_width<Set>::words > 1) {
    const double n = set_size(bounds_.full_set());
    const double per_value = stop_look_budget / (n * n * static_cast<double>(count));
    depth = per_value < 2.0 ? 0 : std::min(stop_depth, static_cast<int>(std::log2(per_value)));
  }
  for (size_t r = 0; r < count; ++r) {
    if (values[r].exact) continue;
    const value_interval v = narrowed(subsets[r], depth, seen);
    values[r].low = std::max(values[r].low, v.low);
    values[r].high = std::min(values[r].high, v.high);
    values[r].exact = v.exact;
    all_exact = all_exact && v.exact;
  }
  return all_exact;
}

// What the table and the bounds tell of a subset a few steps down: each
// end of the interval passes through the recursion's own operation, which
// keeps its side (rounding is monotone), and two exact children give the
// exact value.
template <class Set>
value_interval basic_pruned_search<Set>::narrowed(
    const Set& subset, int depth, std::unordered_map<Set, value_interval, set_hasher>& seen) const {
  const size_t p = bounds_.closest_pair(subset);
  const double d = bounds_.pair_distance(p);
  if (set_size(subset) == 2) return value_interval{d, d, true};
  const auto at = seen.find(subset);
  if (at != seen.end()) return at->second;
  double known = HUGE_VAL;
  bool exact = false;
  value_interval v;
  if (find(subset, known, exact) && exact) {
    v = value_interval{known, known, true};
  } else {
    v.low = bounds_.path_total(subset);
    v.high = std::min(known, bounds_.upper(subset, d));
    if (depth > 0) {
      const value_interval a = narrowed(without(subset, bounds_.pair_first(p)), depth - 1, seen);
      const value_interval b = narrowed(without(subset, bounds_.pair_second(p)), depth - 1, seen);
      if (a.exact && b.exact) {
        const double value = larger_of(a.low, b.low) + d;
        v = value_interval{value, value, true};
      } else {
        v.low = std::max(v.low, std::max(a.low, b.low) + d);
        v.high = std::min(v.high, std::max(a.high, b.high) + d);
      }
    }
  }
  seen.emplace(subset, v);
  return v;
}

template class basic_pruned_search<element_set>;
template class basic_pruned_search<wide_set<2>>;
template class basic_pruned_search<wide_set<4>>;
template class basic_pruned_search<wide_set<8>>;
template class basic_pruned_search<wide_set<16>>;
