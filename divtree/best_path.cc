// The best path search: the exhaustive search's own order and running
// totals, with branches cut that provably cannot beat the best path so far.
#include "best_path.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "diversity_memo.h"
#include "pair_list.h"
#include "portable.h"
#include "result_tables.h"

void alloc_path_table(path_table& table, const pair_list& list) {
  const auto rows = static_cast<int32_t>(element_count(list.count) - 1);
  const auto size = static_cast<size_t>(rows);
  table.count = rows;
  table.representative.assign(size, 0);
  table.link.assign(size, 0);
  table.distance.assign(size, 0.0);
  table.cumulated.assign(size, 0.0);
}

namespace {

// A remaining set together with the running total that reached it. Every
// path below it adds the same distances to the same total, bit for bit.
template <class Set>
struct search_state {
  Set set;
  uint64_t total_bits;
  bool operator==(const search_state& other) const {
    return set == other.set && total_bits == other.total_bits;
  }
};

struct state_hash {
  size_t operator()(const search_state<element_set>& s) const {
    uint64_t h = (s.total_bits ^ (uint64_t{s.set} << 17)) * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) ^ s.set;
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull);
  }
  template <class Set>
  size_t operator()(const search_state<Set>& s) const {
    return static_cast<size_t>(set_hash(s.set) ^ (s.total_bits * 0x9E3779B97F4A7C15ull));
  }
};

