/*
 * Answers requests for subset values through one of three engines: the memo, the pruned search on
 * one-word sets, or the pruned search on wider sets. The constructor builds one, and later calls
 * dispatch on which engine pointer is set. Only the memo can be replaced: when it exceeds its
 * memory and a fallback is allowed, it is destroyed and the search answers the same request. The
 * deadline is fixed at construction, whichever engine runs. For narrow sets bounds_ stays
 * throughout, giving pairs and the intervals returned when the memo is stopped.
 */
#include "exact_values.h"

#include <algorithm>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "portable.h"

namespace {

// L/U at the whole set; 0 where it means nothing (totals not positive, or
// -0.0 among the distances).
double bound_ratio(const path_bounds& bounds) {
  const element_set all = bounds.full_set();
  if (bounds.has_negative_zero() || popcount64(all) <= 2) return 0.0;
  const double closest = bounds.pair_distance(bounds.closest_pair(all));
  const double low = bounds.path_total(all);
  const double high = bounds.upper(all, closest);
  // Negated comparisons, so that a NaN total also gives 0 and with it the memo.
  if (!(low > 0.0) || !(high > 0.0)) return 0.0;
  return low / high;
}

}  // namespace

exact_method choose_exact_method(const path_bounds& bounds) {
  return bound_ratio(bounds) >= pruned_search_ratio ? exact_method::pruned_search
                                                    : exact_method::memo;
}

const char* method_name(exact_method method) {
  return method == exact_method::memo ? "memo" : "pruned search";
}

namespace {

// The memo's progress with its method's name, and the memo stopped at the
// end of a level once the deadline has passed or the interruption has come.
engine_settings memo_settings(const engine_settings& settings) {
  engine_settings own = settings;
  const progress_callback shown = settings.progress;
  // Installed even without a caller's callback, since the stop check below rides on it. It
  // captures a copy of the settings, deadline included, so the deadline must be final before this
  // runs.
  own.progress = [shown, settings](const engine_progress& at) {
    if (shown) {
      engine_progress named = at;
      named.method = "memo";
      shown(named);
    }
    // Comes after the report, so the level that ends the run is still shown. The exception unwinds
    // through the memo to memo_values or value, which answer with intervals.
    if (at.stage == engine_progress::level && stop_requested(settings)) {
      throw calculation_stopped();
    }
  };
  return own;
}

}  // namespace

// The pruned search over sets of W words, behind the interface that takes
// every subset as an element_subset.
class exact_values::wide_engine {
 public:
  virtual ~wide_engine() = default;
  virtual bool evaluate(const std::vector<element_subset>& subsets,
                        std::vector<value_interval>& values) = 0;
  virtual size_t closest_pair(const element_subset& subset, size_t from) const = 0;
  virtual int32_t pair_first(size_t pair) const = 0;
  virtual int32_t pair_second(size_t pair) const = 0;
  virtual double pair_distance(size_t pair) const = 0;
  virtual memory_budget& budget() = 0;
};

template <int W>
class exact_values::wide_engine_of : public exact_values::wide_engine {
 public:
  using set = wide_set<W>;
  wide_engine_of(const pair_list& list, const engine_settings& settings)
      : search_(list, settings) {}

  bool evaluate(const std::vector<element_subset>& subsets,
                std::vector<value_interval>& values) override {
    std::vector<set> own(subsets.size());
    for (size_t k = 0; k < subsets.size(); ++k) own[k] = narrow(subsets[k]);
    return search_.evaluate(own.data(), own.size(), values);
  }
  size_t closest_pair(const element_subset& subset, size_t from) const override {
    return search_.bounds().closest_pair(narrow(subset), from);
  }
  int32_t pair_first(size_t pair) const override { return search_.bounds().pair_first(pair); }
  int32_t pair_second(size_t pair) const override { return search_.bounds().pair_second(pair); }
  double pair_distance(size_t pair) const override { return search_.bounds().pair_distance(pair); }
  memory_budget& budget() override { return search_.budget(); }

