#include "expected_diversity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "diversity_memo.h"
#include "engine_settings.h"
#include "exact_values.h"
#include "pair_list.h"
#include "path_bounds.h"
#include "portable.h"
#include "pruned_search.h"
#include "statistics.h"

namespace {

int popcount(element_set set) { return popcount64(set); }

// Neumaier's compensated sum: sums of many small products keep their
// precision, and the order of the terms fixes the result.
class compensated_sum {
 public:
  void add(double x) {
    const double t = sum_ + x;
    carry_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
    sum_ = t;
  }
  double value() const { return sum_ + carry_; }

 private:
  double sum_ = 0.0;
  double carry_ = 0.0;
};

void size_result(risk_result& result, const std::vector<double>& loss) {
  const size_t n = loss.size();
  result.loss = loss;
  result.if_kept.assign(n, 0.0);
  result.if_lost.assign(n, 0.0);
  result.marginal.assign(n, 0.0);
  result.marginal_error.assign(n, 0.0);
}

}  // namespace

namespace {

// divrisk takes no value between two bounds: the pruned search gets no
// deadline, and a search the run's stop ended gives no values at all.
engine_settings without_deadline(engine_settings settings) {
  settings.deadline = std::chrono::steady_clock::time_point::max();
  settings.time_limit = 0.0;
  return settings;
}

}  // namespace

scenario_values::scenario_values(const pair_list& list, const engine_settings& settings)
    : threads_(std::max(1, settings.threads)) {
  stop_.interrupted = settings.interrupted;
  if (choose_exact_method(path_bounds(list)) == exact_method::pruned_search) {
    try {
      search_ = std::make_unique<pruned_search>(list, without_deadline(settings));
    } catch (const memory_limit_exceeded&) {
      // No room for its table: the memo, which fails as it always did.
    }
  }
  if (!search_) memo_ = std::make_unique<diversity_memo>(list, settings);
}

scenario_values::~scenario_values() { release_held(); }

void scenario_values::evaluate(std::vector<element_set>& subsets) {
  check_stop();
  subsets.erase(std::remove_if(subsets.begin(), subsets.end(),
                               [](element_set subset) { return popcount(subset) < 2; }),
                subsets.end());
  if (!search_) {
    memo_->evaluate(subsets.data(), subsets.size());
    return;
  }
  release_held();
  // Charged before the search: a call beyond the limit fails at once.
  known_charge_ = held_charge(search_->budget(), subsets.size() * sizeof(known_.front()));
  std::vector<value_interval> values;
  search_->evaluate(subsets.data(), subsets.size(), values);
  for (const value_interval& v : values) {
    if (!v.exact) check_stop();
  }
  hold(subsets, values);
}

void scenario_values::hold(const std::vector<element_set>& subsets,
                           const std::vector<value_interval>& values) {
  known_.reserve(subsets.size());
  for (size_t r = 0; r < subsets.size(); ++r) known_.emplace_back(subsets[r], values[r].low);
  std::sort(known_.begin(), known_.end());
}

void scenario_values::release_held() {
  if (!search_) return;
  known_charge_.reset();
  std::vector<std::pair<element_set, double>>().swap(known_);
}

double scenario_values::value(element_set subset) {
  check_stop();
  if (popcount(subset) < 2) return 0.0;
  if (!search_) return memo_->value(subset);
  const auto at = std::lower_bound(known_.begin(), known_.end(), std::make_pair(subset, -HUGE_VAL));
  if (at != known_.end() && at->first == subset) return at->second;
  // Not asked with the last call: searched alone, the held values kept.
  std::vector<value_interval> values;
  search_->evaluate(&subset, 1, values);
  return values.front().low;
}

void scenario_values::forget() {
  if (search_) {
    // The table is a cache of a fixed size: only the values held go.
    release_held();
    return;
  }
  memo_->forget();
#ifdef __GLIBC__
  // The blocks given back stay with the process until trimmed: refilled,
  // the cache would find them scattered and take more.
  malloc_trim(0);
#endif
}

std::vector<int32_t> risk_result::ranking() const {
  std::vector<double> potentials(loss.size());
  for (size_t i = 0; i < potentials.size(); ++i) potentials[i] = potential(i);
  return listing_order(potentials);
}

