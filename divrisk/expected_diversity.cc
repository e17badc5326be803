#include "expected_diversity.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "portable.h"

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

// Welford's running mean and sum of squared deviations, in sample order.
class running_moments {
 public:
  void add(double x) {
    ++count_;
    const double delta = x - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (x - mean_);
  }
  double mean() const { return mean_; }
  double deviation() const {
    return count_ < 2 ? 0.0 : std::sqrt(squares_ / static_cast<double>(count_ - 1));
  }
  double error() const { return deviation() / std::sqrt(static_cast<double>(count_)); }

 private:
  uint64_t count_ = 0;
  double mean_ = 0.0;
  double squares_ = 0.0;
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

scenario_values::scenario_values(const pair_list& list, const engine_settings& settings)
    : memo_(list, settings) {}

void scenario_values::evaluate(const std::vector<element_set>& subsets) {
  pending_.clear();
  for (element_set subset : subsets) {
    if (popcount(subset) >= 2) pending_.push_back(subset);
  }
  memo_.evaluate(pending_.data(), pending_.size());
}

double scenario_values::value(element_set subset) {
  return popcount(subset) < 2 ? 0.0 : memo_.value(subset);
}

void scenario_values::forget() { memo_.forget(); }

std::vector<int32_t> risk_result::ranking() const {
  std::vector<int32_t> order(loss.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
    return potential(static_cast<size_t>(a)) > potential(static_cast<size_t>(b));
  });
  return order;
}

std::vector<int32_t> elements_at_risk(const std::vector<double>& loss) {
  std::vector<int32_t> at_risk;
  for (size_t i = 0; i < loss.size(); ++i) {
    if (loss[i] > 0.0 && loss[i] < 1.0) at_risk.push_back(static_cast<int32_t>(i));
  }
  return at_risk;
}

double unit_draw(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }

risk_result exact_risk(scenario_values& values, const std::vector<double>& loss) {
  const size_t n = loss.size();
  const std::vector<int32_t> at_risk = elements_at_risk(loss);
  const size_t k = at_risk.size();
  if (k > 62) throw std::invalid_argument("more scenarios than a count holds");
  element_set present = 0;  // the elements that always survive
  std::vector<int32_t> certain;
  for (size_t i = 0; i < n; ++i) {
    if (loss[i] == 0.0) present |= element_set{1} << i;
    if (loss[i] == 0.0 || loss[i] == 1.0) certain.push_back(static_cast<int32_t>(i));
  }
  const auto factor = [&](size_t j, bool survives) {
    const double z = loss[static_cast<size_t>(at_risk[j])];
    return survives ? 1.0 - z : z;
  };

  // Scenarios go in batches: the low bits of the scenario number vary within
  // a batch, the high bits are fixed. Bit j is the fate of at_risk[j]. Each
  // call of the engine has a cost of its own, whatever it is asked: a batch
  // holds about a million subsets.
  size_t low_bits = std::min<size_t>(k, 20);
  while (low_bits > 0 && (size_t{1} << low_bits) * (1 + certain.size()) > (size_t{1} << 20)) {
    --low_bits;
  }
  const size_t batch = size_t{1} << low_bits;
  std::vector<double> low_probability(batch);
  std::vector<element_set> low_mask(batch);
  for (size_t l = 0; l < batch; ++l) {
    double p = 1.0;
    element_set mask = 0;
    for (size_t j = 0; j < low_bits; ++j) {
      const bool survives = ((l >> j) & 1) != 0;
      p *= factor(j, survives);
      if (survives) mask |= element_set{1} << at_risk[j];
    }
    low_probability[l] = p;
    low_mask[l] = mask;
  }

  // The second moment is taken about V of the scenario where every element
  // at risk survives, the likeliest one when the risks are small: E[V^2] - E^2
  // would lose the variance of nearly constant values to cancellation.
  element_set everyone = present;
  for (int32_t i : at_risk) everyone |= element_set{1} << i;
  values.evaluate({everyone});
  const double centre = values.value(everyone);
  compensated_sum total;
  compensated_sum centred;  // sum of p (v - centre)
  compensated_sum squares;  // sum of p (v - centre)^2
  std::vector<compensated_sum> kept(k);
  std::vector<compensated_sum> lost(k);
  std::vector<compensated_sum> other(certain.size());  // with the certain element's fate turned
  std::vector<element_set> masks;
  masks.reserve(batch * (1 + certain.size()));
  const uint64_t high_count = uint64_t{1} << (k - low_bits);
  for (uint64_t h = 0; h < high_count; ++h) {
    double high_probability = 1.0;
    element_set high_mask = present;
    for (size_t j = low_bits; j < k; ++j) {
      const bool survives = ((h >> (j - low_bits)) & 1) != 0;
      high_probability *= factor(j, survives);
      if (survives) high_mask |= element_set{1} << at_risk[j];
    }
    masks.clear();
    for (size_t l = 0; l < batch; ++l) {
      const element_set q = high_mask | low_mask[l];
      masks.push_back(q);
      for (int32_t c : certain) masks.push_back(q ^ (element_set{1} << c));
    }
    values.evaluate(masks);

    compensated_sum batch_total;
    std::vector<compensated_sum> batch_kept(low_bits);
    std::vector<compensated_sum> batch_lost(low_bits);
    for (size_t l = 0; l < batch; ++l) {
      const element_set q = high_mask | low_mask[l];
      const double p = high_probability * low_probability[l];
      const double v = values.value(q);
      const double w = p * v;
      total.add(w);
      centred.add(p * (v - centre));
      squares.add(p * (v - centre) * (v - centre));
      batch_total.add(w);
      for (size_t j = 0; j < low_bits; ++j) ((l >> j) & 1 ? batch_kept[j] : batch_lost[j]).add(w);
      for (size_t c = 0; c < certain.size(); ++c) {
        other[c].add(p * values.value(q ^ (element_set{1} << certain[c])));
      }
    }
    for (size_t j = 0; j < low_bits; ++j) {
      kept[j].add(batch_kept[j].value());
      lost[j].add(batch_lost[j].value());
    }
    for (size_t j = low_bits; j < k; ++j) {
      ((h >> (j - low_bits)) & 1 ? kept[j] : lost[j]).add(batch_total.value());
    }
  }

  risk_result result;
  size_result(result, loss);
  result.exact = true;
  result.scenarios = uint64_t{1} << k;
  result.expected = total.value();
  // Rounding may leave a variance of zero a little below it.
  const double shift = centred.value();
  const double variance = squares.value() - shift * shift;
  result.deviation = variance > 0.0 ? std::sqrt(variance) : 0.0;
  for (size_t j = 0; j < k; ++j) {
    const auto i = static_cast<size_t>(at_risk[j]);
    result.if_kept[i] = kept[j].value() / (1.0 - loss[i]);
    result.if_lost[i] = lost[j].value() / loss[i];
  }
  for (size_t c = 0; c < certain.size(); ++c) {
    const auto i = static_cast<size_t>(certain[c]);
    const bool safe = loss[i] == 0.0;
    result.if_kept[i] = safe ? result.expected : other[c].value();
    result.if_lost[i] = safe ? other[c].value() : result.expected;
  }
  for (size_t i = 0; i < n; ++i) result.marginal[i] = result.if_kept[i] - result.if_lost[i];
  return result;
}