uint64_t bits_of(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Keeps totals and bounds far from overflow, where the error bound below
// would not hold for partial sums.
constexpr double largest_bounded = DBL_MAX / 8;

// Integers up to here add without rounding.
constexpr double exact_below = 4503599627370496.0;  // 2^52

// V of the sets the search reaches: the memo's, always exact, or those of
// exact_values, intervals once the calculation was stopped.
value_interval value_of(diversity_memo& memo, element_set set) {
  const double v = memo.value(set);
  return value_interval{v, v, true};
}
value_interval value_of(exact_values& values, element_set set) { return values.value(set); }
value_interval value_of(exact_values& values, const element_subset& set) {
  return values.subset_value(set);
}

// The whole set, in the form the search names its sets.
element_set whole_of(diversity_memo& memo, const element_set&) { return memo.full_set(); }
element_set whole_of(const exact_values& values, const element_set&) { return values.full_set(); }
element_subset whole_of(const exact_values& values, const element_subset&) {
  return values.whole();
}

// `visit` called with an empty set of the form the values' sets take:
// element_set up to 64 elements, element_subset beyond.
template <class Visit>
auto in_its_width(const exact_values& values, const Visit& visit) {
  return values.wide() ? visit(element_subset{}) : visit(element_set{});
}

// Sets as element_set up to 64 elements, as element_subset beyond.
template <class Source, class Set>
class path_search {
 public:
  // `stop` (its deadline, its interruption), when given, ends the search.
  path_search(const pair_list& list, Source& memo, path_table& best, path_table& current,
              const engine_settings* stop = nullptr)
      : memo_(memo), best_(best), current_(current), stop_(stop) {
    double largest = 0.0;
    bool integers = true;
    for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
      largest = std::max(largest, std::fabs(list.distance[k]));
      integers = integers && list.distance[k] == std::floor(list.distance[k]);
    }
    const auto n = static_cast<double>(set_size(whole_of(memo_, Set{})));
    magnitude_ = n * largest;
    integer_distances_ = integers;
    margin_unit_ = std::ldexp(n + 2.0, -50);
    // One call knows V of every set the search can reach; later calls are
    // lookups. Stopped during it, the search does not begin; stopped later,
    // it still takes its first path, which asks for no value.
    whole_ = value_of(memo_, whole_of(memo_, Set{}));
    stopped_ = !whole_.exact;
  }

  ~path_search() { memo_.budget().release(charged_); }
  path_search(const path_search&) = delete;
  path_search& operator=(const path_search&) = delete;

  path_search_end run(int32_t level) {
    const Set all = whole_of(memo_, Set{});
    if (!stopped_) step(all, set_size(all), 0, level);
    return path_search_end{stopped_, found_, whole_};
  }

 private:
  // True when no path from `set`, entered with running total `prior`, can
  // total strictly more than the best path.
  //
  // Such a path of k <= n - 1 distances d totals t >= its exact sum, but by
  // at most gamma_k (|prior| + sum |d|) above it (recursive summation,
  // gamma_k = k u / (1 - k u), u = 2^-53). V(set) is the largest of the
  // paths' bottom-up sums (rounding is monotone, so the max passes through
  // each addition), each at most gamma_k sum |d| below its exact sum. So
  // t <= prior + V + gamma_n (|prior| + 2 n max|d|). Computing
  // (prior + V) + margin rounds twice more, by u (|prior| + |V| + margin)
  // each. margin = 8 u (n + 2) (|prior| + |V| + n max|d|) covers all of it
  // with room to spare, including its own rounding. Sums of integers below
  // 2^52 are exact, so there the margin is 0 and ties are cut too. Nothing
  // overflows: every partial sum stays below (|prior| + n max|d|) (1 +
  // gamma_n), far below the largest double.
  //
  // A value that is not exact means the calculation was stopped: the
  // search then ends, and cuts nothing on it.
  bool cannot_beat(const Set& set, double prior) {
    if (!(std::fabs(prior) <= largest_bounded) || !(magnitude_ <= largest_bounded)) return false;
    const value_interval known = value_of(memo_, set);
    if (!known.exact) {
      stopped_ = true;
      return true;
    }
    const double v = known.high;
    const bool exact = integer_distances_ && prior == std::floor(prior) &&
                       std::fabs(prior) + magnitude_ < exact_below;
    const double margin =
        exact ? 0.0 : margin_unit_ * (std::fabs(prior) + std::fabs(v) + magnitude_);
    return (prior + v) + margin <= best_total();
  }

  double best_total() const { return best_.cumulated[static_cast<size_t>(best_.count - 1)]; }

  void write_row(int32_t level, int32_t representative, int32_t link, double d, double total) {
    const auto row = static_cast<size_t>(level);
    current_.representative[row] = representative;
    current_.link[row] = link;
    current_.distance[row] = d;
    current_.cumulated[row] = total;
  }

  // The search on the remaining `set` of `size` elements, whose closest
  // pair is at or after list entry `start`; row `level` is next.
  void step(const Set& set, int size, size_t start, int32_t level) {
    if (stopped_) return;
    const bool has_prior = level > 0;
    const double prior = has_prior ? current_.cumulated[static_cast<size_t>(level - 1)] : 0.0;
    // Nothing is cut before the first path is in `best`. A state completed
    // earlier ended with every path through it at most the best total then,
    // and the best total only grows.
    const search_state<Set> state{set, bits_of(prior)};
    // Sets of three are cheaper to search again than to remember.
    const bool remember = size > 3;
    if (found_ && size > 2) {
      if (stop_asked()) {
        stopped_ = true;
        return;
      }
      if (cannot_beat(set, prior)) return;
      if (remember && completed_.count(state) != 0) return;
    }

    const size_t p = memo_.closest_pair(set, start);
    const int32_t i = memo_.pair_first(p);
    const int32_t j = memo_.pair_second(p);
    const double d = memo_.pair_distance(p);
    const double total = has_prior ? d + prior : d;

    if (size == 2) {
      write_row(level, i, j, d, total);
      if (!found_ || total > best_total()) {
        best_.representative = current_.representative;
        best_.link = current_.link;
        best_.distance = current_.distance;
        best_.cumulated = current_.cumulated;
        found_ = true;
      }
      return;
    }
    write_row(level, j, i, d, total);
    step(without(set, i), size - 1, p + 1, level + 1);
    write_row(level, i, j, d, total);
    step(without(set, j), size - 1, p + 1, level + 1);
    // A state left by the stop is not complete.
    if (remember && !stopped_) remember_completed(state);
  }

  // Values found before the stop may still come exact from the engine's
  // tables, so the search asks the clock and the interruption itself.
  bool stop_asked() const { return stop_ != nullptr && stop_requested(*stop_); }

  // The states remembered count against the calculation's memory limit.
  void remember_completed(const search_state<Set>& state) {
    // A node of the set with its key, and its bucket.
    constexpr uint64_t state_bytes = 64;
    memo_.budget().charge(state_bytes);
    charged_ += state_bytes;
    completed_.insert(state);
  }

  Source& memo_;
  path_table& best_;
  path_table& current_;
  const engine_settings* stop_;
  value_interval whole_;
  bool stopped_ = false;
  double magnitude_ = 0.0;    // n times the largest |distance|
  double margin_unit_ = 0.0;  // 8 u (n + 2)
  bool integer_distances_ = false;
  bool found_ = false;  // a complete path is in `best`
  std::unordered_set<search_state<Set>, state_hash> completed_;
  uint64_t charged_ = 0;
};

}  // namespace

void search_best_path(const pair_list& list, diversity_memo& memo, path_table& best,
                      path_table& current, int32_t level) {
  path_search<diversity_memo, element_set> search(list, memo, best, current);
  search.run(level);
}

path_search_end search_best_path(const pair_list& list, exact_values& values, path_table& best,
                                 path_table& current, int32_t level, const engine_settings& stop) {
  return in_its_width(values, [&](auto set) {
    path_search<exact_values, decltype(set)> search(list, values, best, current, &stop);
    return search.run(level);
  });
}

