// Whether --memory bounds a whole divdrop --exact run, whatever --threads
// is: the peak resident memory of the program, each run in a child process
// of its own, at three limits and 1 to 64 threads, on a random set of 64
// elements that needs far more than any of them, so that every run fills
// its limit and stops there. Exit status 1 when a run went past its limit.
#include <cstdio>
#include <random>
#include <string>

#include "bench_util.h"
#include "e2e.h"
#include "options.h"
#include "reference.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;

}  // namespace

int main() {
  temp_dir dir;
  std::mt19937_64 random(1);
  // Random distances take the memo, which fills any of the limits; the
  // pruned search would hold a clustered set in a few MiB.
  dir.write("m.txt", matrix_text(random_matrix(matrix_kind::random_doubles, 64, random)));
  std::printf(
      "divdrop --exact, random distances, n = 64: peak resident memory against the limit\n");
  int over = 0;
  for (const char* limit_text : {"256M", "1G", "4G"}) {
    const uint64_t limit = *parse_size(limit_text);
    // The children run one at a time; others on the machine need their share.
    const uint64_t available = available_memory();
    if (available != 0 && available < limit + limit / 2) {
      std::printf("  --memory=%s skipped: only %.1f GiB available on this machine\n", limit_text,
                  static_cast<double>(available) / static_cast<double>(1024 * mib));
      continue;
    }
    for (const int threads : {1, 4, 16, 64}) {
      const measured run = run_binary(DIVDROP_BINARY,
                                      {"--exact", std::string("--memory=") + limit_text,
                                       "--threads=" + std::to_string(threads), "m.txt"},
                                      dir.path());
      const double peak = static_cast<double>(run.peak_kib) * 1024.0;
      const bool within = peak <= static_cast<double>(limit);
      over += within ? 0 : 1;
      // Status 1: the run stopped at its limit, as it must on this set.
      std::printf(
          "  --memory=%-4s --threads=%-2d %8.3f s  peak %7.1f MiB  %5.1f %% of the limit  "
          "status %d  %s\n",
          limit_text, threads, run.seconds, peak / static_cast<double>(mib),
          100.0 * peak / static_cast<double>(limit), run.status,
          within ? "at or under its limit" : "OVER ITS LIMIT");
    }
  }
  std::printf("  %d runs over their limit\n", over);
  return over == 0 ? 0 : 1;
}
