/*
 * Computes interpolated quantiles, the spread of running values and rankings from largest to
 * smallest. Ranks are read off the listing order, where equal values stand side by side.
 */
#include "statistics.h"

#include <algorithm>
#include <cmath>

double quantile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  for (const double v : values) {
    if (std::isnan(v)) return v;
  }
  std::sort(values.begin(), values.end());
  // Four values at p = 0.975 give h = 2.925: 0.925 of the way from the third sorted value to the
  // fourth.
  const double h = static_cast<double>(values.size() - 1) * p;
  const double below = std::floor(h);
  const auto k = static_cast<size_t>(below);
  // The last value as the interpolation gives it where nothing lies above:
  // x + 0, so that -0 comes out as 0 there too.
  if (k + 1 >= values.size()) return values.back() + 0.0;
  return values[k] + (h - below) * (values[k + 1] - values[k]);
}

double running_moments::deviation() const {
  // The guard also keeps the unsigned count - 1 from wrapping at zero values.
  return count_ < 2 ? 0.0 : std::sqrt(squares_ / static_cast<double>(count_ - 1));
}

double running_moments::error() const {
  // No values give 0 / 0, a NaN; one value gives 0.
  return deviation() / std::sqrt(static_cast<double>(count_));
}

std::vector<int32_t> listing_order(const std::vector<double>& values) {
  std::vector<int32_t> order(values.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return values[static_cast<size_t>(a)] > values[static_cast<size_t>(b)];
  });
  return order;
}

std::vector<int32_t> ranks_sharing_ties(const std::vector<double>& values) {
  const std::vector<int32_t> order = listing_order(values);
  std::vector<int32_t> ranks(values.size(), 1);
  for (size_t k = 1; k < order.size(); ++k) {
    const auto at = static_cast<size_t>(order[k]);
    const auto before = static_cast<size_t>(order[k - 1]);
    // A new value at position k has k larger ones before it: 3, 1, 3, 2 lists items 0, 2, 3, 1
    // with ranks 1, 1, 3, 4.
    ranks[at] = values[at] == values[before] ? ranks[before] : static_cast<int32_t>(k + 1);
  }
  return ranks;
}
