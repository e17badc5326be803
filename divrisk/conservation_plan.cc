#include "conservation_plan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <random>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "portable.h"
#include "statistics.h"
#include "worker_pool.h"

namespace {

// The products of the weights of bits [0, m) of an index: z for a loss, 1 - z
// for a survivor.
std::vector<double> weight_products(const double* z, size_t m) {
  // For z = {0.2, 0.5} the first pass gives {0.2, 0.8} and the second {0.1, 0.4, 0.1, 0.4}. Index
  // 3, both surviving, has 0.8 * 0.5 = 0.4, and the weights sum to 1.
  std::vector<double> w(size_t{1} << m);
  w[0] = 1.0;
  for (size_t j = 0; j < m; ++j) {
    const size_t half = size_t{1} << j;
    for (size_t l = 0; l < half; ++l) {
      // The upper half is taken from w[l] before w[l] is scaled; in the other order it would carry
      // the factor z[j] as well.
      w[l + half] = w[l] * (1.0 - z[j]);
      w[l] *= z[j];
    }
  }
  return w;
}

// The indices of the weights that are not 0, in their order.
std::vector<size_t> weighted_columns(const std::vector<double>& weight) {
  std::vector<size_t> columns;
  for (size_t l = 0; l < weight.size(); ++l) {
    if (weight[l] != 0.0) columns.push_back(l);
  }
  return columns;
}

// Runs a pass over a table's rows in blocks, the blocks shared by the
// threads. The blocks are fixed by the table's size alone and their sums
// added in their order, so that every thread count gives the same bits; a
// small table is one block, summed in the order of its rows.
class row_blocks {
 public:
  explicit row_blocks(int threads) : threads_(threads) {}

  static size_t count(size_t rows, size_t entries) {
    return entries < (size_t{1} << 16) ? 1 : std::min<size_t>(rows, 16);
  }

  // body(b) for every block b in [0, blocks).
  template <class Body>
  void run(size_t blocks, const Body& body) {
    if (blocks <= 1 || threads_ <= 1) {
      for (size_t b = 0; b < blocks; ++b) body(b);
      return;
    }
    std::atomic<size_t> next{0};
    pool_.run(static_cast<int>(std::min<size_t>(static_cast<size_t>(threads_), blocks)), [&](int) {
      for (size_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) body(b);
    });
  }