std::vector<int32_t> elements_at_risk(const std::vector<double>& loss) {
  std::vector<int32_t> at_risk;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (loss[i] > 0.0 && loss[i] < 1.0) at_risk.push_back(static_cast<int32_t>(i));
  }
  return at_risk;
}

double unit_draw(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

double exact_risk_least_memory(const std::vector<double>& loss) {
  double scenarios = 1.0;
  double turned = 0.0;
  for (double z : loss) {
    if (z > 0.0 && z < 1.0) scenarios *= 2.0;
    if (z == 0.0 || z == 1.0) turned += 1.0;
  }
  // At most 65 of the subsets (the empty one and the single elements) are
  // not held.
  constexpr double bytes_per_subset = least_bytes_per_kept_subset;
  const double subsets = scenarios * (1.0 + turned) - 65.0;
  return subsets > 0.0 ? subsets * bytes_per_subset : 0.0;
}

namespace {

// How the exact sum goes over its 2^k scenarios. Bit j of a scenario's
// number is the fate of at_risk[j]. Scenarios go in batches: the low bits
// of the number vary within a batch, the high bits are fixed. Each call of
// the engine has a cost of its own, whatever it is asked: a batch holds
// about a million subsets. The sums go batch by batch, so the batch is the
// same at every memory limit. The engine is handed a batch in pieces whose
// own arrays take at most a sixteenth of its room: the probability and mask
// of each low part, and the subsets asked for.
struct exact_layout {
  std::vector<int32_t> at_risk;
  std::vector<int32_t> certain;  // lost or safe for sure: each fate turned once
  element_set present = 0;       // the elements that always survive
  size_t low_bits = 0;
  size_t batch = 0;   // 2^low_bits scenarios
  size_t stride = 0;  // subsets asked for each scenario
  size_t piece = 0;   // scenarios handed to the engine at once

  exact_layout(const std::vector<double>& loss, uint64_t usable) : at_risk(elements_at_risk(loss)) {
    for (size_t i = 0; i < loss.size(); ++i) {
      if (loss[i] == 0.0) present |= element_set{1} << i;
      if (loss[i] == 0.0 || loss[i] == 1.0) certain.push_back(static_cast<int32_t>(i));
    }
    const size_t k = at_risk.size();
    low_bits = std::min<size_t>(k, 20);
    while (low_bits > 0 && (size_t{1} << low_bits) * (1 + certain.size()) > (size_t{1} << 20)) {
      --low_bits;
    }
    batch = size_t{1} << low_bits;
    stride = 1 + certain.size();
    const uint64_t piece_bytes = sizeof(double) + sizeof(element_set) * (1 + stride);
    piece = batch;
    while (piece > 1 && piece * piece_bytes > usable / 16) piece /= 2;
  }
};

// The exact sums over every scenario, each compensated, in scenario order.
class exact_summation {
 public:
  exact_summation(scenario_values& values, const std::vector<double>& loss,
                  const exact_layout& layout, scenario_tables* tables)
      : values_(values),
        loss_(loss),
        layout_(layout),
        low_probability_(values.budget(), layout.piece),
        low_mask_(values.budget(), layout.piece),
        masks_(values.budget(), layout.piece * layout.stride),
        kept_(layout.at_risk.size()),
        lost_(layout.at_risk.size()),
        other_(layout.certain.size()) {
    if (layout_.piece == layout_.batch) fill_low(0);
    // The second moment is taken about V of the scenario where every element
    // at risk survives, the likeliest one when the risks are small: E[V^2] -
    // E^2 would lose the variance of nearly constant values to cancellation.
    element_set everyone = layout_.present;
    for (int32_t i : layout_.at_risk) everyone |= element_set{1} << i;
    masks_.items.assign(1, everyone);
    values_.evaluate(masks_.items);
    centre_ = values_.value(everyone);
    if (tables != nullptr) keep_tables(*tables);
  }

  // Every scenario of the batch whose high bits are h.
  void sum_batch(uint64_t h, const count_callback& counted) {
    const size_t k = layout_.at_risk.size();
    const size_t low_bits = layout_.low_bits;
    double high_probability = 1.0;
    element_set high_mask = layout_.present;
    for (size_t j = low_bits; j < k; ++j) {
      const bool survives = ((h >> (j - low_bits)) & 1) != 0;
      high_probability *= factor(j, survives);
      if (survives) high_mask |= element_set{1} << layout_.at_risk[j];
    }
    compensated_sum batch_total;
    std::vector<compensated_sum> batch_kept(low_bits);
    std::vector<compensated_sum> batch_lost(low_bits);
    const uint64_t scenario_count = uint64_t{1} << k;
    for (size_t from = 0; from < layout_.batch; from += layout_.piece) {
      if (layout_.piece != layout_.batch) fill_low(from);
      evaluate_piece(high_mask);
      for (size_t l = 0; l < layout_.piece; ++l) {
        const element_set q = high_mask | low_mask_.items[l];
        const double p = high_probability * low_probability_.items[l];
        const double w = add_scenario(q, p, h * layout_.batch + from + l);
        batch_total.add(w);
        const size_t low = from + l;
        for (size_t j = 0; j < low_bits; ++j) {
          ((low >> j) & 1 ? batch_kept[j] : batch_lost[j]).add(w);
        }
      }
      if (counted) {
        counted("scenario", h * layout_.batch + from + layout_.piece, scenario_count,
                values_.budget().used(), values_.budget().limit());
      }
    }
    for (size_t j = 0; j < low_bits; ++j) {
      kept_[j].add(batch_kept[j].value());
      lost_[j].add(batch_lost[j].value());
    }
    for (size_t j = low_bits; j < k; ++j) {
      ((h >> (j - low_bits)) & 1 ? kept_[j] : lost_[j]).add(batch_total.value());
    }
  }

  risk_result result() const {
    const size_t k = layout_.at_risk.size();
    risk_result result;
    size_result(result, loss_);
    result.exact = true;
    result.scenarios = uint64_t{1} << k;
    result.expected = total_.value();
    // Rounding may leave a variance of zero a little below it.
    const double shift = centred_.value();
    const double variance = squares_.value() - shift * shift;
    result.deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
    for (size_t j = 0; j < k; ++j) {
      const auto i = static_cast<size_t>(layout_.at_risk[j]);
      result.if_kept[i] = kept_[j].value() / (1.0 - loss_[i]);
      result.if_lost[i] = lost_[j].value() / loss_[i];
    }
    for (size_t c = 0; c < layout_.certain.size(); ++c) {
      const auto i = static_cast<size_t>(layout_.certain[c]);
      const bool safe = loss_[i] == 0.0;
      result.if_kept[i] = safe ? result.expected : other_[c].value();
      result.if_lost[i] = safe ? other_[c].value() : result.expected;
    }
    for (size_t i = 0; i < loss_.size(); ++i) {
      result.marginal[i] = result.if_kept[i] - result.if_lost[i];
    }
    return result;
  }

 private:
  double factor(size_t j, bool survives) const {
    const double z = loss_[static_cast<size_t>(layout_.at_risk[j])];
    return survives ? 1.0 - z : z;
  }

  // The probability and mask of the low parts [from, from + piece), each
  // product in the order of its bits.
  void fill_low(size_t from) {
    low_probability_.items.clear();
    low_mask_.items.clear();
    for (size_t l = from; l < from + layout_.piece; ++l) {
      double p = 1.0;
      element_set mask = 0;
      for (size_t j = 0; j < layout_.low_bits; ++j) {
        const bool survives = ((l >> j) & 1) != 0;
        p *= factor(j, survives);
        if (survives) mask |= element_set{1} << layout_.at_risk[j];
      }
      low_probability_.items.push_back(p);
      low_mask_.items.push_back(mask);
    }
  }

  // The values of a piece's scenarios, each with every certain fate turned.
  void evaluate_piece(element_set high_mask) {
    masks_.items.clear();
    for (size_t l = 0; l < layout_.piece; ++l) {
      const element_set q = high_mask | low_mask_.items[l];
      masks_.items.push_back(q);
      for (int32_t c : layout_.certain) masks_.items.push_back(q ^ (element_set{1} << c));
    }
    try {
      values_.evaluate(masks_.items);
    } catch (const memory_limit_exceeded&) {
      // The kept tables give way to the engine, as if never asked for.
      if (tables_ == nullptr) throw;
      *tables_ = scenario_tables();
      tables_ = nullptr;
      values_.evaluate(masks_.items);
    }
  }

  // Adds scenario q, number `number`, of probability p to the sums; returns
  // p V(q).
  double add_scenario(element_set q, double p, uint64_t number) {
    const double v = values_.value(q);
    const double w = p * v;
    total_.add(w);
    centred_.add(p * (v - centre_));
    squares_.add(p * (v - centre_) * (v - centre_));
    size_t lost = 0;
    if (tables_ != nullptr) tables_->base[number] = v;
    for (size_t c = 0; c < layout_.certain.size(); ++c) {
      const element_set turned = q ^ (element_set{1} << layout_.certain[c]);
      const double turned_value = values_.value(turned);
      other_[c].add(p * turned_value);
      if (tables_ != nullptr && (turned & ~q) != 0) tables_->turned[lost++][number] = turned_value;
    }
    return w;
  }

  // Room for the tables of V, if the budget has it beside what the sum
  // holds at the least; else none are kept.
  void keep_tables(scenario_tables& tables) {
    size_t lost = 0;
    for (int32_t c : layout_.certain) lost += loss_[static_cast<size_t>(c)] == 1.0 ? 1 : 0;
    const uint64_t count = uint64_t{1} << layout_.at_risk.size();
    const double bytes = static_cast<double>(count * sizeof(double) * (1 + lost));
    memory_budget& budget = values_.budget();
    if (static_cast<double>(budget.used()) + exact_risk_least_memory(loss_) + bytes >
        static_cast<double>(budget.usable())) {
      return;
    }
    try {
      tables.charge = held_charge(budget, static_cast<uint64_t>(bytes));
    } catch (const memory_limit_exceeded&) {
      return;
    }
    tables.base.assign(count, 0.0);
    tables.turned.assign(lost, std::vector<double>(count, 0.0));
    tables_ = &tables;
  }

  scenario_values& values_;
  const std::vector<double>& loss_;
  const exact_layout& layout_;
  scenario_tables* tables_ = nullptr;
  charged_vector<double> low_probability_;
  charged_vector<element_set> low_mask_;
  charged_vector<element_set> masks_;
  double centre_ = 0.0;
  compensated_sum total_;
  compensated_sum centred_;  // sum of p (v - centre)
  compensated_sum squares_;  // sum of p (v - centre)^2
  std::vector<compensated_sum> kept_;
  std::vector<compensated_sum> lost_;
  std::vector<compensated_sum> other_;  // with the certain element's fate turned
};

}  // namespace

risk_result exact_risk(scenario_values& values, const std::vector<double>& loss,
                       const count_callback& counted, scenario_tables* tables) {
  const size_t k = elements_at_risk(loss).size();
  if (k > 62) throw std::invalid_argument("more scenarios than a count holds");
  memory_budget& budget = values.budget();
  // Every V of the sum is held at its end: a sum that cannot fit is known
  // before any is computed.
  if (static_cast<double>(budget.used()) + exact_risk_least_memory(loss) >
      static_cast<double>(budget.usable())) {
    throw memory_limit_exceeded(budget.limit());
  }
  const exact_layout layout(loss, budget.usable());
  exact_summation sums(values, loss, layout, tables);
  const uint64_t high_count = uint64_t{1} << (k - layout.low_bits);
  for (uint64_t h = 0; h < high_count; ++h) sums.sum_batch(h, counted);
  return sums.result();
}

namespace {

// Samples per batch handed to the engine at once.
constexpr uint64_t samples_per_batch = 256;

// The running moments of an estimate. Each sample needs V(Q) and, for every
// element i, V of Q with i's fate turned: n + 1 subsets in a row.
class sample_moments {
 public:
  explicit sample_moments(size_t n) : kept_(n), lost_(n), difference_(n) {}

  // value_of(j) is V of the row's subset j.
  template <class Values>
  void add(const element_set* subsets, const Values& value_of) {
    const element_set q = subsets[0];
    const double v = value_of(0);
    diversity_.add(v);
    for (size_t i = 0; i < kept_.size(); ++i) {
      const double turned = value_of(1 + i);
      const bool survives = ((q >> i) & 1) != 0;
      const double with_i = survives ? v : turned;
      const double without_i = survives ? turned : v;
      kept_[i].add(with_i);
      lost_[i].add(without_i);
      difference_[i].add(with_i - without_i);
    }
  }

  risk_result result(const std::vector<double>& loss, uint64_t samples) const {
    risk_result result;
    size_result(result, loss);
    result.exact = false;
    result.samples = samples;
    result.expected = diversity_.mean();
    result.deviation = diversity_.deviation();
    result.expected_error = diversity_.error();
    for (size_t i = 0; i < loss.size(); ++i) {
      result.if_kept[i] = kept_[i].mean();
      result.if_lost[i] = lost_[i].mean();
      result.marginal[i] = difference_[i].mean();
      result.marginal_error[i] = difference_[i].error();
    }
    return result;
  }

 private:
  running_moments diversity_;
  std::vector<running_moments> kept_;
  std::vector<running_moments> lost_;
  std::vector<running_moments> difference_;
};

// The engine as a cache of an estimate's values. Before each call, the cache
// is emptied when the call would take it past its limit by what the last one
// added. A chunk of samples that passes the limit all the same empties it and
// is tried again at half the size, chunks growing back while they take little
// of the room. A sample that passes it alone has its subsets computed one by
// one, the cache emptied between them as it must be: only a single V beyond
// the limit, from an empty cache, ends the run.
class sample_cache {
 public:
  sample_cache(scenario_values& values, size_t stride)
      : values_(values),
        chunk_masks_(values.budget(), samples_per_batch * stride),
        one_sample_(values.budget(), stride) {}

  // Samples of the next chunk. The first sample goes alone, so that a V
  // beyond the limit is known at once; what it took sizes the chunks after it.
  uint64_t chunk() const { return chunk_; }

  // Evaluates the rows [rows, rows + count * stride); false when they passed
  // the limit, the cache then emptied and a chunk of several halved.
  bool evaluate_chunk(const element_set* rows, uint64_t count, size_t stride) {
    chunk_masks_.items.assign(rows, rows + count * stride);
    if (!evaluated(chunk_masks_.items)) {
      if (count > 1) chunk_ = count / 2;
      return false;
    }
    const uint64_t limit = values_.memory_limit();
    if (first_) {
      chunk_ = samples_per_batch;
      while (chunk_ > 1 && chunk_ * growth_ > limit / 2) chunk_ /= 2;
    } else if (growth_ < limit / 8) {
      chunk_ = std::min(samples_per_batch, 2 * chunk_);
    }
    first_ = false;
    return true;
  }

  // V of each subset of one sample, one call each: the values are then
  // sample_value(j).
  void take_apart(const element_set* subsets, size_t stride) {
    memory_budget& budget = values_.budget();
    one_sample_.items.clear();
    for (size_t j = 0; j < stride; ++j) {
      chunk_masks_.items.assign(1, subsets[j]);
      if (!evaluated(chunk_masks_.items)) {
        if (from_empty_) throw memory_limit_exceeded(budget.limit());
        chunk_masks_.items.assign(1, subsets[j]);
        if (!evaluated(chunk_masks_.items)) throw memory_limit_exceeded(budget.limit());
      }
      one_sample_.items.push_back(values_.value(subsets[j]));
    }
    first_ = false;
  }
  double sample_value(size_t j) const { return one_sample_.items[j]; }

 private:
  // Evaluates `subsets` into the cache; false when they would pass its
  // limit, the cache then emptied.
  bool evaluated(std::vector<element_set>& subsets) {
    if (values_.memory_used() >
        values_.memory_limit() - std::min(values_.memory_limit(), growth_)) {
      values_.forget();
      empty_ = true;
    }
    from_empty_ = empty_;
    const uint64_t before = values_.memory_used();
    try {
      values_.evaluate(subsets);
    } catch (const memory_limit_exceeded&) {
      values_.forget();
      empty_ = true;
      growth_ = 0;
      return false;
    }
    empty_ = false;
    growth_ = values_.memory_used() - std::min(values_.memory_used(), before);
    return true;
  }

  scenario_values& values_;
  charged_vector<element_set> chunk_masks_;
  charged_vector<double> one_sample_;  // the values of a sample taken apart
  uint64_t growth_ = 0;                // bytes the last call added to the engine
  uint64_t chunk_ = 1;
  bool first_ = true;
  bool empty_ = true;       // nothing evaluated since the cache was last emptied
  bool from_empty_ = true;  // the last call began with an empty cache
};

}  // namespace

risk_result estimated_risk(scenario_values& values, const std::vector<double>& loss,
                           uint64_t samples, uint64_t seed, element_set safe, sample_rows* rows,
                           const count_callback& counted) {
  const size_t n = loss.size();
  const std::vector<int32_t> at_risk = elements_at_risk(loss);
  element_set present = 0;
  for (size_t i = 0; i < n; ++i) {
    if (loss[i] == 0.0) present |= element_set{1} << i;
  }
  std::mt19937_64 generator(seed);
  const size_t stride = n + 1;
  sample_moments moments(n);
  memory_budget& budget = values.budget();
  charged_vector<element_set> masks(budget, samples_per_batch * stride);
  sample_cache cache(values, stride);
  // The kept samples count against the limit as the engine's work does.
  std::unique_ptr<charged_vector<element_set>> kept_scenarios;
  std::unique_ptr<charged_vector<double>> kept_values;
  if (rows != nullptr) {
    kept_scenarios = std::make_unique<charged_vector<element_set>>(budget, samples);
    kept_values = std::make_unique<charged_vector<double>>(budget, samples * stride);
  }
  const auto keep = [&](const element_set* row, const auto& value_of) {
    if (rows == nullptr) return;
    kept_scenarios->items.push_back(row[0]);
    for (size_t j = 0; j < stride; ++j) kept_values->items.push_back(value_of(j));
  };
  for (uint64_t done = 0; done < samples;) {
    // A block of samples drawn at once, each with its fates turned.
    const uint64_t count = std::min(samples_per_batch, samples - done);
    masks.items.clear();
    for (uint64_t s = 0; s < count; ++s) {
      element_set q = present | safe;
      for (int32_t i : at_risk) {
        if (unit_draw(generator()) >= loss[static_cast<size_t>(i)]) q |= element_set{1} << i;
      }
      masks.items.push_back(q);
      for (size_t i = 0; i < n; ++i) masks.items.push_back(q ^ (element_set{1} << i));
    }
    const auto row_of = [&](uint64_t s) { return masks.items.data() + s * stride; };
    // Handed to the cache in chunks.
    for (uint64_t s = 0; s < count;) {
      const uint64_t take = std::min(cache.chunk(), count - s);
      if (cache.evaluate_chunk(row_of(s), take, stride)) {
        for (uint64_t t = s; t < s + take; ++t) {
          const element_set* row = row_of(t);
          const auto value_of = [&](size_t j) { return values.value(row[j]); };
          moments.add(row, value_of);
          keep(row, value_of);
        }
      } else if (take > 1) {
        continue;
      } else {
        cache.take_apart(row_of(s), stride);
        const auto value_of = [&](size_t j) { return cache.sample_value(j); };
        moments.add(row_of(s), value_of);
        keep(row_of(s), value_of);
      }
      s += take;
      if (counted) counted("sample", done + s, samples, budget.used(), budget.limit());
    }
    done += count;
  }
  if (rows != nullptr) {
    rows->stride = stride;
    rows->scenario = std::move(kept_scenarios->items);
    rows->values = std::move(kept_values->items);
  }
  return moments.result(loss, samples);
}

risk_result sum_scenarios(scenario_values& engine, const std::vector<double>& loss,
                          const risk_sum_plan& plan, estimate_reason& reason,
                          const sum_runner& run) {
  const sum_runner direct = [](const std::function<risk_result(const count_callback&)>& sum) {
    return sum(count_callback{});
  };
  const sum_runner& runner = run ? run : direct;
  reason = estimate_reason::none;
  if (plan.estimate_asked) {
    reason = estimate_reason::asked;
  } else if (elements_at_risk(loss).size() > plan.exact_limit) {
    reason = estimate_reason::too_many;
  } else {
    try {
      return runner([&](const count_callback& counted) {
        return exact_risk(engine, loss, counted, plan.tables);
      });
    } catch (const memory_limit_exceeded&) {
      if (plan.tables != nullptr) *plan.tables = scenario_tables();
      engine.forget();
      reason = estimate_reason::memory;
    }
  }
  return runner([&](const count_callback& counted) {
    return estimated_risk(engine, loss, plan.samples, plan.seed, 0, plan.rows, counted);
  });
}
