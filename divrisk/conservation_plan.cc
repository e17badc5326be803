#include "conservation_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "diversity_memo.h"
#include "engine_settings.h"
#include "statistics.h"

namespace {

// The products of the weights of bits [0, m) of an index: z for a loss, 1 - z
// for a survivor.
std::vector<double> weight_products(const double* z, size_t m) {
  std::vector<double> w(size_t{1} << m);
  w[0] = 1.0;
  for (size_t j = 0; j < m; ++j) {
    const size_t half = size_t{1} << j;
    for (size_t l = 0; l < half; ++l) {
      w[l + half] = w[l] * (1.0 - z[j]);
      w[l] *= z[j];
    }
  }
  return w;
}

// For each bit j of the index of `t` (2^m values), the weighted sums with
// bit j left free: over the scenarios where j is lost (`lost[j]` = E-) and
// where it survives (`kept[j]` = E+). The table is read once; each half of
// the bits is then summed out of it and the other half solved the same way,
// so that all m pairs cost about what one sum does.
void free_sums(const double* t, size_t m, const double* z, double* lost, double* kept) {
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
  std::vector<double> by_low(width, 0.0);
  std::vector<double> by_high(height);
  for (size_t h = 0; h < height; ++h) {
    const double* row = t + h * width;
    const double w = high_weight[h];
    double dot = 0.0;
    for (size_t l = 0; l < width; ++l) {
      dot += low_weight[l] * row[l];
      by_low[l] += w * row[l];
    }
    by_high[h] = dot;
  }
  free_sums(by_low.data(), low, z, lost, kept);
  free_sums(by_high.data(), high, z + low, lost + low, kept + low);
}

// The whole weighted sum of `t`.
double weighted_total(const double* t, size_t m, const double* z) {
  const size_t low = m / 2;
  const size_t width = size_t{1} << low;
  const size_t height = size_t{1} << (m - low);
  const std::vector<double> low_weight = weight_products(z, low);
  const std::vector<double> high_weight = weight_products(z + low, m - low);
  double total = 0.0;
  for (size_t h = 0; h < height; ++h) {
    const double* row = t + h * width;
    double dot = 0.0;
    for (size_t l = 0; l < width; ++l) dot += low_weight[l] * row[l];
    total += high_weight[h] * dot;
  }
  return total;
}

// Subsets handed to the engine at once while a table is filled.
constexpr size_t fill_chunk = size_t{1} << 16;

class exact_table : public potential_source {
 public:
  exact_table(scenario_values& values, const std::vector<double>& loss) : values_(values) {
    for (size_t i = 0; i < loss.size(); ++i) {
      const element_set bit = element_set{1} << i;
      if (loss[i] == 0.0) start_ |= bit;
      if (loss[i] == 1.0) lost_.push_back(static_cast<int32_t>(i));
      if (loss[i] > 0.0 && loss[i] < 1.0) at_risk_.push_back(static_cast<int32_t>(i));
    }
    z_.resize(at_risk_.size());
    lost_sum_.resize(at_risk_.size());
    kept_sum_.resize(at_risk_.size());
    state_for(start_);
  }
  exact_table(const exact_table&) = delete;
  exact_table& operator=(const exact_table&) = delete;

  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    element_set present = start_;
    for (int32_t c : lost_) {
      if (loss[static_cast<size_t>(c)] == 0.0) present |= element_set{1} << c;
    }
    const tables& now = state_for(present);
    const size_t k = at_risk_.size();
    for (size_t j = 0; j < k; ++j) z_[j] = loss[static_cast<size_t>(at_risk_[j])];
    free_sums(now.base.data(), k, z_.data(), lost_sum_.data(), kept_sum_.data());
    const double expected =
        k == 0 ? now.base[0] : z_[0] * lost_sum_[0] + (1.0 - z_[0]) * kept_sum_[0];
    potential.assign(loss.size(), 0.0);
    for (size_t j = 0; j < k; ++j) {
      potential[static_cast<size_t>(at_risk_[j])] = z_[j] * (kept_sum_[j] - lost_sum_[j]);
    }
    for (size_t c = 0; c < lost_.size(); ++c) {
      const auto i = static_cast<size_t>(lost_[c]);
      if (loss[i] == 1.0)
        potential[i] = weighted_total(now.turned[c].data(), k, z_.data()) - expected;
    }
    return expected;
  }