 private:
  int threads_;
  worker_pool pool_;
};

// For each bit j of the index of `t` (2^m values), the weighted sums with
// bit j left free: over the scenarios where j is lost (`lost[j]` = E-) and
// where it survives (`kept[j]` = E+). The table is read once; each half of
// the bits is then summed out of it and the other half solved the same way,
// so that all m pairs cost about what one sum does.
void free_sums(const double* t, size_t m, const double* z, double* lost, double* kept,
               row_blocks& blocks) {
  if (m == 0) return;
  if (m == 1) {
    lost[0] = t[0];
    kept[0] = t[1];
    return;
  }
  const size_t low = m / 2;
  const size_t high = m - low;
  const size_t width = size_t{1} << low;
  const size_t height = size_t{1} << high;
  const std::vector<double> low_weight = weight_products(z, low);
  const std::vector<double> high_weight = weight_products(z + low, high);
  const std::vector<size_t> columns = weighted_columns(low_weight);
  const size_t block_count = row_blocks::count(height, width * height);
  const size_t block_rows = height / block_count;
  std::vector<double> block_low(block_count * width, 0.0);
  std::vector<double> by_high(height);
  blocks.run(block_count, [&](size_t b) {
    double* by_low = block_low.data() + b * width;
    for (size_t h = b * block_rows; h < (b + 1) * block_rows; ++h) {
      const double* row = t + h * width;
      const double w = high_weight[h];
      double dot = 0.0;
      // A row or a column of no weight adds nothing to any sum but those
      // of a bit made safe (z = 0), whose potential is none: the table of a
      // plan's later steps is read in part.
      if (w == 0.0) {
        by_high[h] = 0.0;
        continue;
      }
      if (columns.size() == width) {
        for (size_t l = 0; l < width; ++l) {
          dot += low_weight[l] * row[l];
          by_low[l] += w * row[l];
        }
      } else {
        for (size_t l : columns) {
          dot += low_weight[l] * row[l];
          by_low[l] += w * row[l];
        }
      }
      by_high[h] = dot;
    }
  });
  std::vector<double> by_low(block_low.begin(), block_low.begin() + static_cast<ptrdiff_t>(width));
  for (size_t b = 1; b < block_count; ++b) {
    for (size_t l = 0; l < width; ++l) by_low[l] += block_low[b * width + l];
  }
  free_sums(by_low.data(), low, z, lost, kept, blocks);
  free_sums(by_high.data(), high, z + low, lost + low, kept + low, blocks);
}

// The whole weighted sum of `t`.
double weighted_total(const double* t, size_t m, const double* z, row_blocks& blocks) {
  const size_t low = m / 2;
  const size_t width = size_t{1} << low;
  const size_t height = size_t{1} << (m - low);
  const std::vector<double> low_weight = weight_products(z, low);
  const std::vector<double> high_weight = weight_products(z + low, m - low);
  const std::vector<size_t> columns = weighted_columns(low_weight);
  const size_t block_count = row_blocks::count(height, width * height);
  const size_t block_rows = height / block_count;
  std::vector<double> block_total(block_count, 0.0);
  blocks.run(block_count, [&](size_t b) {
    double total = 0.0;
    for (size_t h = b * block_rows; h < (b + 1) * block_rows; ++h) {
      if (high_weight[h] == 0.0) continue;
      const double* row = t + h * width;
      double dot = 0.0;
      if (columns.size() == width) {
        for (size_t l = 0; l < width; ++l) dot += low_weight[l] * row[l];
      } else {
        for (size_t l : columns) dot += low_weight[l] * row[l];
      }
      total += high_weight[h] * dot;
    }
    block_total[b] = total;
  });
  double total = 0.0;
  for (double part : block_total) total += part;
  return total;
}

// Subsets handed to the engine at once while a table is filled: a call of
// the engine has a cost of its own, as many as the exact sum's batch, if
// a sixteenth of the room holds them.
size_t fill_chunk(uint64_t usable) {
  return static_cast<size_t>(std::max<uint64_t>(
      1, std::min<uint64_t>(uint64_t{1} << 20, usable / 16 / sizeof(element_set))));
}

class exact_table : public potential_source {
 public:
  exact_table(scenario_values& values, const std::vector<double>& loss, scenario_tables* kept)
      : values_(values), blocks_(values.threads()) {
    for (size_t i = 0; i < loss.size(); ++i) {
      const element_set bit = element_set{1} << i;
      if (loss[i] == 0.0) start_ |= bit;
      if (loss[i] == 1.0) lost_.push_back(static_cast<int32_t>(i));
      if (loss[i] > 0.0 && loss[i] < 1.0) at_risk_.push_back(static_cast<int32_t>(i));
    }
    z_.resize(at_risk_.size());
    lost_sum_.resize(at_risk_.size());
    kept_sum_.resize(at_risk_.size());
    std::vector<element_set> sets = {start_};
    for (int32_t c : lost_) sets.push_back(start_ | element_set{1} << c);
    if (kept != nullptr && !kept->base.empty()) take(*kept, sets);
    tables_for(sets);
    new_value_seconds_ = 0.0;
  }
  exact_table(const exact_table&) = delete;
  exact_table& operator=(const exact_table&) = delete;

  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    element_set present = start_;
    for (int32_t c : lost_) {
      if (loss[static_cast<size_t>(c)] == 0.0) present |= element_set{1} << c;
    }
    // The scenarios as they are, then with each lost element kept.
    needed_.assign(1, present);
    for (int32_t c : lost_) {
      if (loss[static_cast<size_t>(c)] == 1.0) needed_.push_back(present | element_set{1} << c);
    }
    const std::vector<const std::vector<double>*>& now = tables_for(needed_);
    const std::vector<double>& base = *now[0];
    const size_t k = at_risk_.size();
    for (size_t j = 0; j < k; ++j) z_[j] = loss[static_cast<size_t>(at_risk_[j])];
    free_sums(base.data(), k, z_.data(), lost_sum_.data(), kept_sum_.data(), blocks_);
    const double expected = k == 0 ? base[0] : z_[0] * lost_sum_[0] + (1.0 - z_[0]) * kept_sum_[0];
    potential.assign(loss.size(), 0.0);
    for (size_t j = 0; j < k; ++j) {
      // The sums of a bit made safe skip what has no weight.
      if (z_[j] > 0.0) {
        potential[static_cast<size_t>(at_risk_[j])] = z_[j] * (kept_sum_[j] - lost_sum_[j]);
      }
    }
    size_t turned = 1;
    for (int32_t c : lost_) {
      const auto i = static_cast<size_t>(c);
      if (loss[i] == 1.0) {
        potential[i] = weighted_total(now[turned++]->data(), k, z_.data(), blocks_) - expected;
      }
    }
    return expected;
  }

