// The risk file reader as divrisk reads it, ranges taken, and the costs
// file reader on the same bytes, against a fixed set of four elements, one
// name twice.
#include <cmath>

#include "costs_file.h"
#include "fuzz_input.h"
#include "matrix_file.h"
#include "risk_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const element_names names = [] {
    element_names n;
    n.slots = {"A", "B", "A", "Dd"};
    return n;
  }();
  write_input("risks.txt", data, size);
  // With and without quoted names.
  for (const bool quoted : {false, true}) {
    std::vector<double> cost;
    if (read_costs("risks.txt", names, {0.5, 0.0, 0.5, 0.5}, cost, quoted) != 0) continue;
    if (cost.size() != static_cast<size_t>(names.size())) std::abort();
    double sum = 0.0;  // every cumulated cost of a plan is at most this
    for (size_t i = 0; i < cost.size(); ++i) {
      if (i != 1 && !(std::isfinite(cost[i]) && cost[i] > 0.0)) std::abort();
      sum += cost[i];
    }
    if (!std::isfinite(sum)) std::abort();
  }
  std::vector<double> loss;
  std::vector<risk_range> ranges;
  if (read_risks("risks.txt", names, loss, &ranges) != 0) return 0;
  if (loss.size() != static_cast<size_t>(names.size()) || ranges.size() != loss.size()) {
    std::abort();
  }
  for (size_t i = 0; i < loss.size(); ++i) {
    const double z = loss[i];
    if (!(z >= 0.0 && z <= 1.0)) std::abort();
    const risk_range& range = ranges[i];
    if (range.given &&
        !(range.low >= 0.0 && range.low <= z && z <= range.high && range.high <= 1.0)) {
      std::abort();
    }
  }
  return 0;
}