 private:
  // The tables of one set of present elements: the scenarios, and for each
  // lost element not made safe, the scenarios with it.
  struct tables {
    std::vector<double> base;
    std::vector<std::vector<double>> turned;
    held_charge charge;  // of the tables' bytes
    uint64_t last_use = 0;
  };

  // The tables of `present`, kept once filled: the draws' plans come back to
  // the same few sets. The least used go when the budget needs their room.
  const tables& state_for(element_set present) {
    const auto found = states_.find(present);
    if (found != states_.end()) {
      found->second.last_use = ++uses_;
      return found->second;
    }
    size_t count = 1;
    for (int32_t c : lost_) count += (present >> c) & 1 ? 0 : 1;
    const uint64_t bytes = (uint64_t{1} << at_risk_.size()) * sizeof(double) * count;
    held_charge charge;
    for (;;) {
      try {
        charge = held_charge(values_.budget(), bytes);
        break;
      } catch (const memory_limit_exceeded&) {
        if (drop_least_used()) continue;
        // The table is smaller than the engine's hold of the same values.
        values_.forget();
        charge = held_charge(values_.budget(), bytes);
        break;
      }
    }
    tables& state = states_[present];
    state.charge = std::move(charge);
    state.last_use = ++uses_;
    fill(present, state.base);
    state.turned.resize(lost_.size());
    for (size_t c = 0; c < lost_.size(); ++c) {
      const element_set bit = element_set{1} << lost_[c];
      if ((present & bit) == 0) fill(present | bit, state.turned[c]);
    }
    return state;
  }

  bool drop_least_used() {
    auto oldest = states_.end();
    for (auto it = states_.begin(); it != states_.end(); ++it) {
      if (oldest == states_.end() || it->second.last_use < oldest->second.last_use) oldest = it;
    }
    if (oldest == states_.end()) return false;
    states_.erase(oldest);
    return true;
  }

  // V(present + Q) for every scenario Q, in the order of its number.
  void fill(element_set present, std::vector<double>& table) {
    const size_t count = size_t{1} << at_risk_.size();
    table.resize(count);
    std::vector<element_set> chunk;
    for (size_t from = 0; from < count; from += fill_chunk) {
      const size_t to = std::min(count, from + fill_chunk);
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
      for (size_t q = from; q < to; ++q) table[q] = values_.value(mask(present, q));
    }
  }

  element_set mask(element_set present, size_t q) const {
    element_set m = present;
    for (size_t j = 0; j < at_risk_.size(); ++j) {
      if ((q >> j) & 1) m |= element_set{1} << at_risk_[j];
    }
    return m;
  }

  scenario_values& values_;
  std::vector<int32_t> at_risk_;
  std::vector<int32_t> lost_;  // lost for sure in the run
  element_set start_ = 0;      // the elements safe in the run
  std::map<element_set, tables> states_;
  uint64_t uses_ = 0;
  std::vector<double> z_;
  std::vector<double> lost_sum_;
  std::vector<double> kept_sum_;
};

class resampled : public potential_source {
 public:
  resampled(scenario_values& values, const std::vector<double>& loss, uint64_t samples,
            uint64_t seed, const risk_result& first)
      : values_(values), loss_(loss), samples_(samples), seed_(seed), first_(first) {}

  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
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
                                                 const std::vector<double>& loss) {
  return std::make_unique<exact_table>(values, loss);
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
      w *= ((q >> e) & 1) != 0 ? (1.0 - loss[e]) / (1.0 - loss_[e]) : loss[e] / loss_[e];
    }
    weight_[s] = w;
    total += w;
    squares += w * w;
  }
  least_size_ = std::min(least_size_, squares > 0.0 ? total * total / squares : 0.0);
  double expected = 0.0;
  std::vector<double> marginal(n, 0.0);
  for (size_t s = 0; s < samples; ++s) {
    const double w = weight_[s];
    if (w == 0.0) continue;
    const element_set q = rows_.scenario[s];
    const double* row = rows_.values.data() + s * rows_.stride;
    expected += w * row[0];
    for (size_t i = 0; i < n; ++i) {
      const double turned = row[1 + i];
      marginal[i] += w * (((q >> i) & 1) != 0 ? row[0] - turned : turned - row[0]);
    }
  }
  potential.assign(n, 0.0);
  if (total <= 0.0) return 0.0;
  for (size_t i = 0; i < n; ++i) potential[i] = loss[i] * marginal[i] / total;
  return expected / total;
}