  bool every_set_expected(const std::vector<double>& loss, std::vector<double>& expected,
                          held_charge& charge) override {
    const uint64_t bytes = (uint64_t{1} << at_risk_.size()) * sizeof(double);
    try {
      charge = held_charge(values_.budget(), bytes);
    } catch (const memory_limit_exceeded&) {
      values_.forget();
      charge = held_charge(values_.budget(), bytes);
    }
    needed_.assign(1, start_);
    expected = *tables_for(needed_)[0];
    std::vector<double> z;
    for (int32_t i : at_risk_) z.push_back(loss[static_cast<size_t>(i)]);
    expected_of_every_set(expected, z);
    return true;
  }

  double new_value_seconds() const override { return new_value_seconds_; }

 private:
  // V(set + Q) for every scenario Q, in the order of its number.
  struct table {
    std::vector<double> values;
    held_charge charge;  // of the values' bytes
    uint64_t last_use = 0;
  };

  // The tables of `sets`, in their order, filled where missing. The plan
  // and the draws' plans come back to the same few sets; the least used
  // other tables go when the budget needs their room.
  const std::vector<const std::vector<double>*>& tables_for(const std::vector<element_set>& sets) {
    held_.clear();
    for (element_set set : sets) {
      auto found = tables_.find(set);
      if (found == tables_.end()) found = add_table(set, sets);
      found->second.last_use = ++uses_;
      held_.push_back(&found->second.values);
    }
    return held_;
  }

  std::map<element_set, table>::iterator add_table(element_set set,
                                                   const std::vector<element_set>& keep) {
    const uint64_t bytes = (uint64_t{1} << at_risk_.size()) * sizeof(double);
    held_charge charge;
    for (;;) {
      try {
        charge = held_charge(values_.budget(), bytes);
        break;
      } catch (const memory_limit_exceeded&) {
        if (drop_least_used(keep)) continue;
        // A table is smaller than the engine's hold of the same values.
        values_.forget();
        charge = held_charge(values_.budget(), bytes);
        break;
      }
    }
    const auto began = std::chrono::steady_clock::now();
    table& added = tables_[set];
    added.charge = std::move(charge);
    fill(set, added.values);
    new_value_seconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return tables_.find(set);
  }

  // The run's own tables, each charged on its own: the run's charge goes
  // first, so the same bytes fit again.
  void take(scenario_tables& kept, const std::vector<element_set>& sets) {
    kept.charge.reset();
    const uint64_t bytes = (uint64_t{1} << at_risk_.size()) * sizeof(double);
    for (size_t t = 0; t < sets.size(); ++t) {
      table& taken = tables_[sets[t]];
      taken.charge = held_charge(values_.budget(), bytes);
      taken.values = std::move(t == 0 ? kept.base : kept.turned[t - 1]);
    }
    kept = scenario_tables();
  }

  bool drop_least_used(const std::vector<element_set>& keep) {
    auto oldest = tables_.end();
    for (auto it = tables_.begin(); it != tables_.end(); ++it) {
      if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) continue;
      if (oldest == tables_.end() || it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest == tables_.end()) return false;
    tables_.erase(oldest);
    return true;
  }

