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
// Held per distinct subset: its 64-bit mask (8 bytes), its value (8 bytes,
// allocated when its level's values are filled), the index of its closest
// pair (2 bytes; 2016 pairs at most) and its slot in its level's hash table
// (4 bytes at a load of 3/8 to 3/4; entry and six bits of the hash, so most
// probes read no mask). While a level waits for its values, the entries of
// each subset's two children (8 bytes): the values are then read by index,
// and the children's entries are given back level by level as values come
// in. A level that is mostly new gives back its table once it is complete
// and has it built anew, at its smallest, at the end of the pass, so that at
// most one level's table and the waiting children are held beside masks and
// values. That is 24 to 32 bytes, with the tables' slack. Beside them, while
// a level is shared out, each worker thread (its stack, its own data) and
// the list of the level's pieces; and the limit leaves a share to the
// program and the allocator, a little larger with each allocator arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine_settings.h"
#include "pair_list.h"

struct pair_list;

// Subsets of a set's elements, as bit masks.
using element_set = uint64_t;

// The largest set the engine holds: one bit of a mask per element.
constexpr int32_t max_engine_elements = 64;

constexpr element_set element_bit(int32_t element) { return element_set{1} << element; }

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

  // Index of the closest pair of `subset` in the list: the first entry at or
  // after `from` whose two elements are both in it. REQUIRES: no entry
  // before `from` has both, and `subset` has two elements of the set.
  size_t closest_pair(element_set subset, size_t from) const;
  int32_t pair_first(size_t pair) const { return pair_first_[pair]; }
  int32_t pair_second(size_t pair) const { return pair_second_[pair]; }
  double pair_distance(size_t pair) const { return pair_distance_[pair]; }

  element_set full_set() const { return full_set_; }
  // Distinct subsets whose value is known.
  size_t subset_count() const;
  // Bytes the engine holds, as charged to its budget.
  uint64_t memory_used() const { return budget_.used(); }
  // The budget the engine charges, shared with a caller's own tables.
  memory_budget& budget() { return budget_; }

 private:
  struct level;

  level& level_of(int size);
  // Closest pairs of the new subsets of one size, and their children one
  // size down.
  // Returns how many new subsets the size held.
  size_t expand(int size);
  // Values of the new subsets of one size, from the size below.
  void fill(int size);
  // Builds the tables of a size that gave them back.
  void index(int size);
  void report_progress(engine_progress::stage_kind stage, int size, size_t subsets);

  memory_budget budget_;
  int threads_;
  progress_callback progress_;
  std::vector<element_set> pair_mask_;
  std::vector<double> pair_distance_;
  std::vector<int32_t> pair_first_;
  std::vector<int32_t> pair_second_;
  element_set full_set_ = 0;
  std::vector<std::unique_ptr<level>> levels_;  // indexed by subset size
};

// V of the set the list describes (at least one pair, element indices below
// 64). Bit for bit the value of the plain closest-pair recursion.
double diversity(const pair_list& list);