 private:
  // REQUIRES: no element at or beyond 64 W (the engine's set has none).
  static set narrow(const element_subset& subset) {
    // Words from W on are dropped unread: with W = 2 the result keeps elements 0 to 127.
    set own;
    for (int k = 0; k < W; ++k) own.word[k] = subset.word[k];
    return own;
  }
  basic_pruned_search<set> search_;
};

namespace {

// One more than the highest element index of the list.
int32_t elements_spanned(const pair_list& list) {
  // Follows the highest index, not the number of elements present: a sole pair (0, 200) gives 201.
  // An empty list gives 0.
  int32_t span = 0;
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    if (list.first[k] < 0 || list.second[k] < 0 || list.first[k] >= max_exact_elements ||
        list.second[k] >= max_exact_elements) {
      throw std::invalid_argument("element index beyond the 1,024 a subset holds");
    }
    span = std::max(span, std::max(list.first[k], list.second[k]) + 1);
  }
  return span;
}

}  // namespace

exact_values::exact_values(const pair_list& list, const engine_settings& settings,
                           std::optional<exact_method> method)
    : list_(list), settings_(settings) {
  // The limit runs from construction, across every later call and a change of engine, and can only
  // bring a deadline already set forward. Zero or less leaves that deadline alone.
  if (settings_.time_limit > 0.0) {
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings_.time_limit));
    settings_.deadline = std::min(settings_.deadline, std::chrono::steady_clock::now() + limit);
  }
  const int32_t span = elements_spanned(list);
  if (span > max_engine_elements) {
    // The memo cannot hold the set, whatever was asked: the narrowest width
    // that holds it.
    if (span <= 128) {
      wide_ = std::make_unique<wide_engine_of<2>>(list, settings_);
    } else if (span <= 256) {
      wide_ = std::make_unique<wide_engine_of<4>>(list, settings_);
    } else if (span <= 512) {
      wide_ = std::make_unique<wide_engine_of<8>>(list, settings_);
    } else {
      wide_ = std::make_unique<wide_engine_of<16>>(list, settings_);
    }
    // Set before the notice, which reports its name. bounds_ stays null on this branch, so the
    // element_set forms cannot work.
    method_ = exact_method::pruned_search;
    notify_search(search_reason::wide_set);
    return;
  }
  bounds_ = std::make_unique<path_bounds>(list);
  method_ = method.value_or(choose_exact_method(*bounds_));
  if (method_ == exact_method::memo) {
    // A method the caller named is kept to; only a choice made here may change later, and only if
    // the settings allow it.
    fallback_ = !method && settings_.memo_gives_way;
    memo_ = std::make_unique<diversity_memo>(list, memo_settings(settings_));
  } else {
    start_search(search_reason::close_bounds);
  }
}

// May run long after construction, so the list must still exist; the search gets the deadline
// already set. method_ changes once the search is built, before the notice that names it.
void exact_values::start_search(search_reason reason) {
  search_ = std::make_unique<pruned_search>(list_, settings_);
  method_ = exact_method::pruned_search;
  notify_search(reason);
}

void exact_values::notify_search(search_reason reason) const {
  if (settings_.progress) {
    engine_progress at;
    at.stage = engine_progress::chosen;
    at.method = method_name(method_);
    at.reason = reason;
    at.limit = settings_.memory_limit;
    settings_.progress(at);
  }
}

// Defined here because deleting wide_ needs the complete wide_engine, which the header only
// declares.
exact_values::~exact_values() = default;

bool exact_values::evaluate(const std::vector<element_set>& subsets,
                            std::vector<value_interval>& values) {
  if (search_) return search_->evaluate(subsets.data(), subsets.size(), values);
  try {
    return memo_values(subsets, values);
  } catch (const memory_limit_exceeded&) {
    if (!fallback_) throw;
  }
  give_way();
  return search_->evaluate(subsets.data(), subsets.size(), values);
}

