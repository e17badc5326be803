// Whole divdrop runs over replicates against one matrix's run: 1,000
// replicates of 30 elements, and 100 of a larger set with --exact.
//
//   replicates_bench [drop|exact] [ELEMENTS] [THREADS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench_util.h"
#include "e2e.h"
#include "pair_list.h"
#include "reference.h"

namespace {

// Each distance times exp(e), e normal of deviation 0.08: a matrix as a
// resampling might have given it.
std::string perturbed_text(const distance_matrix& base, std::mt19937_64& random) {
  std::normal_distribution<double> e(0.0, 0.08);
  // The copy keeps the diagonal and leaves base untouched, so each replicate strays from the same
  // matrix and the noise does not build up from one to the next.
  distance_matrix m = base;
  const auto n = static_cast<size_t>(m.dimension);
  for (size_t r = 0; r < n; ++r) {
    // One draw per pair, written to both halves, keeps the matrix symmetric; the factor is above
    // zero, so no distance changes sign. A draw of 0.08 turns 10 into about 10.83.
    for (size_t c = r + 1; c < n; ++c) {
      const double d = base.values[r * n + c] * std::exp(e(random));
      m.values[r * n + c] = d;
      m.values[c * n + r] = d;
    }
  }
  return matrix_text(m);
}

// Both runs share the base matrix, options and thread count and differ only in --replicates, so
// the extra time is what the replicates cost.
void compare(const char* what, int32_t n, int replicates, const std::vector<std::string>& options,
             int threads) {
  // The fixed seed repeats the same sets for the same n, and base is drawn before the replicates,
  // so their number does not change it.
  std::mt19937_64 random(7);
  const distance_matrix base = random_matrix(matrix_kind::random_doubles, n, random);
  temp_dir dir;
  dir.write("m.txt", matrix_text(base));
  std::string all;
  for (int r = 0; r < replicates; ++r) all += perturbed_text(base, random) + "\n";
  dir.write("r.txt", all);
  const std::string thread_option = "--threads=" + std::to_string(threads);
  std::vector<std::string> one = options;
  one.push_back(thread_option);
  one.push_back("m.txt");
  std::vector<std::string> many = options;
  many.push_back(thread_option);
  many.push_back("--replicates=r.txt");
  many.push_back("m.txt");
  const measured single = run_binary(DIVDROP_BINARY, one, dir.path());
  const measured whole = run_binary(DIVDROP_BINARY, many, dir.path());
  // The last figure takes the single run off first: 0.1 s alone and 5.1 s with 100 replicates give
  // a ratio of 51 and 0.5 per replicate.
  std::printf(
      "%s, %d elements, %d threads:\n"
      "  one matrix %.3f s (peak %.0f MiB, status %d)\n"
      "  with %d replicates %.3f s (peak %.0f MiB, status %d)\n"
      "  ratio to one matrix %.1f, %.3f per replicate\n",
      what, n, threads, single.seconds, static_cast<double>(single.peak_kib) / 1024.0,
      single.status, replicates, whole.seconds, static_cast<double>(whole.peak_kib) / 1024.0,
      whole.status, whole.seconds / single.seconds,
      (whole.seconds - single.seconds) / single.seconds / replicates);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string part = argc > 1 ? argv[1] : "drop";
  const int threads = argc > 3 ? std::atoi(argv[3]) : 8;
  if (part == "drop") {
    const int32_t n = argc > 2 ? std::atoi(argv[2]) : 30;
    compare("divdrop", n, 1000, {}, threads);
  } else {
    // The default size depends on the part, so ELEMENTS is read inside each branch.
    const int32_t n = argc > 2 ? std::atoi(argv[2]) : 34;
    compare("divdrop --exact --memory=4G", n, 100, {"--exact", "--memory=4G"}, threads);
  }
  return 0;
}
