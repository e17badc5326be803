// V of any subset of one sorted pair list's set of up to 64 elements,
// remembered across calls: the one place where V of a subset is computed.
//
// Invariant: V is a pure function of the subset, so a value computed once is
// the value of every later request. The closest pair of a subset is the
// first entry of the one sorted list whose two elements are both present: a
// filtered copy keeps the order, so that entry is the subset's own entry 0.
// A child's entry can only lie after its parent's, since every earlier entry
// already misses an element of the parent. Values are filled bottom up, level
// by level (a level is a subset size), with the same operations in the same
// order as the recursion: larger_of(V(without first), V(without second)) + d.
//
// A level's subsets are held in a table whose slots are the masks themselves
// (8 bytes a slot, at a load of 4/5 to 9/10 when its size is planned from the
// share of new children one level up), and a subset's slot is its index: a
// probe reads one cache line. While a calculation runs, each new subset holds
// the start of its closest-pair scan (in its word's spare bits, or 2 bytes
// beside it past 53 elements) until its level is expanded, then its closest
// pair and its two children's slots (10 bytes) until its value is filled;
// values are held by slot. By default the tables and the values of every level
// are kept for later requests: 16 bytes a slot, about 24 bytes a subset at the
// peak; a last request (evaluate_keeping_only_these) adds to them only its own
// values. A memo told which values it will be asked for (keep_only_values_of)
// gives back each level's table once its children are made, and each level's
// values once the level above is filled, to a pool of a few blocks that the
// next arrays reuse instead of fresh pages: 10 bytes a subset beside the
// tables of the two levels being expanded, the values of the two being filled
// and the pool, 11 to 15 bytes a subset at the peak on random sets. Beside
// them, while a level is shared out, each worker thread (its stack, its own
// data); and the limit leaves a share to the program and the allocator, a
// little larger with each allocator arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bit_set.h"  // element_set
#include "engine_settings.h"
#include "pair_list.h"
#include "sorted_pairs.h"

struct pair_list;
class worker_pool;

// The largest set the engine holds: one bit of a mask per element.
constexpr int32_t max_engine_elements = 64;

constexpr element_set element_bit(int32_t element) { return element_set{1} << element; }

// The fewest bytes a subset whose value is kept can take: its mask and its
// value, in a table at most 9/10 full.
constexpr double least_bytes_per_kept_subset = 16.0 / 0.9;

// The elements that appear in a list. Throws std::invalid_argument for an
// index the masks cannot hold.
element_set elements_of(const pair_list& list);

double larger_of(double a, double b);

class diversity_memo {
 public:
  // REQUIRES: every element index of `list` is below 64 and every pair of
  // its set is in it.
  explicit diversity_memo(const pair_list& list, const engine_settings& settings = {});
  ~diversity_memo();
  diversity_memo(const diversity_memo&) = delete;
  diversity_memo& operator=(const diversity_memo&) = delete;

  // REQUIRES: `subset` holds at least two elements of the list's set.
  // Throws memory_limit_exceeded before the engine would pass its limit.
  double value(element_set subset);

  // Makes the values of all `subsets` known at once (the threads share the
  // work of each level). Same requirements as value().
  void evaluate(const element_set* subsets, size_t count);

  // Forgets every subset and gives back their memory.
  void forget();

  // The subsets whose values the caller will ask for: the first request
  // makes them all known at once, and the memo keeps their values alone.
  // A subset asked later that is not among them costs a calculation of its
  // own, and its value is kept too. What the memo knew is forgotten. Same
  // requirements as value().
  void keep_only_values_of(const std::vector<element_set>& roots);

  // Makes the values of all `subsets` known at once, as evaluate() does,
  // but keeps, of the new subsets its calculation meets, only theirs: for
  // a last request, whose subsets no later one looks up. What the memo knew
  // before is used and kept. Same requirements as value().
  void evaluate_keeping_only_these(const element_set* subsets, size_t count);

  // Index of the closest pair of `subset` in the list: the first entry at or
  // after `from` whose two elements are both in it. REQUIRES: no entry
  // before `from` has both, and `subset` has two elements of the set.
  size_t closest_pair(element_set subset, size_t from) const {
    return pairs_.closest_pair(subset, from);
  }
  int32_t pair_first(size_t pair) const { return pairs_.first(pair); }
  int32_t pair_second(size_t pair) const { return pairs_.second(pair); }
  double pair_distance(size_t pair) const { return pairs_.distance(pair); }

  element_set full_set() const { return full_set_; }
  // Distinct subsets whose value is known; for a memo that keeps only the
  // values asked for, the distinct subsets its calculations held.
  size_t subset_count() const;
  // Bytes the engine holds, as charged to its budget.
  uint64_t memory_used() const { return budget_.used(); }
  // The budget the engine charges, shared with a caller's own tables.
  memory_budget& budget() { return budget_; }

 private:
  struct level;
  class calculation;

  // Where a known value is, or nullptr.
  const double* known(element_set subset) const;
  void run_evaluation(const element_set* subsets, size_t count, bool keep_levels);
  // The kept level of size m, made when first needed.
  level& kept_level(int m);
  // Room in a kept level for `total` subsets.
  void make_room(level& lvl, size_t total, element_set key_bits);
  // Values found by a calculation that kept no level, kept now.
  void remember(const std::vector<std::pair<element_set, double>>& found);
  void report_progress(engine_progress::stage_kind stage, int size, size_t subsets);
  // The threads that share a level's passes, started when first needed.
  worker_pool& workers();

  memory_budget budget_;
  int threads_;
  size_t work_per_thread_;
  progress_callback progress_;
  sorted_pairs<element_set> pairs_;
  element_set full_set_ = 0;
  std::vector<std::unique_ptr<level>> levels_;  // indexed by subset size
  // Only the values of these subsets are kept, when not empty.
  std::vector<element_set> roots_;
  // Their values, sorted by subset, once known.
  charged_vector<std::pair<element_set, double>> root_values_{budget_};
  // Subsets held by calculations whose levels were not kept, beside those
  // in the levels.
  size_t calculated_ = 0;
  std::unique_ptr<worker_pool> workers_;
};

// `set` and each set one element less, the values divdrop asks for.
std::vector<element_set> set_and_each_one_less(element_set set);

// V of the set the list describes (at least one pair, element indices below
// 64). Bit for bit the value of the plain closest-pair recursion.
double diversity(const pair_list& list);