  void fill(element_set present, std::vector<double>& out) {
    const size_t count = size_t{1} << at_risk_.size();
    out.resize(count);
    const size_t step = std::min(count, fill_chunk(values_.budget().usable()));
    charged_vector<element_set> masks(values_.budget());
    try {
      masks.reserve(step);
    } catch (const memory_limit_exceeded&) {
      values_.forget();
      masks.reserve(step);
    }
    std::vector<element_set>& chunk = masks.items;
    for (size_t from = 0; from < count; from += step) {
      const size_t to = std::min(count, from + step);
      chunk.clear();
      for (size_t q = from; q < to; ++q) chunk.push_back(mask(present, q));
      try {
        values_.evaluate(chunk);
      } catch (const memory_limit_exceeded&) {
        values_.forget();
        chunk.clear();
        for (size_t q = from; q < to; ++q) chunk.push_back(mask(present, q));
        values_.evaluate(chunk);
      }
      for (size_t q = from; q < to; ++q) out[q] = values_.value(mask(present, q));
    }
  }

  // With at_risk_ = {1, 3}, q = 2 adds element 3 to those present.
  element_set mask(element_set present, size_t q) const {
    element_set m = present;
    for (size_t j = 0; j < at_risk_.size(); ++j) {
      if ((q >> j) & 1) m |= element_set{1} << at_risk_[j];
    }
    return m;
  }

  scenario_values& values_;
  row_blocks blocks_;
  std::vector<int32_t> at_risk_;
  std::vector<int32_t> lost_;  // lost for sure in the run
  element_set start_ = 0;      // the elements safe in the run
  std::map<element_set, table> tables_;
  uint64_t uses_ = 0;
  double new_value_seconds_ = 0.0;
  std::vector<element_set> needed_;
  std::vector<const std::vector<double>*> held_;
  // Working space sized once for the elements at risk and overwritten by each call of
  // potentials().
  std::vector<double> z_;
  std::vector<double> lost_sum_;
  std::vector<double> kept_sum_;
};

// Repeats the estimate under the run's own loss_ with some elements forced to survive. Of the
// probabilities passed in, only those lowered to 0 reach the sampling, so callers may change z in
// no other way; the draws use reweighted_samples instead.
class resampled : public potential_source {
 public:
  resampled(scenario_values& values, const std::vector<double>& loss, uint64_t samples,
            uint64_t seed, const risk_result& first)
      : values_(values), loss_(loss), samples_(samples), seed_(seed), first_(first) {}

  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    // Elements already at 0 in the run are left out, so an unchanged `loss` gives an empty set and
    // the first result is used without sampling.
    element_set safe = 0;
    for (size_t i = 0; i < loss.size(); ++i) {
      if (loss[i] == 0.0 && loss_[i] > 0.0) safe |= element_set{1} << i;
    }
    const risk_result result =
        safe == 0 ? first_ : estimated_risk(values_, loss_, samples_, seed_, safe);
    potential.assign(loss.size(), 0.0);
    for (size_t i = 0; i < loss.size(); ++i) potential[i] = loss[i] * result.marginal[i];
    return result.expected;
  }

 private:
  scenario_values& values_;
  std::vector<double> loss_;
  uint64_t samples_;
  uint64_t seed_;
  const risk_result& first_;
};

}  // namespace

std::unique_ptr<potential_source> scenario_table(scenario_values& values,
                                                 const std::vector<double>& loss,
                                                 scenario_tables* kept) {
  return std::make_unique<exact_table>(values, loss, kept);
}

std::unique_ptr<potential_source> resampled_plan(scenario_values& values,
                                                 const std::vector<double>& loss, uint64_t samples,
                                                 uint64_t seed, const risk_result& first) {
  return std::make_unique<resampled>(values, loss, samples, seed, first);
}

reweighted_samples::reweighted_samples(const sample_rows& rows, const std::vector<double>& loss)
    : rows_(rows),
      loss_(loss),
      at_risk_(elements_at_risk(loss)),
      weight_(rows.scenario.size()),
      least_size_(static_cast<double>(rows.scenario.size())) {}

