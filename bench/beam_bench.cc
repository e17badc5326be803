// The beam's lower bound against one greedy path, on the benchmark's
// matrices, for V(S) and every V(S-i): how far each stays below V, as a
// share of U(S), and what each costs on one thread. V is the pruned search's
// where it finds it within its time limit (up to 64 elements), else the
// upper bound U stands in for it. Arguments: the pruned search's seconds a
// matrix (60; 0: none, every value against U) and its threads (8). Widths
// 1 to 128 with both rankings, then each ranking alone.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "bit_set.h"
#include "engine_settings.h"
#include "exact_values.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "path_beam.h"
#include "path_bounds.h"

namespace {

constexpr int widths[] = {1, 4, 8, 32, 128};
// Beyond this many elements the widest beam is left out: 6 minutes at 200.
constexpr int32_t widest_up_to = 100;

struct gap {
  double mean = 0.0;  // percent of U(S)
  double most = 0.0;
  double seconds = 0.0;
};

// What the values of one matrix are measured against.
struct truth {
  std::vector<double> reference;  // V where known, else U
  std::vector<double> upper;
  std::vector<bool> known;  // whether the reference is V
  size_t exact = 0;
};

template <class Set>
std::vector<Set> whole_and_each_without(const Set& whole) {
  std::vector<Set> subsets = {whole};
  for_each_element(whole, [&](int32_t e) { subsets.push_back(without(whole, e)); });
  return subsets;
}

// V of every value by the pruned search within `seconds`, where it finds
// it; the upper bound elsewhere.
template <class Bounds, class Set>
truth known_values(const Bounds& bounds, const std::vector<Set>& subsets, const pair_list& list,
                   double seconds, int threads) {
  truth t;
  for (const Set& s : subsets) {
    const double u = bounds.upper(s, bounds.pair_distance(bounds.closest_pair(s, 0)));
    t.upper.push_back(u);
    t.reference.push_back(u);
    t.known.push_back(false);
  }
  if constexpr (std::is_same_v<Set, element_set>) {
    if (seconds > 0.0) {
      engine_settings settings;
      settings.threads = threads;
      settings.memory_limit = uint64_t{4} << 30;
      settings.time_limit = seconds;
      exact_values engine(list, settings, exact_method::pruned_search);
      std::vector<value_interval> values;
      engine.evaluate(subsets, values);
      for (size_t k = 0; k < subsets.size(); ++k) {
        if (!values[k].exact) continue;
        t.reference[k] = values[k].low;
        t.known[k] = true;
        ++t.exact;
      }
    }
  }
  return t;
}

template <class Lower>
gap measure(const truth& t, const Lower& lower, size_t count, std::vector<double>* lows) {
  gap g;
  const auto start = std::chrono::steady_clock::now();
  std::vector<double> low(count);
  for (size_t k = 0; k < count; ++k) low[k] = lower(k);
  g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (size_t k = 0; k < count; ++k) {
    const double share = 100.0 * (t.reference[k] - low[k]) / t.upper[0];
    g.mean += share / static_cast<double>(count);
    g.most = std::max(g.most, share);
  }
  if (lows != nullptr) *lows = low;
  return g;
}

// The loss of i lies in [L(S) - U(S-i), U(S) - L(S-i)]: its mean width, as a
// share of U(S).
double loss_width(const truth& t, const std::vector<double>& low) {
  double sum = 0.0;
  for (size_t k = 1; k < low.size(); ++k) {
    sum += (t.upper[0] - low[k]) - (low[0] - t.upper[k]);
  }
  return 100.0 * sum / static_cast<double>(low.size() - 1) / t.upper[0];
}

// How many of the values known exactly a lower bound meets.
size_t meeting_v(const truth& t, const std::vector<double>& low) {
  size_t meet = 0;
  for (size_t k = 0; k < low.size(); ++k) meet += t.known[k] && low[k] == t.reference[k] ? 1 : 0;
  return meet;
}

void print_gap(const gap& g) { std::printf(" | %6.3f %6.3f %8.4f", g.mean, g.most, g.seconds); }

template <class Set>
void run(const std::string& name, const pair_list& list, double seconds, int threads) {
  const basic_path_bounds<Set> bounds(list);
  const std::vector<Set> subsets = whole_and_each_without(bounds.full_set());
  const size_t count = subsets.size();
  const truth t = known_values(bounds, subsets, list, seconds, threads);
  std::printf("%-22s %4zu %3zu/%-3zu", name.c_str(), count - 1, t.exact, count);
  std::vector<double> greedy_low;
  print_gap(measure(
      t, [&](size_t k) { return bounds.path_total(subsets[k]); }, count, &greedy_low));
  std::vector<double> default_low;
  for (const int width : widths) {
    if (width == widths[std::size(widths) - 1] && count - 1 > widest_up_to) {
      std::printf(" | %-22s", "-");
      continue;
    }
    std::vector<double> low;
    print_gap(measure(
        t, [&](size_t k) { return best_beam_path(bounds, subsets[k], width).total; }, count, &low));
    if (width == default_beam_width) default_low = low;
  }
  std::printf(" | %6.3f %6.3f | %3zu %3zu\n", loss_width(t, greedy_low), loss_width(t, default_low),
              meeting_v(t, greedy_low), meeting_v(t, default_low));
  std::fflush(stdout);
}

// Each ranking alone against both, at two widths.
template <class Set>
void guides(const std::string& name, const pair_list& list) {
  const basic_path_bounds<Set> bounds(list);
  const std::vector<Set> subsets = whole_and_each_without(bounds.full_set());
  const truth t = known_values(bounds, subsets, list, 0.0, 1);
  std::printf("%-22s", name.c_str());
  for (const beam_guide guide :
       {beam_guide::representative_bound, beam_guide::greedy_path, beam_guide::both}) {
    for (const int width : {8, 32}) {
      print_gap(measure(
          t, [&](size_t k) { return best_beam_path(bounds, subsets[k], width, guide).total; },
          subsets.size(), nullptr));
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

template <class Work>
void by_width(int32_t n, const Work& work) {
  if (n <= 64) {
    work(element_set{});
  } else if (n <= 128) {
    work(wide_set<2>{});
  } else {
    work(wide_set<4>{});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
  std::vector<std::string> names;
  for (const char* kind : {"nei-64-", "nei-82-", "additive-noise-64-"}) {
    for (int seed = 1; seed <= 4; ++seed) names.push_back(kind + std::to_string(seed));
  }
  names.push_back("nei-200-1");
  names.push_back("random-64-1");
  std::vector<pair_list> lists;
  std::vector<int32_t> sizes;
  for (const std::string& name : names) {
    distance_matrix matrix;
    element_names read_names;
    if (read_matrix(matrix, DIV_BENCH_DATA "/" + name + ".txt", read_names) != 0) return 1;
    lists.push_back(build_pair_list(matrix));
    sizes.push_back(matrix.dimension);
  }

  std::printf(
      "Lower bounds of V(S) and every V(S-i): (V - L) / U(S) in percent, mean and largest over "
      "the values, and the seconds for all of them on one thread. V from the pruned search "
      "(%.0f s, %d threads) where it ends, else U.\n",
      seconds, threads);
  std::printf("%-22s %4s %7s | %-22s", "matrix", "n", "V known", "greedy path");
  for (const int width : widths) std::printf(" | beam %-17d", width);
  std::printf(" | loss width: greedy, beam %d | L = V: greedy, beam %d\n", default_beam_width,
              default_beam_width);
  for (size_t m = 0; m < names.size(); ++m) {
    by_width(sizes[m], [&](auto set) { run<decltype(set)>(names[m], lists[m], seconds, threads); });
  }

  std::printf(
      "\nEach ranking alone, against U: the representative bound, a greedy path, both (the "
      "default); widths 8 and 32 each\n");
  for (size_t m = 0; m < names.size(); ++m) {
    if (sizes[m] > 100) continue;
    by_width(sizes[m], [&](auto set) { guides<decltype(set)>(names[m], lists[m]); });
  }
  return 0;
}