void exact_values::give_way() {
  // The memo has forgotten every subset: its memory goes back before the
  // search takes its table.
  memo_.reset();
#if defined(__GLIBC__)
  // The allocator keeps blocks given back for later; the table must not
  // come on top of them.
  malloc_trim(0);
#endif
  start_search(search_reason::memo_too_large);
}

// Gives an exact value for every subset or, once stopped, an interval from bounds_ for every
// subset, even those the memo had finished. A memory_limit_exceeded passes through for evaluate to
// handle.
bool exact_values::memo_values(const std::vector<element_set>& subsets,
                               std::vector<value_interval>& values) {
  values.clear();
  try {
    if (!stop_requested(settings_)) {
      memo_->evaluate(subsets.data(), subsets.size());
      for (const element_set subset : subsets) {
        const double v = memo_->value(subset);
        values.push_back(value_interval{v, v, true});
      }
      return true;
    }
  } catch (const calculation_stopped&) {
  }
  // Drops values pushed before a stop, so that the intervals match the subsets one to one.
  values.clear();
  for (const element_set subset : subsets) values.push_back(bounds_->interval(subset));
  return false;
}

value_interval exact_values::value(element_set subset) {
  if (memo_) {
    // A subset the memo knows is a lookup: divtree asks for many.
    try {
      // Checked before the lookup, so past the deadline even a subset the memo knows gets its
      // interval.
      if (!stop_requested(settings_)) {
        const double v = memo_->value(subset);
        return value_interval{v, v, true};
      }
      return bounds_->interval(subset);
    } catch (const calculation_stopped&) {
      return bounds_->interval(subset);
    } catch (const memory_limit_exceeded&) {
      if (!fallback_) throw;
      give_way();
    }
  }
  // Reached with search_ set, from the start or just now by give_way, so evaluate goes straight to
  // the search.
  std::vector<value_interval> values;
  evaluate({subset}, values);
  return values.front();
}

// Taken from the list because bounds_ is null for a wide set.
element_subset exact_values::whole() const { return elements_in<element_subset>(list_); }

namespace {

// REQUIRES: no element at or beyond 64.
element_set narrowest(const element_subset& subset) { return subset.word[0]; }

}  // namespace

bool exact_values::evaluate_subsets(const std::vector<element_subset>& subsets,
                                    std::vector<value_interval>& values) {
  if (wide_) return wide_->evaluate(subsets, values);
  std::vector<element_set> own(subsets.size());
  for (size_t k = 0; k < subsets.size(); ++k) own[k] = narrowest(subsets[k]);
  return evaluate(own, values);
}

value_interval exact_values::subset_value(const element_subset& subset) {
  if (!wide_) return value(narrowest(subset));
  std::vector<value_interval> values;
  wide_->evaluate({subset}, values);
  return values.front();
}

void exact_values::keep_only_values_of(const std::vector<element_subset>& roots) {
  // Without a memo, as after give_way, there is nothing to restrict.
  if (!memo_) return;
  std::vector<element_set> own(roots.size());
  for (size_t k = 0; k < roots.size(); ++k) own[k] = narrowest(roots[k]);
  memo_->keep_only_values_of(own);
}

// bounds_ survives give_way, so a pair index obtained before a change of method still names the
// same pair.
size_t exact_values::closest_pair(const element_subset& subset, size_t from) const {
  return wide_ ? wide_->closest_pair(subset, from) : bounds_->closest_pair(narrowest(subset), from);
}

int32_t exact_values::pair_first(size_t pair) const {
  return wide_ ? wide_->pair_first(pair) : bounds_->pair_first(pair);
}

int32_t exact_values::pair_second(size_t pair) const {
  return wide_ ? wide_->pair_second(pair) : bounds_->pair_second(pair);
}

double exact_values::pair_distance(size_t pair) const {
  return wide_ ? wide_->pair_distance(pair) : bounds_->pair_distance(pair);
}

// The engine that answers changes when the search replaces the memo during an evaluation, so ask
// again afterwards instead of keeping the reference.
memory_budget& exact_values::budget() {
  if (wide_) return wide_->budget();
  return search_ ? search_->budget() : memo_->budget();
}