namespace {

// The element to make safe next: -1 when none has z > 0.
int32_t best_step(const std::vector<double>& loss, const std::vector<double>& potential,
                  const plan_rules& rules) {
  int32_t best = -1;
  double best_score = 0.0;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (!(loss[i] > 0.0)) continue;
    const double score = rules.cost.empty() ? potential[i] : potential[i] / rules.cost[i];
    const auto b = static_cast<size_t>(best);
    if (best < 0 || score > best_score || (score == best_score && potential[i] > potential[b])) {
      best = static_cast<int32_t>(i);
      best_score = score;
    }
  }
  return best;
}

double cost_of(const plan_rules& rules, size_t i) {
  return rules.cost.empty() ? 1.0 : rules.cost[i];
}

}  // namespace

conservation_plan plan_conservation(potential_source& source, const std::vector<double>& loss,
                                    const plan_rules& rules, size_t most_steps) {
  conservation_plan plan;
  std::vector<double> z = loss;
  std::vector<double> potential;
  double expected = source.potentials(z, potential);
  plan.start = expected;
  plan.at_risk = std::any_of(loss.begin(), loss.end(), [](double p) { return p > 0.0; });
  const std::vector<double> first_potential = potential;
  double spent = 0.0;
  while (plan.steps.size() < most_steps) {
    const int32_t element = best_step(z, potential, rules);
    if (element < 0) break;
    const auto i = static_cast<size_t>(element);
    const double cost = cost_of(rules, i);
    if (rules.budget && spent + cost > *rules.budget) break;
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
    plan.steps.push_back(step);
  }
  if (!rules.budget || most_steps != full_plan) return plan;
  plan.left = *rules.budget - spent;
  // The same budget spent down the ranking of the first step.
  std::vector<int32_t> order;
  for (const int32_t i : listing_order(first_potential)) {
    if (loss[static_cast<size_t>(i)] > 0.0) order.push_back(i);
  }
  z = loss;
  for (int32_t element : order) {
    const auto i = static_cast<size_t>(element);
    const double cost = cost_of(rules, i);
    if (plan.ranking_spent + cost > *rules.budget) break;
    plan.ranking_spent += cost;
    ++plan.ranking_steps;
    z[i] = 0.0;
  }
  plan.ranking_expected = source.potentials(z, potential);
  return plan;
}

namespace {

// A source that answers a call with the probabilities of the call before
// from what that call gave: a draw's ranking is its plan's first step.
class repeated_call : public potential_source {
 public:
  explicit repeated_call(potential_source& source) : source_(source) {}
  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    if (!known_ || loss != loss_) {
      loss_ = loss;
      expected_ = source_.potentials(loss, potential_);
      known_ = true;
    }
    potential = potential_;
    return expected_;
  }

 private:
  potential_source& source_;
  bool known_ = false;
  std::vector<double> loss_;
  std::vector<double> potential_;
  double expected_ = 0.0;
};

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
  repeated_call once(source);
  for (uint64_t d = 0; d < draws; ++d) {
    for (size_t i = 0; i < n; ++i) {
      const risk_range& range = ranges[i];
      if (range.given && range.high > range.low) {
        z[i] = range.low + (range.high - range.low) * unit_draw(generator());
      }
    }
    once.potentials(z, potential);
    order = listing_order(potential);
    for (size_t r = 0; r < n; ++r) {
      const auto i = static_cast<size_t>(order[r]);
      const auto rank = static_cast<int32_t>(r + 1);
      summary.best_rank[i] = std::min(summary.best_rank[i], rank);
      summary.worst_rank[i] = std::max(summary.worst_rank[i], rank);
      potentials[i].push_back(potential[i]);
    }
    if (n > 0) ++first[static_cast<size_t>(order[0])];
    const conservation_plan plan = plan_conservation(once, z, rules, summary.start_length);
    bool same = plan.steps.size() == summary.start_length;
    for (size_t s = 0; same && s < summary.start_length; ++s) {
      same = plan.steps[s].element == plan_start[s].element;
    }
    if (same) ++same_start;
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