namespace {

// Samples per batch handed to the engine at once.
constexpr uint64_t samples_per_batch = 256;

}  // namespace

risk_result estimated_risk(scenario_values& values, const std::vector<double>& loss,
                           uint64_t samples, uint64_t seed) {
  const size_t n = loss.size();
  const std::vector<int32_t> at_risk = elements_at_risk(loss);
  element_set present = 0;
  for (size_t i = 0; i < n; ++i) {
    if (loss[i] == 0.0) present |= element_set{1} << i;
  }
  std::mt19937_64 generator(seed);
  running_moments diversity;
  std::vector<running_moments> kept(n);
  std::vector<running_moments> lost(n);
  std::vector<running_moments> difference(n);

  // Each sample needs V(Q) and, for every element i, V of Q with i's fate
  // turned: n + 1 subsets in a row.
  const size_t stride = n + 1;
  const auto add_sample = [&](const element_set* subsets) {
    const element_set q = subsets[0];
    const double v = values.value(q);
    diversity.add(v);
    for (size_t i = 0; i < n; ++i) {
      const double turned = values.value(subsets[1 + i]);
      const bool survives = ((q >> i) & 1) != 0;
      const double with_i = survives ? v : turned;
      const double without_i = survives ? turned : v;
      kept[i].add(with_i);
      lost[i].add(without_i);
      difference[i].add(with_i - without_i);
    }
  };

  // The engine is a cache here. Samples are drawn a block at a time and
  // handed to it in chunks; before a chunk, the cache is emptied when the
  // chunk would take it past its limit by what the last one added. A chunk
  // that passes the limit all the same empties it and is tried again at half
  // the size: one sample alone beyond the limit ends the run.
  std::vector<element_set> masks;
  std::vector<element_set> chunk_masks;
  uint64_t growth = 0;  // bytes the last chunk added to the engine
  uint64_t chunk = samples_per_batch;
  bool empty = true;  // nothing evaluated since the cache was last emptied
  for (uint64_t done = 0; done < samples;) {
    const uint64_t count = std::min(samples_per_batch, samples - done);
    masks.clear();
    for (uint64_t s = 0; s < count; ++s) {
      element_set q = present;
      for (int32_t i : at_risk) {
        if (unit_draw(generator()) >= loss[static_cast<size_t>(i)]) q |= element_set{1} << i;
      }
      masks.push_back(q);
      for (size_t i = 0; i < n; ++i) masks.push_back(q ^ (element_set{1} << i));
    }
    for (uint64_t s = 0; s < count;) {
      const uint64_t take = std::min(chunk, count - s);
      chunk_masks.assign(masks.begin() + static_cast<std::ptrdiff_t>(s * stride),
                         masks.begin() + static_cast<std::ptrdiff_t>((s + take) * stride));
      if (values.memory_used() > values.memory_limit() - std::min(values.memory_limit(), growth)) {
        values.forget();
        empty = true;
      }
      const uint64_t before = values.memory_used();
      try {
        values.evaluate(chunk_masks);
      } catch (const memory_limit_exceeded&) {
        values.forget();
        if (take == 1 && empty) throw;  // one sample alone is beyond the limit
        empty = true;
        chunk = std::max<uint64_t>(1, take / 2);
        growth = 0;
        continue;
      }
      empty = false;
      growth = values.memory_used() - std::min(values.memory_used(), before);
      for (uint64_t t = s; t < s + take; ++t) add_sample(masks.data() + t * stride);
      // Chunks grow back while they take little of the room.
      if (growth < values.memory_limit() / 8) chunk = std::min(samples_per_batch, 2 * chunk);
      s += take;
    }
    done += count;
  }

  risk_result result;
  size_result(result, loss);
  result.exact = false;
  result.samples = samples;
  result.expected = diversity.mean();
  result.deviation = diversity.deviation();
  result.expected_error = diversity.error();
  for (size_t i = 0; i < n; ++i) {
    result.if_kept[i] = kept[i].mean();
    result.if_lost[i] = lost[i].mean();
    result.marginal[i] = difference[i].mean();
    result.marginal_error[i] = difference[i].error();
  }
  return result;
}
