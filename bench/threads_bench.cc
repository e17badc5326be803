// The programs with their default options (as many threads as the machine
// has) on small sets, as whole processes, against the first release and
// against --threads=1; then divdrop --exact on random sets on 1, 2, 4, 8
// and all the machine's threads. The programs compared run interleaved,
// each case several times, and the medians are printed, with the machine's
// load before and after, since other work on it shifts every time:
//
//   threads_bench RELEASE_BUILD [REPEATS [LARGEST]]
//
// LARGEST (default 40) is the largest random set for --exact, in steps of
// four from 36; the set of 44 takes 4.7 GiB at its peak.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "e2e.h"
#include "reference.h"

namespace {

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one.empty() ? "unknown" : one + " (1 min), " + five + " (5 min)";
}

struct command {
  std::string label;
  std::string binary;
  std::vector<std::string> args;
};

// The median of each command's `repeats` runs, the commands interleaved,
// after one run of the last that is not counted: the first run of a set
// pays for the system's first pages and files.
std::vector<measured> medians(const std::vector<command>& commands, const temp_dir& dir,
                              int repeats) {
  run_binary(commands.back().binary, commands.back().args, dir.path());
  std::vector<std::vector<measured>> runs(commands.size());
  for (int r = 0; r < repeats; ++r) {
    for (size_t c = 0; c < commands.size(); ++c) {
      runs[c].push_back(run_binary(commands[c].binary, commands[c].args, dir.path()));
    }
  }
  std::vector<measured> middle;
  for (std::vector<measured>& each : runs) {
    std::sort(each.begin(), each.end(),
              [](const measured& a, const measured& b) { return a.seconds < b.seconds; });
    middle.push_back(each[each.size() / 2]);
  }
  return middle;
}

std::string binary(const std::string& build, const std::string& program) {
  return build + "/" + program + "/" + program;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: threads_bench RELEASE_BUILD [REPEATS [LARGEST]]\n");
    return 2;
  }
  const std::string release = argv[1];
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
  const int largest = argc > 3 ? std::atoi(argv[3]) : 40;
  const std::string ours = BUILD_DIR;
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"breeds12.txt", "pool40.txt", "groups.txt"});
  std::mt19937_64 random(26);
  dir.write("r26.txt", matrix_text(random_matrix(matrix_kind::random_doubles, 26, random)));
  dir.write("r30.txt", matrix_text(random_matrix(matrix_kind::random_doubles, 30, random)));

  std::printf("load before: %s; %u hardware threads; medians of %d runs\n", load_average().c_str(),
              hardware, repeats);
  std::printf("default options, whole process: ours, ours --threads=1, the first release\n");
  const struct {
    const char* program;
    std::vector<std::string> args;
  } small[] = {
      {"divtree", {"r26.txt"}},
      {"divdrop", {"r30.txt"}},
      {"divtree", {"breeds12.txt"}},
      {"divdrop", {"breeds12.txt"}},
      {"divpool", {"pool40.txt", "1000"}},
  };
  for (const auto& s : small) {
    std::vector<std::string> one{"--threads=1"};
    one.insert(one.end(), s.args.begin(), s.args.end());
    const std::vector<measured> m = medians({{"ours", binary(ours, s.program), s.args},
                                             {"ours, 1 thread", binary(ours, s.program), one},
                                             {"release", binary(release, s.program), s.args}},
                                            dir, repeats);
    std::string what = std::string(s.program);
    for (const std::string& a : s.args) what += " " + a;
    std::printf(
        "  %-26s %8.1f ms, 1 thread %8.1f ms, release %8.1f ms: %.2f and %.2f times the "
        "release's time%s\n",
        what.c_str(), m[0].seconds * 1e3, m[1].seconds * 1e3, m[2].seconds * 1e3,
        m[0].seconds / m[2].seconds, m[1].seconds / m[2].seconds,
        m[0].status == m[2].status && m[1].status == m[2].status ? "" : "  DIFFERENT STATUS");
  }

  std::printf("divdrop --exact --memory=5G, random distances, against one thread\n");
  const int exact_repeats = std::max(1, repeats / 4);
  for (int n = 36; n <= largest; n += 4) {
    const std::string file = "r" + std::to_string(n) + ".txt";
    dir.write(file, matrix_text(random_matrix(matrix_kind::random_doubles, n, random)));
    std::vector<unsigned> counts{1, 2, 4, 8};
    if (hardware > 8) counts.push_back(hardware);
    std::vector<command> commands;
    for (const unsigned t : counts) {
      commands.push_back({std::to_string(t),
                          binary(ours, "divdrop"),
                          {"--exact", "--memory=5G", "--threads=" + std::to_string(t), file}});
    }
    const std::vector<measured> m = medians(commands, dir, exact_repeats);
    std::printf("  n = %d, 1 thread %.2f s, peak %.0f MiB:", n, m[0].seconds,
                static_cast<double>(m[0].peak_kib) / 1024.0);
    for (size_t k = 1; k < counts.size(); ++k) {
      std::printf(" %u threads %.2fx", counts[k], m[0].seconds / m[k].seconds);
    }
    std::printf("\n");
  }
  std::printf("load after: %s\n", load_average().c_str());
  return 0;
}
