// The figures the programs take over many values: the type-7 quantile, the
// mean and standard deviation, and the two orders by value, ranks that tied
// items share and a listing order that keeps tied items in item order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The p-quantile (0 <= p <= 1) as R's quantile() computes it by default
// (type 7): the sorted values x[0] <= ... <= x[n-1], h = (n - 1) p, and
// x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]). No value gives
// NaN; a value that is no number gives itself, as it leaves no order.
double quantile(std::vector<double> values, double p);

// Welford's running mean and sum of squared deviations, in the order the
// values come: a value alone, or equal values, give that value and a
// deviation of zero exactly.
class running_moments {
 public:
  void add(double x) {
    ++count_;
    const double delta = x - mean_;
    mean_ += delta / static_cast<double>(count_);
    squares_ += delta * (x - mean_);
  }
  uint64_t count() const { return count_; }
  double mean() const { return mean_; }
  // With count - 1 in the denominator; 0 for fewer than two values.
  double deviation() const;
  // The standard error of the mean.
  double error() const;

 private:
  uint64_t count_ = 0;
  double mean_ = 0.0;
  double squares_ = 0.0;
};

// Ranks by value, largest first (rank 1): each item's rank is one more
// than the number of items whose value is strictly larger, so that tied
// items share the best rank among them (1, 2, 2, 4).
std::vector<int32_t> ranks_sharing_ties(const std::vector<double>& values);

// The items' indices by value, largest first, tied items in the order of
// their indices: the order of a listing, where each item has a row.
std::vector<int32_t> listing_order(const std::vector<double>& values);
