// divdrop's computation against the literal recursion, and whole divdrop
// runs on 30 elements with their peak memory.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "bench_util.h"
#include "diversity_memo.h"
#include "e2e.h"
#include "element_contributions.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"

namespace {

// V(S) and every V(S-i) by the uncached recursion on list copies.
void literal_contributions(const pair_list& list, int32_t n) {
  // Each store to a volatile object counts as a visible effect, so the compiler cannot drop the
  // recursion whose results nobody reads.
  volatile double sink = reference::plain_diversity(list);
  for (int32_t i = 0; i < n; ++i)
    sink = reference::plain_diversity(reference::copy_without(list, i));
  (void)sink;
}

// The filled table is thrown away on return, since the caller wants only the time taken.
void fast_contributions(const pair_list& list, const element_names& names) {
  contribution_table table;
  alloc_contribution_table(table, list);
  element_contributions(table, list, names);
}

element_names names_for(int32_t n) {
  element_names names;
  for (int32_t i = 0; i < n; ++i) names.slots.push_back("e" + std::to_string(i + 1));
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t n_ratio = argc > 1 ? std::atoi(argv[1]) : 24;
  std::mt19937_64 random(1);
  std::printf("divdrop computation, n = %d, random fractional distances\n", n_ratio);
  const pair_list list =
      build_pair_list(random_matrix(matrix_kind::random_doubles, n_ratio, random));
  const element_names names = names_for(n_ratio);
  // The literal recursion is timed in this process, while the memo's time also holds the fork and
  // exit of its child, so the printed ratio slightly understates the memo's gain.
  const double literal = seconds_of([&] { literal_contributions(list, n_ratio); });
  const measured fast = in_child([&] { fast_contributions(list, names); });
  std::printf("  literal recursion %.3f s, memo %.5f s: %.0f times faster\n", literal, fast.seconds,
              literal / fast.seconds);

  std::printf("whole divdrop runs on 30 elements (read, sort, V(S), every V(S-i), report)\n");
  temp_dir dir;
  struct input {
    const char* what;
    std::string text;
  };
  std::vector<input> inputs;
  for (matrix_kind kind :
       {matrix_kind::random_doubles, matrix_kind::integer_ties, matrix_kind::plane_points}) {
    inputs.push_back({kind_name(kind), matrix_text(random_matrix(kind, 30, random))});
  }
  // The worst tie pattern found by search: distances rising and falling
  // with the gap between the elements' numbers.
  distance_matrix wave;
  wave.dimension = 30;
  wave.values.assign(900, 0.0);
  for (int32_t i = 0; i < 30; ++i) {
    for (int32_t j = 0; j < 30; ++j) {
      // The value is sin(pi * gap / 29), so gaps 1 and 28 both give about 0.108 and gaps 14 and 15
      // the peak of about 0.999. The diagonal keeps its 0 from the assign above. At gap 29 the
      // sine is 0 but for rounding, and fabs keeps a tiny negative result from becoming a
      // distance.
      if (i != j)
        wave.values[static_cast<size_t>(i * 30 + j)] =
            std::fabs(std::sin(std::abs(j - i) * M_PI / 29));
    }
  }
  inputs.push_back({"sine of the gap", matrix_text(wave)});
  std::ifstream many(DIV_BENCH_DATA "/many-subsets-30.txt");
  inputs.push_back({"many-subsets-30", std::string(std::istreambuf_iterator<char>(many), {})});
  for (const input& in : inputs) {
    dir.write("m.txt", in.text);
    distance_matrix matrix;
    element_names read_names;
    // Standard output is discarded from here to the end of main, which is why the result lines
    // below go to the error stream.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    read_matrix(matrix, dir.file("m.txt"), read_names);
    // This memo serves only to count subsets: it is asked for the full set and then for the set
    // with each element's bit cleared in turn. The time and peak printed beside the count come
    // from the separate program run.
    diversity_memo memo(build_pair_list(matrix));
    memo.value(memo.full_set());
    for (int32_t i = 0; i < 30; ++i) memo.value(memo.full_set() & ~element_bit(i));
    (void)quiet;
    // The bare name m.txt works because run_binary changes to the temporary directory before it
    // starts the program. Status 127 means that the program could not be started, and -1 that it
    // did not exit normally.
    const measured run = run_binary(DIVDROP_BINARY, {"m.txt"}, dir.path());
    std::fprintf(stderr, "  %-16s %9zu subsets  %.3f s  peak %6.1f MiB  status %d\n", in.what,
                 memo.subset_count(), run.seconds, static_cast<double>(run.peak_kib) / 1024.0,
                 run.status);
  }
  return 0;
}