double reweighted_samples::potentials(const std::vector<double>& loss,
                                      std::vector<double>& potential) {
  const size_t n = loss.size();
  const size_t samples = rows_.scenario.size();
  // Each sample's likelihood ratio: what its scenario has under `loss` over
  // what it had where it was drawn.
  double total = 0.0;
  double squares = 0.0;
  for (size_t s = 0; s < samples; ++s) {
    const element_set q = rows_.scenario[s];
    double w = 1.0;
    for (int32_t i : at_risk_) {
      const auto e = static_cast<size_t>(i);
      // The divisions need loss_[e] strictly between 0 and 1. Going from z = 0.2 to 0.4, a sample
      // that lost the element gets the factor 2 and one that kept it 0.6 / 0.8 = 0.75; the mean
      // factor is 0.2 * 2 + 0.8 * 0.75 = 1.
      w *= ((q >> e) & 1) != 0 ? (1.0 - loss[e]) / (1.0 - loss_[e]) : loss[e] / loss_[e];
    }
    weight_[s] = w;
    total += w;
    squares += w * w;
  }
  // Weights {2, 0, 1, 1} give 16 / 6, or about 2.7 effective samples out of 4. The smallest size
  // over all calls is kept, and weights that are all 0 count as 0.
  least_size_ = std::min(least_size_, squares > 0.0 ? total * total / squares : 0.0);
  double expected = 0.0;
  std::vector<double> marginal(n, 0.0);
  for (size_t s = 0; s < samples; ++s) {
    const double w = weight_[s];
    if (w == 0.0) continue;
    const element_set q = rows_.scenario[s];
    // A row starts with the value of its scenario, followed by one value per element with that
    // element's state turned over.
    const double* row = rows_.values.data() + s * rows_.stride;
    expected += w * row[0];
    for (size_t i = 0; i < n; ++i) {
      const double turned = row[1 + i];
      // Both signs give V with element i minus V without it, whichever of the two the sample drew.
      marginal[i] += w * (((q >> i) & 1) != 0 ? row[0] - turned : turned - row[0]);
    }
  }
  potential.assign(n, 0.0);
  // No sample is possible under `loss`: E and the potentials are all returned as 0, avoiding a
  // division by 0.
  if (total <= 0.0) return 0.0;
  // Dividing by the sum of the weights, not the number of samples, makes this a weighted mean even
  // when the weights do not average 1.
  for (size_t i = 0; i < n; ++i) potential[i] = loss[i] * marginal[i] / total;
  return expected / total;
}

namespace {

// The element to make safe next among those of z > 0 that the rest of the
// budget pays: -1 when there is none.
int32_t best_step(const std::vector<double>& loss, const std::vector<double>& potential,
                  const plan_rules& rules, double spent) {
  int32_t best = -1;
  double best_score = 0.0;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (!(loss[i] > 0.0) || !rules.pays(spent + rules.cost_of(i))) continue;
    const double score = rules.cost.empty() ? potential[i] : potential[i] / rules.cost[i];
    const auto b = static_cast<size_t>(best);
    if (best < 0 || score > best_score || (score == best_score && potential[i] > potential[b])) {
      best = static_cast<int32_t>(i);
      best_score = score;
    }
  }
  return best;
}

// The elements of z > 0 the rest of the budget no longer pays that were
// not passed over before, marked in `passed`.
std::vector<int32_t> newly_passed(const std::vector<double>& loss, const plan_rules& rules,
                                  double spent, std::vector<bool>& passed) {
  std::vector<int32_t> now;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (loss[i] > 0.0 && !passed[i] && !rules.pays(spent + rules.cost_of(i))) {
      passed[i] = true;
      now.push_back(static_cast<int32_t>(i));
    }
  }
  return now;
}

}  // namespace

