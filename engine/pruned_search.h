// V of subsets of one set by a search that proves bounds instead of visiting
// every subset: V(S) = d + max(V(S-i), V(S-j)), and the child that is not
// the larger is never needed once an upper bound of it is at most what the
// other gives. Every value is the plain recursion's, bit for bit.
//
// Thresholds instead of margins: a child is asked "at most c?" with the
// largest c such that fl(c + d) stays at or below its parent's threshold, so
// a proof about the child is a proof about the parent in the same
// floating-point arithmetic. Equal values can differ in the sign of zero,
// so a set with a distance of -0.0 runs unpruned.
//
// The table of known values and bounds is a cache, not the state: every
// entry can be computed again. Its size is fixed from the memory limit,
// buckets of four entries replace the least worth keeping (exact values of
// large sets are kept first), so a run never passes the limit; only time
// limits it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "bit_set.h"
#include "engine_settings.h"
#include "pair_list.h"
#include "path_bounds.h"
#include "result_tables.h"  // value_interval

template <class Set>
class basic_pruned_search {
 public:
  // Throws memory_limit_exceeded when the limit leaves no room for a table.
  basic_pruned_search(const pair_list& list, const engine_settings& settings);
  ~basic_pruned_search();
  basic_pruned_search(const basic_pruned_search&) = delete;
  basic_pruned_search& operator=(const basic_pruned_search&) = delete;

  // V of each subset (two or more elements of the set), one search per subset
  // side by side on the threads over the one table; a thread with no subset of
  // its own left helps a search still running (and, with fewer subsets than
  // threads, the rest join in after `helpers_after` subsets expanded). When
  // the deadline passes or the interruption comes, every subset not done keeps
  // its interval from the start (a path's total, the upper bound) and the call
  // returns false; true when all are exact.
  bool evaluate(const Set* subsets, size_t count, std::vector<value_interval>& values);

  static constexpr uint64_t helpers_after = uint64_t{1} << 14;

  const basic_path_bounds<Set>& bounds() const { return bounds_; }
  // Subsets expanded so far.
  uint64_t nodes() const { return nodes_.load(std::memory_order_relaxed); }
  uint64_t memory_used() const { return budget_.used(); }
  // The budget the table is charged to, shared with a caller's own tables.
  memory_budget& budget() { return budget_; }

 private:
  // Wider keys size their table from the entries of the narrowest.
  template <class>
  friend class basic_pruned_search;
  class table;
  class evaluation;
  struct prospect;
  struct outcome;
  struct worker;

  prospect look(const Set& subset, size_t from) const;
  outcome search(const prospect& node, double threshold, worker& self);
  void count_node(worker& self);
  // The table entries go to now; a subset is looked for there, then in the
  // first table if that was outgrown.
  table& cache() const { return *table_.load(std::memory_order_acquire); }
  bool find(const Set& subset, double& value, bool& exact) const;
  void grow();
  bool narrow_open_values(const Set* subsets, size_t count,
                          std::vector<value_interval>& values) const;
  value_interval narrowed(const Set& subset, int depth,
                          std::unordered_map<Set, value_interval, set_hasher>& seen) const;
  void report(engine_progress::stage_kind stage);

  basic_path_bounds<Set> bounds_;
  bool prune_;
  bool diameter_;  // whether the diameter sequence is worth trying
  int threads_;
  engine_settings settings_;
  memory_budget budget_;
  // A search starts in a small table and moves to the full one once it has
  // expanded enough subsets to pay for mapping it in; both are charged from
  // the start.
  std::unique_ptr<table> first_table_;
  std::unique_ptr<table> full_table_;
  std::atomic<table*> table_{nullptr};
  uint64_t full_buckets_ = 0;
  std::atomic<bool> grown_{false};
  std::mutex grow_lock_;
  std::atomic<uint64_t> nodes_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> values_done_{0};
  std::atomic<double> widest_{0.0};
  size_t values_total_ = 0;
  std::mutex progress_lock_;
};

// Sets of up to 64 elements.
class pruned_search : public basic_pruned_search<element_set> {
 public:
  using basic_pruned_search<element_set>::basic_pruned_search;
};

extern template class basic_pruned_search<element_set>;
extern template class basic_pruned_search<wide_set<2>>;
extern template class basic_pruned_search<wide_set<4>>;
extern template class basic_pruned_search<wide_set<8>>;
extern template class basic_pruned_search<wide_set<16>>;

// The largest x such that fl(x + d) <= c (c itself when infinite): a child
// at most x keeps its parent, whose closest distance is d, at most c.
double child_threshold(double c, double d);