namespace {

// The distance from `element` to the nearest of `others`: their first pair
// in the list's order from `from` on, every pair before it being outside
// the set.
template <class Set>
double nearest_distance(const exact_values& values, int32_t element, Set set, size_t from) {
  insert(set, element);
  for (size_t p = values.closest_pair(set, from);; p = values.closest_pair(set, p + 1)) {
    if (values.pair_first(p) == element || values.pair_second(p) == element) {
      return values.pair_distance(p);
    }
  }
}

template <class Set>
void pairs_only_path_of(const exact_values& values, path_table& path) {
  Set set = whole_of(values, Set{});
  size_t from = 0;
  for (size_t row = 0;; ++row) {
    const size_t p = values.closest_pair(set, from);
    const int32_t i = values.pair_first(p);
    const int32_t j = values.pair_second(p);
    const double d = values.pair_distance(p);
    path.distance[row] = d;
    path.cumulated[row] = row == 0 ? d : d + path.cumulated[row - 1];
    if (set_size(set) == 2) {
      path.representative[row] = i;
      path.link[row] = j;
      return;
    }
    const Set rest = without(without(set, i), j);
    const bool drop_i =
        nearest_distance(values, i, rest, p + 1) <= nearest_distance(values, j, rest, p + 1);
    path.representative[row] = drop_i ? j : i;
    path.link[row] = drop_i ? i : j;
    erase(set, path.link[row]);
    from = p + 1;
  }
}

}  // namespace

void pairs_only_path(const exact_values& values, path_table& path) {
  in_its_width(values, [&](auto set) { pairs_only_path_of<decltype(set)>(values, path); });
}

namespace {

// The row of the step on `set` whose closest pair is `p`, dropping `link`.
void write_step(const exact_values& values, path_table& path, size_t row, size_t p, int32_t link) {
  const int32_t i = values.pair_first(p);
  const int32_t j = values.pair_second(p);
  const double d = values.pair_distance(p);
  path.representative[row] = link == i ? j : i;
  path.link[row] = link;
  path.distance[row] = d;
  path.cumulated[row] = row == 0 ? d : d + path.cumulated[row - 1];
}

// Down the larger lower ends: each is the total of a path the engine has
// met or proved, and one of the two sets below holds a path of it, less the
// step's distance, unless it came from the pairs-only path.
template <class Set>
void lower_ends_path_of(exact_values& values, path_table& path) {
  Set set = whole_of(values, Set{});
  size_t from = 0;
  for (size_t row = 0;; ++row) {
    const size_t p = values.closest_pair(set, from);
    const int32_t i = values.pair_first(p);
    const int32_t j = values.pair_second(p);
    if (set_size(set) == 2) {
      write_step(values, path, row, p, j);
      return;
    }
    const bool drop_i =
        value_of(values, without(set, i)).low >= value_of(values, without(set, j)).low;
    const int32_t link = drop_i ? i : j;
    write_step(values, path, row, p, link);
    erase(set, link);
    from = p + 1;
  }
}

void lower_ends_path(exact_values& values, path_table& path) {
  in_its_width(values, [&](auto set) { lower_ends_path_of<decltype(set)>(values, path); });
}

}  // namespace

void stopped_search_path(exact_values& values, path_table& path) {
  pairs_only_path(values, path);
  path_table lower_ends = path;
  lower_ends_path(values, lower_ends);
  if (lower_ends.cumulated.back() > path.cumulated.back()) path = lower_ends;
}

double recursion_total(const path_table& path) {
  auto row = static_cast<size_t>(path.count - 1);
  double total = path.distance[row];
  while (row-- > 0) total = path.distance[row] + total;
  return total;
}

exact_path best_exact_path(const pair_list& list, const engine_settings& settings, path_table& best,
                           path_table& current) {
  // One deadline for the engine and the search.
  engine_settings timed = settings;
  if (settings.time_limit > 0.0) {
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings.time_limit));
    timed.deadline = std::min(timed.deadline, std::chrono::steady_clock::now() + limit);
  }
  exact_values values(list, timed);
  const path_search_end end = search_best_path(list, values, best, current, 0, timed);
  exact_path answer;
  answer.stopped = end.stopped;
  answer.whole = end.whole;
  if (!end.stopped) return answer;
  path_table fallback;
  alloc_path_table(fallback, list);
  stopped_search_path(values, fallback);
  if (!end.found || fallback.cumulated.back() > best.cumulated.back()) best = fallback;
  answer.proven = end.whole.exact && recursion_total(best) == end.whole.low;
  return answer;
}

void search_best_path(const pair_list& list, path_table& best, path_table& current, int32_t level) {
  diversity_memo memo(list);
  search_best_path(list, memo, best, current, level);
}

exact_path find_best_path(const pair_list& list, bool exact, const engine_settings& settings,
                          path_table& best, path_table& current) {
  if (exact) return best_exact_path(list, settings, best, current);
  diversity_memo memo(list, settings);
  search_best_path(list, memo, best, current, 0);
  return exact_path{};
}