conservation_plan plan_conservation(potential_source& source, const std::vector<double>& loss,
                                    const plan_rules& rules, size_t most_steps) {
  conservation_plan plan;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (!(loss[i] > 0.0)) continue;
    plan.cheapest =
        plan.candidates == 0 ? rules.cost_of(i) : std::min(plan.cheapest, rules.cost_of(i));
    ++plan.candidates;
  }
  std::vector<double> z = loss;
  std::vector<double> potential;
  double expected = source.potentials(z, potential);
  plan.start = expected;
  plan.at_risk = std::any_of(loss.begin(), loss.end(), [](double p) { return p > 0.0; });
  const std::vector<double> first_potential = potential;
  double spent = 0.0;
  std::vector<bool> passed(loss.size(), false);
  plan.passed_at_start = newly_passed(z, rules, spent, passed);
  while (plan.steps.size() < most_steps) {
    const int32_t element = best_step(z, potential, rules, spent);
    if (element < 0) break;
    const auto i = static_cast<size_t>(element);
    const double cost = rules.cost_of(i);
    spent += cost;
    plan_step step;
    step.element = element;
    step.loss = z[i];
    step.cost = cost;
    step.gain = potential[i];
    z[i] = 0.0;
    expected = source.potentials(z, potential);
    step.expected = expected;
    step.cumulated_cost = spent;
    step.passed_over = newly_passed(z, rules, spent, passed);
    plan.steps.push_back(step);
  }
  if (!rules.budget || most_steps != full_plan) return plan;
  // Within the tolerance of pays(), a sum may pass the budget by its last
  // bits.
  plan.left = std::max(0.0, *rules.budget - spent);
  // The same budget spent down the ranking of the first step.
  z = loss;
  for (const int32_t element : listing_order(first_potential)) {
    const auto i = static_cast<size_t>(element);
    const double cost = rules.cost_of(i);
    if (!(loss[i] > 0.0) || !rules.pays(plan.ranking_spent + cost)) continue;
    plan.ranking_spent += cost;
    ++plan.ranking_steps;
    z[i] = 0.0;
  }
  plan.ranking_expected = source.potentials(z, potential);
  return plan;
}

void expected_of_every_set(std::vector<double>& values, const std::vector<double>& z) {
  const size_t count = values.size();
  for (size_t j = 0; j < z.size(); ++j) {
    const size_t bit = size_t{1} << j;
    const double lost = z[j];
    for (size_t s = 0; s < count; ++s) {
      // The pair that differs only in j: its fate left to chance where the
      // bit is clear, made safe where it is set.
      if ((s & bit) == 0) values[s] = lost * values[s] + (1.0 - lost) * values[s | bit];
    }
  }
}

size_t best_affordable_set(const std::vector<double>& expected, const std::vector<double>& cost,
                           const plan_rules& rules) {
  // A set's cost as the sum of its low bits' and its high bits', each from
  // a table of 2^(k/2).
  const size_t k = cost.size();
  const size_t low = k / 2;
  const auto sums = [&](size_t from, size_t bits) {
    std::vector<double> sum(size_t{1} << bits, 0.0);
    for (size_t s = 1; s < sum.size(); ++s) {
      const auto j = static_cast<size_t>(lowest_bit(s));
      sum[s] = sum[s & (s - 1)] + cost[from + j];
    }
    return sum;
  };
  const std::vector<double> low_cost = sums(0, low);
  const std::vector<double> high_cost = sums(low, k - low);
  const size_t low_mask = (size_t{1} << low) - 1;
  size_t best = 0;
  double best_cost = 0.0;
  for (size_t s = 1; s < expected.size(); ++s) {
    const double c = low_cost[s & low_mask] + high_cost[s >> low];
    if (!rules.pays(c)) continue;
    const double e = expected[s];
    if (e < expected[best] || (e == expected[best] && c > best_cost)) continue;
    if (e == expected[best] && c == best_cost) {
      // The first element in which they differ decides.
      if (((s >> lowest_bit(s ^ best)) & 1) == 0) continue;
    }
    best = s;
    best_cost = c;
  }
  return best;
}

