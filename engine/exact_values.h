// Exact values of subsets of one set by whichever engine suits the set: the
// memo, which visits every subset below those asked, or the pruned search,
// which proves bounds instead and holds any set in a fixed table. The
// programs ask here for their exact values.
//
// The choice compares, at the whole set, a path's total L with the upper
// bound U. Where L/U is 0.96 or more (trees, clusters, trees with 5 %
// noise) the pruned search takes the set at once: on random trees with
// noise of 30 to 42 elements it took 0.2 to 1.3 times the memo's time, and
// beyond them the memo passes its limit. Below, the memo goes first, and
// the pruned search takes over wherever the memo would pass its limit:
// the memo then has nothing to give, the search gives every value it
// proves and bounds for the others whenever it is stopped. A distance of
// -0.0 always takes the memo. Sets of 65 to 1,024 elements, which the memo
// cannot hold, take the pruned search over wider bit sets; callers name
// their subsets by element index in an element_subset, whatever the width.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "pair_list.h"
#include "path_bounds.h"
#include "pruned_search.h"

enum class exact_method { memo, pruned_search };

// A subset of a set of up to 1,024 elements, by element index (bit_set.h's
// insert, erase, contains, without...).
using element_subset = wide_set<16>;

// The most elements exact_values takes.
constexpr int32_t max_exact_elements = widest_set_elements;

// L/U at or above this takes the pruned search at once.
constexpr double pruned_search_ratio = 0.96;

exact_method choose_exact_method(const path_bounds& bounds);

const char* method_name(exact_method method);

class exact_values {
 public:
  // Chooses the method unless told one; beyond 64 elements the pruned
  // search, whatever is asked. Throws std::invalid_argument for an element
  // index of 1,024 or more.
  exact_values(const pair_list& list, const engine_settings& settings,
               std::optional<exact_method> method = std::nullopt);
  ~exact_values();
  exact_values(const exact_values&) = delete;
  exact_values& operator=(const exact_values&) = delete;

  // The method running, the pruned search once the memo gave way.
  exact_method method() const { return method_; }
  // Whether the set has more than 64 elements: the element_set forms below
  // are then not to be used.
  bool wide() const { return wide_ != nullptr; }
  element_set full_set() const { return bounds_->full_set(); }
  element_subset whole() const;

  // V of each subset (two or more elements of the set). Once the deadline
  // has passed or the interruption has come, the subsets not done get their
  // intervals and the call returns false. Throws memory_limit_exceeded as
  // the memo does when the memo may not give way, or when the limit leaves
  // no room for the search's first table. REQUIRES:
  // the list outlives this object.
  bool evaluate(const std::vector<element_set>& subsets, std::vector<value_interval>& values);
  // One subset's value or interval.
  value_interval value(element_set subset);
  // The same for any width.
  bool evaluate_subsets(const std::vector<element_subset>& subsets,
                        std::vector<value_interval>& values);
  value_interval subset_value(const element_subset& subset);

  // The subsets whose values the caller will ask for, all at once: the memo
  // then keeps their values alone (diversity_memo::keep_only_values_of); the
  // pruned search needs no telling.
  void keep_only_values_of(const std::vector<element_set>& roots) {
    if (memo_) memo_->keep_only_values_of(roots);
  }
  void keep_only_values_of(const std::vector<element_subset>& roots);

  // The set's sorted pairs, as the memo gives them.
  size_t closest_pair(element_set subset, size_t from) const {
    return bounds_->closest_pair(subset, from);
  }
  size_t closest_pair(const element_subset& subset, size_t from) const;
  int32_t pair_first(size_t pair) const;
  int32_t pair_second(size_t pair) const;
  double pair_distance(size_t pair) const;
  // The budget of the method running, shared with a caller's own tables.
  memory_budget& budget();

 private:
  class wide_engine;
  template <int W>
  class wide_engine_of;

  bool memo_values(const std::vector<element_set>& subsets, std::vector<value_interval>& values);
  // The pruned search in the memo's place, once the memo passed its limit.
  void give_way();
  void start_search(search_reason reason);
  void notify_search(search_reason reason) const;

  const pair_list& list_;
  engine_settings settings_;
  std::unique_ptr<wide_engine> wide_;  // beyond 64 elements, the search alone
  std::unique_ptr<path_bounds> bounds_;
  exact_method method_ = exact_method::pruned_search;
  bool fallback_ = false;  // whether the pruned search takes over from the memo
  std::unique_ptr<diversity_memo> memo_;
  std::unique_ptr<pruned_search> search_;
};
