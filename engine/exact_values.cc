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
  own.progress = [shown, settings](const engine_progress& at) {
    if (shown) {
      engine_progress named = at;
      named.method = "memo";
      shown(named);
    }
    if (at.stage == engine_progress::level && stop_requested(settings)) {
      throw calculation_stopped();
    }
  };
  return own;
}

}  // namespace

exact_values::exact_values(const pair_list& list, const engine_settings& settings,
                           std::optional<exact_method> method)
    : list_(list),
      settings_(settings),
      bounds_(list),
      method_(method.value_or(choose_exact_method(bounds_))) {
  if (settings_.time_limit > 0.0) {
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings_.time_limit));
    settings_.deadline = std::min(settings_.deadline, std::chrono::steady_clock::now() + limit);
  }
  if (method_ == exact_method::memo) {
    fallback_ = !method && settings_.memo_gives_way;
    memo_ = std::make_unique<diversity_memo>(list, memo_settings(settings_));
  } else {
    start_search(search_reason::close_bounds);
  }
}

void exact_values::start_search(search_reason reason) {
  search_ = std::make_unique<pruned_search>(list_, settings_);
  method_ = exact_method::pruned_search;
  if (settings_.progress) {
    engine_progress at;
    at.stage = engine_progress::chosen;
    at.method = method_name(method_);
    at.reason = reason;
    at.limit = settings_.memory_limit;
    settings_.progress(at);
  }
}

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
  values.clear();
  for (const element_set subset : subsets) values.push_back(bounds_.interval(subset));
  return false;
}

value_interval exact_values::value(element_set subset) {
  if (memo_) {
    // A subset the memo knows is a lookup: divtree asks for many.
    try {
      if (!stop_requested(settings_)) {
        const double v = memo_->value(subset);
        return value_interval{v, v, true};
      }
      return bounds_.interval(subset);
    } catch (const calculation_stopped&) {
      return bounds_.interval(subset);
    } catch (const memory_limit_exceeded&) {
      if (!fallback_) throw;
      give_way();
    }
  }
  std::vector<value_interval> values;
  evaluate({subset}, values);
  return values.front();
}