std::optional<best_set> search_best_set(potential_source& source, const std::vector<double>& loss,
                                        const plan_rules& rules, const conservation_plan& plan) {
  const std::vector<int32_t> at_risk = elements_at_risk(loss);
  if (at_risk.size() > best_set_limit) return std::nullopt;
  std::vector<double> expected;
  held_charge charge;
  if (!source.every_set_expected(loss, expected, charge)) return std::nullopt;
  std::vector<double> cost;
  for (int32_t i : at_risk) cost.push_back(rules.cost_of(static_cast<size_t>(i)));
  const size_t found = best_affordable_set(expected, cost, rules);
  best_set best;
  for (size_t j = 0; j < at_risk.size(); ++j) {
    if ((found >> j) & 1) {
      best.elements.push_back(at_risk[j]);
      best.cost += cost[j];
    }
  }
  best.expected = expected[found];
  size_t greedy = 0;
  for (const plan_step& step : plan.steps) {
    const auto j = std::find(at_risk.begin(), at_risk.end(), step.element) - at_risk.begin();
    if (static_cast<size_t>(j) < at_risk.size()) greedy |= size_t{1} << j;
  }
  best.greedy_expected = expected[greedy];
  for (double z : loss) best.lost_for_sure += z == 1.0 ? 1 : 0;
  return best;
}

namespace {

// Whether the plan of `loss`, whose first potentials are `potential`,
// starts with the first `length` steps of `plan_start`: it stops at the
// first step that differs, and reweights nothing after the last compared.
bool starts_alike(potential_source& source, const std::vector<double>& loss,
                  const plan_rules& rules, const std::vector<double>& potential,
                  const std::vector<plan_step>& plan_start, size_t length) {
  std::vector<double> z = loss;
  std::vector<double> now = potential;
  double spent = 0.0;
  for (size_t s = 0; s < length; ++s) {
    const int32_t element = best_step(z, now, rules, spent);
    if (element != plan_start[s].element) return false;
    if (s + 1 == length) break;
    const auto i = static_cast<size_t>(element);
    spent += rules.cost_of(i);
    z[i] = 0.0;
    source.potentials(z, now);
  }
  return true;
}

}  // namespace

draw_summary draw_probabilities(potential_source& source, const std::vector<double>& loss,
                                const std::vector<risk_range>& ranges, const plan_rules& rules,
                                const std::vector<plan_step>& plan_start, uint64_t draws,
                                uint64_t seed, size_t compared) {
  const size_t n = loss.size();
  draw_summary summary;
  summary.draws = draws;
  summary.best_rank.assign(n, static_cast<int32_t>(n));
  summary.worst_rank.assign(n, 1);
  summary.start_length = std::min({size_t{3}, compared, plan_start.size()});
  std::vector<std::vector<double>> potentials(n);
  std::vector<uint64_t> first(n, 0);
  uint64_t same_start = 0;
  std::mt19937_64 generator(seed);
  std::vector<double> z = loss;
  std::vector<double> potential;
  std::vector<int32_t> order;
  for (uint64_t d = 0; d < draws; ++d) {
    for (size_t i = 0; i < n; ++i) {
      const risk_range& range = ranges[i];
      if (range.given && range.high > range.low) {
        z[i] = range.low + (range.high - range.low) * unit_draw(generator());
      }
    }
    source.potentials(z, potential);
    order = listing_order(potential);
    for (size_t r = 0; r < n; ++r) {
      const auto i = static_cast<size_t>(order[r]);
      const auto rank = static_cast<int32_t>(r + 1);
      summary.best_rank[i] = std::min(summary.best_rank[i], rank);
      summary.worst_rank[i] = std::max(summary.worst_rank[i], rank);
      potentials[i].push_back(potential[i]);
    }
    if (n > 0) ++first[static_cast<size_t>(order[0])];
    if (starts_alike(source, z, rules, potential, plan_start, summary.start_length)) ++same_start;
  }
  summary.low.resize(n);
  summary.high.resize(n);
  summary.first_share.resize(n);
  for (size_t i = 0; i < n; ++i) {
    summary.low[i] = quantile(potentials[i], 0.05);
    summary.high[i] = quantile(potentials[i], 0.95);
    summary.first_share[i] = static_cast<double>(first[i]) / static_cast<double>(draws);
  }
  summary.same_start_share = static_cast<double>(same_start) / static_cast<double>(draws);
  return summary;
}
