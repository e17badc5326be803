// The pruned search against the memo on divdrop --exact's work (V(S) and
// every V(S-i)): the tree-shaped sets the memo cannot hold, those it holds
// quickly, and the random ones where the choice takes the memo. Each run in
// a child of its own, so that its peak memory is its own; the ratios of one
// run are what to compare. Status of a run: 0 every value exact, 3 stopped
// at its time limit, 4 memory limit.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "diversity_memo.h"
#include "engine_settings.h"
#include "exact_values.h"
#include "pair_list.h"
#include "path_bounds.h"
#include "pruned_search.h"
#include "reference.h"

namespace {

constexpr uint64_t gib = uint64_t{1} << 30;
// Below the 5 GB the machine's other work leaves to a benchmark.
constexpr uint64_t limit = 4 * gib;

std::vector<element_set> whole_and_each_without(element_set whole) {
  std::vector<element_set> subsets = {whole};
  for (element_set rest = whole; rest != 0; rest &= rest - 1) {
    subsets.push_back(whole & ~(rest & (~rest + 1)));
  }
  return subsets;
}

engine_settings settings_of(int threads, double seconds = 0.0) {
  engine_settings settings;
  settings.threads = threads;
  settings.memory_limit = limit;
  settings.time_limit = seconds;
  return settings;
}

measured memo_run(const pair_list& list, int threads) {
  return in_child([&] {
    try {
      exact_values engine(list, settings_of(threads), exact_method::memo);
      const std::vector<element_set> subsets = whole_and_each_without(engine.full_set());
      std::vector<value_interval> values;
      engine.evaluate({subsets.front()}, values);
      engine.evaluate(std::vector<element_set>(subsets.begin() + 1, subsets.end()), values);
    } catch (const memory_limit_exceeded&) {
      _exit(4);
    }
  });
}

measured pruned_run(const pair_list& list, int threads, double seconds) {
  return in_child([&] {
    exact_values engine(list, settings_of(threads, seconds), exact_method::pruned_search);
    std::vector<value_interval> values;
    if (!engine.evaluate(whole_and_each_without(engine.full_set()), values)) {
      // How far it got, on standard error (the child's output is discarded):
      // the values found, and how wide V(S)'s interval stays.
      size_t exact = 0;
      for (const value_interval& v : values) exact += v.exact ? 1 : 0;
      std::fprintf(
          stderr,
          "  stopped with %zu of %zu values exact, V(S) in [%.6f, %.6f] (U/L - 1 = %.2f %%)\n",
          exact, values.size(), values.front().low, values.front().high,
          100.0 * (values.front().high / values.front().low - 1.0));
      _exit(3);
    }
  });
}

const char* outcome(const measured& m) {
  switch (m.status) {
    case 0:
      return "exact";
    case 3:
      return "TIME LIMIT";
    case 4:
      return "MEMORY LIMIT";
    default:
      return "FAILED";
  }
}

void print_row(const char* what, const char* method, const measured& m) {
  std::printf("  %-40s %-13s %8.3f s  peak %8.1f MiB  %s\n", what, method, m.seconds,
              static_cast<double>(m.peak_kib) / 1024.0, outcome(m));
}

struct bench_case {
  std::string name;
  distance_matrix matrix;
  bool memo_too;           // whether the memo is run beside it (it may hit its limit)
  double seconds = 120.0;  // the pruned search's time limit
};

}  // namespace

int main() {
  const int threads = 8;
  std::mt19937_64 random(64);
  std::vector<bench_case> cases;
  cases.push_back({"comb, n = 64", ultrametric_matrix(tree_shape::comb, 64, random).matrix, true});
  cases.push_back({"chained clusters of 4, n = 64",
                   ultrametric_matrix(tree_shape::four_chain, 64, random).matrix, true});
  cases.push_back({"16 clusters of 4 (bundle), n = 64",
                   ultrametric_matrix(tree_shape::four_bundle, 64, random).matrix, true});
  for (const int32_t n : {40, 48, 56, 64}) {
    cases.push_back({"random tree x (1 + 0.05 e), n = " + std::to_string(n),
                     noisy_tree_matrix(n, 0.05, random), true});
  }
  // A tree's own distances (not its join heights) under the same noise:
  // trees of 64 stopped at a minute. From a stream of their own, so that
  // the other rows keep their sets.
  std::mt19937_64 additive_random(65);
  for (const int32_t n : {48, 56, 64, 64, 64, 64}) {
    cases.push_back({"random additive tree x (1 + 0.05 e), n = " + std::to_string(n),
                     noisy_additive_tree_matrix(n, 0.05, additive_random), n <= 48,
                     n == 64 ? 60.0 : 120.0});
  }
  cases.push_back(
      {"random distances, n = 32", random_matrix(matrix_kind::random_doubles, 32, random), true});
  cases.push_back(
      {"points in the plane, n = 32", random_matrix(matrix_kind::plane_points, 32, random), true});

  std::printf(
      "divdrop --exact work, %d threads, limit 4G, pruned search stopped after 120 s (60 s for "
      "additive trees of 64)\n",
      threads);
  for (const bench_case& c : cases) {
    const pair_list list = build_pair_list(c.matrix);
    const path_bounds bounds(list);
    const element_set all = bounds.full_set();
    const double low = bounds.path_total(all);
    const double high = bounds.upper(all, bounds.pair_distance(bounds.closest_pair(all)));
    std::printf("%s: L/U %.4f, chosen: %s%s\n", c.name.c_str(), low / high,
                method_name(choose_exact_method(bounds)),
                choose_exact_method(bounds) == exact_method::memo
                    ? ", the pruned search past the memo's limit"
                    : "");
    const measured pruned = pruned_run(list, threads, c.seconds);
    print_row("", "pruned search", pruned);
    if (!c.memo_too) continue;
    const measured memo = memo_run(list, threads);
    print_row("", "memo", memo);
    if (memo.status == 0 && pruned.status == 0) {
      std::printf("  the pruned search takes %.2f times the memo's time\n",
                  pruned.seconds / memo.seconds);
    }
  }

  std::printf("one thread against %d, pruned search\n", threads);
  for (const tree_shape shape : {tree_shape::four_bundle}) {
    const pair_list list = build_pair_list(ultrametric_matrix(shape, 64, random).matrix);
    const measured one = pruned_run(list, 1, 120.0);
    const measured eight = pruned_run(list, threads, 120.0);
    print_row(shape_name(shape), "1 thread", one);
    print_row(shape_name(shape), "8 threads", eight);
  }
  const pair_list tree40 = build_pair_list(noisy_tree_matrix(40, 0.05, random));
  const measured one = pruned_run(tree40, 1, 120.0);
  const measured eight = pruned_run(tree40, threads, 120.0);
  print_row("random tree with noise, n = 40", "1 thread", one);
  print_row("random tree with noise, n = 40", "8 threads", eight);
  if (one.status == 0 && eight.status == 0) {
    std::printf("  8 threads are %.2f times as fast as 1\n", one.seconds / eight.seconds);
  }
  return 0;
}
