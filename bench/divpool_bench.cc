// divpool's random path estimate: against the list-copying model on the
// same tosses, and alone on a large set whose sort is at its worst.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "group_contributions.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"
#include "testing/pool_reference.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Ten groups of `size` elements, spread over the set and overlapping.
group_list spread_groups(int32_t n, int32_t size) {
  group_list groups;
  groups.count = 10;
  for (int32_t g = 0; g < groups.count; ++g) {
    groups.sizes.push_back(size);
    std::vector<int32_t> members;
    // Steps of n / size spread a group over the set, and each group starts 7 further on. With n =
    // 200 and size 5 the step is 40: group 0 is 0, 40, 80, 120, 160, and group 9 is 63, 103, 143,
    // 183 and, wrapped round, 23. The members of one group are distinct as long as size is at most
    // n.
    for (int32_t k = 0; k < size; ++k) members.push_back((g * 7 + k * (n / size)) % n);
    groups.members.push_back(members);
  }
  return groups;
}

// Each toss uses up one 64-bit draw and keeps its top bit, giving 0 or 1. The coin holds the
// generator by reference, so the generator must outlive it.
coin_source seeded_coin(std::mt19937_64& random) {
  return [&random] { return static_cast<int32_t>(random() >> 63); };
}

int against_the_model() {
  const int32_t n = 200;
  const int32_t paths = 1000;
  std::mt19937_64 random(200);
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  const group_list groups = spread_groups(n, 5);
  // Two generators started from this one seed give both computations the same tosses from the
  // beginning. A single shared generator would have the second go on where the first stopped, and
  // the values could not be compared.
  const uint64_t seed = random();

  std::mt19937_64 model_tosses(seed);
  double model_v = 0.0;
  std::vector<double> model_without;
  auto start = clock_type::now();
  pool_reference::estimated_contributions(list, groups, paths, seeded_coin(model_tosses), model_v,
                                          model_without);
  const double model_time = seconds_since(start);

  std::mt19937_64 our_tosses(seed);
  contribution_table table;
  std::optional<double> v;
  start = clock_type::now();
  v = group_contributions(list, groups, table, paths, 31, seeded_coin(our_tosses));
  const double our_time = seconds_since(start);

  // An empty v counts as a difference and is tested before it is read. The loop stops at the first
  // group that differs.
  bool same = v.has_value() && same_bits(*v, model_v);
  for (size_t g = 0; same && g < model_without.size(); ++g) {
    same = same_bits(table.v_without[g], model_without[g]);
  }
  std::printf("n = %d, 10 groups, %d paths per value: list-copying model / ours = %.1f (%s)\n", n,
              paths, model_time / our_time, same ? "same values" : "VALUES DIFFER");
  return same ? 0 : 1;
}

int large_rising_set() {
  const int32_t n = 3000;
  const int32_t paths = 10;
  distance_matrix matrix;
  matrix.dimension = n;
  matrix.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  double rank = 0.0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      // Row by row above the diagonal the distances count up from 1, so no two pairs tie: 4
      // elements would give 1, 2, 3, then 4, 5, then 6. For 3000 elements the last is 4,498,500.
      // Each is stored on both sides of the diagonal to keep the matrix symmetric.
      rank += 1.0;
      matrix.values[static_cast<size_t>(i) * n + j] = rank;
      matrix.values[static_cast<size_t>(j) * n + i] = rank;
    }
  }
  const auto start = clock_type::now();
  pair_list list = build_pair_list(matrix);
  free_matrix(matrix);
  const double sort_time = seconds_since(start);
  const group_list groups = spread_groups(n, 30);
  std::mt19937_64 tosses(3000);
  contribution_table table;
  std::optional<double> v;
  const auto paths_start = clock_type::now();
  v = group_contributions(list, groups, table, paths, 31, seeded_coin(tosses));
  const double path_time = seconds_since(paths_start);
  rusage usage{};
  // The peak is the highest since the process began, so it also covers the model comparison run
  // before and the matrix already released.
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "n = %d rising, 10 groups, %d paths per value: %.2f s (sort %.2f s, paths %.2f s, "
      "paths / sort = %.2f), V(S) = %.0f, peak memory %.0f MiB\n",
      n, paths, sort_time + path_time, sort_time, path_time, path_time / sort_time,
      v.value_or(-1.0), static_cast<double>(usage.ru_maxrss) / 1024.0);
  return v.has_value() ? 0 : 1;
}

}  // namespace

int main() {
  // The first result is kept rather than returned at once, so the large set is still measured when
  // the values differ. A failure of either part makes the exit status 1.
  const int status = against_the_model();
  return large_rising_set() != 0 ? 1 : status;
}
