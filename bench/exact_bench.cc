// The exact engine on sets beyond 30 elements: the work of divdrop, divtree
// and divpool with --exact, each in a child process of its own so that its
// peak memory is its own, threads against one thread, a plain hash-map memo
// against the engine, and the largest random set a 16G limit holds,
// extrapolated from the sets up to 44 elements. Given the build directories
// of an earlier engine and of the first release, it runs their programs on
// the same files, as whole processes:
//
//   exact_bench [EARLIER_BUILD [RELEASE_BUILD]]
//
// Times vary with the machine's load; the ratios of one run are what to
// compare.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "bench_util.h"
#include "best_path.h"
#include "diversity_memo.h"
#include "e2e.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "group_contributions.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"
#include "subset_table.h"

namespace {

constexpr uint64_t gib = uint64_t{1} << 30;

// What a child reports back through its pipe.
struct engine_figures {
  uint64_t subsets = 0;
  uint64_t charged = 0;  // the engine's own account of its bytes
  int limit_hit = 0;
};

struct engine_run {
  measured m;
  engine_figures figures;
  bool timed_out = false;
};

// Runs `work` on a fresh memo in a child, killed after `seconds_allowed`.
engine_run in_child_engine(const pair_list& list, const engine_settings& settings,
                           const std::function<void(diversity_memo&)>& work,
                           double seconds_allowed = 600.0) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  std::fflush(stdout);
  std::fflush(stderr);
  engine_run run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
    engine_figures figures;
    std::optional<diversity_memo> memo;
    try {
      memo.emplace(list, settings);
      work(*memo);
    } catch (const memory_limit_exceeded&) {
      figures.limit_hit = 1;
    }
    if (memo) {
      figures.subsets = memo->subset_count();
      figures.charged = memo->memory_used();
    }
    if (write(channel[1], &figures, sizeof figures) != sizeof figures) _exit(2);
    _exit(0);
  }
  close(channel[1]);
  pollfd wait_for{channel[0], POLLIN, 0};
  const int ready = poll(&wait_for, 1, static_cast<int>(seconds_allowed * 1000));
  if (ready <= 0) {
    kill(child, SIGKILL);
    run.timed_out = true;
  } else if (read(channel[0], &run.figures, sizeof run.figures) != sizeof run.figures) {
    run.figures = {};
  }
  close(channel[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.m.peak_kib = usage.ru_maxrss;
  run.m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// divdrop's work: V(S), then every V(S-i) asked at once, from a memo that
// keeps those values alone.
void divdrop_work(diversity_memo& memo) {
  const element_set whole = memo.full_set();
  memo.keep_only_values_of(set_and_each_one_less(whole));
  memo.value(whole);
  std::vector<element_set> without;
  for (element_set rest = whole; rest != 0; rest &= rest - 1) {
    without.push_back(whole & ~(rest & (~rest + 1)));
  }
  memo.evaluate(without.data(), without.size());
}

void v_alone(diversity_memo& memo) { memo.value(memo.full_set()); }

// What the memo's own table operations take, in a second per subset: each
// subset is a child twice, and each time its parent's walk inserts it into
// the table one size down (a bucket at random) and the value pass reads its
// value (a line at random). Done alone with the engine's table, the
// children fetched as far ahead as the walk fetches them, on a level of
// `subsets`: one held in the caches shows what the instructions take, a
// large one what the memory adds.
double table_work_per_subset(size_t subsets) {
  memory_budget budget(16 * gib);
  charged_array<double> values(budget, subset_table(budget, subsets).slot_count());
  std::mt19937_64 random(7);
  std::vector<element_set> children(2 * subsets);
  for (size_t k = 0; k < subsets; ++k) {
    children[2 * k] = (random() >> 24) | 1;
    children[2 * k + 1] = children[2 * k];
  }
  std::shuffle(children.begin(), children.end(), random);
  std::vector<uint32_t> slots(children.size());
  constexpr size_t ahead = 16;
  // A small level is done many times over, so that its time is measurable.
  const size_t rounds = std::max<size_t>(1, (size_t{4} << 20) / subsets);
  double inserting = 0.0;
  for (size_t round = 0; round < rounds; ++round) {
    subset_table fresh(budget, subsets);
    inserting += seconds_of([&] {
      for (size_t k = 0; k < children.size(); ++k) {
        if (k + ahead < children.size()) fresh.prefetch(hash_of(children[k + ahead]));
        slots[k] = static_cast<uint32_t>(fresh.insert(children[k], hash_of(children[k])).first);
      }
    });
  }
  double sum = 0.0;
  const double reading = seconds_of([&] {
    for (size_t round = 0; round < rounds; ++round) {
      for (size_t k = 0; k < slots.size(); ++k) {
        if (k + ahead < slots.size()) prefetch_for_read(&values[slots[k + ahead]]);
        sum += values[slots[k]];
      }
    }
  });
  if (sum != 0.0) std::printf("  (values were not zero)\n");
  return (inserting + reading) / static_cast<double>(subsets * rounds);
}

double mib(long kib) { return static_cast<double>(kib) / 1024.0; }

void print_run(const char* what, const engine_run& run) {
  const double peak_bytes = static_cast<double>(run.m.peak_kib) * 1024.0;
  std::printf(
      "  %-34s %8.3f s  peak %8.1f MiB  %11llu subsets  %5.1f B/subset peak, %5.1f charged%s\n",
      what, run.m.seconds, mib(run.m.peak_kib),
      static_cast<unsigned long long>(run.figures.subsets),
      run.figures.subsets ? peak_bytes / static_cast<double>(run.figures.subsets) : 0.0,
      run.figures.subsets
          ? static_cast<double>(run.figures.charged) / static_cast<double>(run.figures.subsets)
          : 0.0,
      run.timed_out           ? "  TIMED OUT"
      : run.figures.limit_hit ? "  MEMORY LIMIT"
                              : "");
}

engine_settings settings_of(int threads, uint64_t limit = 16 * gib) {
  engine_settings settings;
  settings.threads = threads;
  settings.memory_limit = limit;
  return settings;
}

distance_matrix seeded_matrix(matrix_kind kind, int32_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  return random_matrix(kind, n, random);
}

pair_list random_list(matrix_kind kind, int32_t n, uint64_t seed) {
  return build_pair_list(seeded_matrix(kind, n, seed));
}

distance_matrix ultrametric_of(tree_shape shape, int32_t n) {
  std::mt19937_64 random(1);
  return ultrametric_matrix(shape, n, random).matrix;
}

pair_list ultrametric_list(tree_shape shape, int32_t n) {
  return build_pair_list(ultrametric_of(shape, n));
}

// Ten overlapping groups of one to four elements.
group_list ten_groups(int32_t n) {
  group_list groups;
  groups.count = 10;
  for (int32_t g = 0; g < groups.count; ++g) {
    const int32_t size = 1 + g % 4;
    groups.sizes.push_back(size);
    std::vector<int32_t> members;
    for (int32_t k = 0; k < size; ++k) members.push_back((g * 5 + k * 11) % n);
    groups.members.push_back(members);
  }
  return groups;
}

// The recursion top down with a std::unordered_map of every subset met: the
// memo anyone would write first.
class hash_map_memo {
 public:
  explicit hash_map_memo(const pair_list& list) : list_(list) {
    for (int64_t k = 0; k < list.count; ++k) {
      masks_.push_back(element_bit(list.first[static_cast<size_t>(k)]) |
                       element_bit(list.second[static_cast<size_t>(k)]));
    }
  }
  double value(element_set subset) {
    if ((subset & (subset - 1)) == 0) return 0.0;
    const auto found = known_.find(subset);
    if (found != known_.end()) return found->second;
    size_t p = 0;
    while ((masks_[p] & subset) != masks_[p]) ++p;
    const double v = larger_of(value(subset & ~element_bit(list_.first[p])),
                               value(subset & ~element_bit(list_.second[p]))) +
                     list_.distance[p];
    known_.emplace(subset, v);
    return v;
  }
  size_t subset_count() const { return known_.size(); }

 private:
  const pair_list& list_;
  std::vector<element_set> masks_;
  std::unordered_map<element_set, double> known_;
};

// A program's run on a matrix file, the best of `runs` (the least disturbed
// by the machine's other work).
measured best_run(const std::string& binary, const std::vector<std::string>& args,
                  const temp_dir& dir, int runs) {
  measured best;
  for (int r = 0; r < runs; ++r) {
    const measured m = run_binary(binary, args, dir.path());
    if (r == 0 || m.seconds < best.seconds) best = m;
  }
  return best;
}

std::string program_path(const std::string& program) {
  if (program == "divdrop") return DIVDROP_BINARY;
  return DIVTREE_BINARY;
}

// The same run of the programs of this build and of another build
// directory, and their ratio; nothing when that build is not given.
void compare_programs(const char* what, const std::string& program, const char* other_name,
                      const std::string& other_build, const std::vector<std::string>& args,
                      const std::vector<std::string>& other_args, const temp_dir& dir, int runs) {
  if (other_build.empty()) return;
  const measured ours = best_run(program_path(program), args, dir, runs);
  const measured theirs =
      best_run(other_build + "/" + program + "/" + program, other_args, dir, runs);
  std::printf(
      "  %-44s %8.3f s against %8.3f s (%s): %5.2f times as fast, peak %.0f against %.0f MiB%s\n",
      what, ours.seconds, theirs.seconds, other_name, theirs.seconds / ours.seconds,
      mib(ours.peak_kib), mib(theirs.peak_kib),
      ours.status == theirs.status ? "" : "  DIFFERENT STATUS");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string earlier = argc > 1 ? argv[1] : "";
  const std::string release = argc > 2 ? argv[2] : "";
  const int threads = 8;
  temp_dir dir;

  std::printf("divdrop --exact work (V(S) and every V(S-i)), random distances n = 40\n");
  const pair_list random40 = random_list(matrix_kind::random_doubles, 40, 40);
  const engine_run one = in_child_engine(random40, settings_of(1), divdrop_work);
  const engine_run eight = in_child_engine(random40, settings_of(threads), divdrop_work);
  print_run("1 thread", one);
  print_run("8 threads", eight);
  std::printf("  8 threads are %.2f times as fast as 1\n", one.m.seconds / eight.m.seconds);
  if (one.figures.subsets > 0) {
    const double cached = table_work_per_subset(size_t{16} << 10);
    const double large = table_work_per_subset(size_t{8} << 20);
    const double taken = one.m.seconds / static_cast<double>(one.figures.subsets);
    std::printf(
        "  the table's own work (two insertions and two random reads a subset): %.0f ns a\n"
        "  subset on a level held in the caches, %.0f ns on a level of 8 M; the run on 1 thread\n"
        "  %.0f ns a subset, %.2f times the second\n",
        cached * 1e9, large * 1e9, taken * 1e9, taken / large);
  }
  dir.write("r40.txt", matrix_text(seeded_matrix(matrix_kind::random_doubles, 40, 40)));
  compare_programs("divdrop --exact --threads=1, n = 40", "divdrop", "earlier engine", earlier,
                   {"--exact", "--threads=1", "--memory=5G", "r40.txt"},
                   {"--exact", "--threads=1", "--memory=5G", "r40.txt"}, dir, 1);
  compare_programs("divdrop --exact --threads=8, n = 40", "divdrop", "earlier engine", earlier,
                   {"--exact", "--threads=8", "--memory=5G", "r40.txt"},
                   {"--exact", "--threads=8", "--memory=5G", "r40.txt"}, dir, 1);

  std::printf("a plain std::unordered_map memo against the engine, divdrop's work, n = 36\n");
  const pair_list random36 = random_list(matrix_kind::random_doubles, 36, 36);
  const measured plain_map = in_child([&random36] {
    hash_map_memo memo(random36);
    const element_set whole = elements_of(random36);
    for (const element_set s : set_and_each_one_less(whole)) memo.value(s);
    std::printf("%zu\n", memo.subset_count());
  });
  const engine_run engine36 = in_child_engine(random36, settings_of(1), divdrop_work);
  print_run("the engine, 1 thread", engine36);
  std::printf(
      "  %-34s %8.3f s  peak %8.1f MiB: the engine is %.2f times as fast, in %.2f of the memory\n",
      "std::unordered_map", plain_map.seconds, mib(plain_map.peak_kib),
      plain_map.seconds / engine36.m.seconds,
      static_cast<double>(engine36.m.peak_kib) / static_cast<double>(plain_map.peak_kib));

  std::printf(
      "divdrop --exact work, random distances n = 40 to 44, %d threads: the bytes a subset\n"
      "takes at the peak, and the largest set within 16 GiB, extrapolated from them\n",
      threads);
  std::vector<double> subsets_at;
  double most_bytes = 0.0;
  for (int32_t n = 40; n <= 44; ++n) {
    const engine_run run = n == 40 ? eight
                                   : in_child_engine(random_list(matrix_kind::random_doubles, n, n),
                                                     settings_of(threads), divdrop_work);
    print_run(("n = " + std::to_string(n)).c_str(), run);
    if (run.timed_out || run.figures.limit_hit != 0 || run.figures.subsets == 0) break;
    subsets_at.push_back(static_cast<double>(run.figures.subsets));
    most_bytes = std::max(most_bytes, static_cast<double>(run.m.peak_kib) * 1024.0 /
                                          static_cast<double>(run.figures.subsets));
  }
  if (subsets_at.size() >= 2) {
    // The subsets grow by about the same factor with each element.
    const double growth = std::pow(subsets_at.back() / subsets_at.front(),
                                   1.0 / static_cast<double>(subsets_at.size() - 1));
    double subsets = subsets_at.back();
    int32_t n = 40 + static_cast<int32_t>(subsets_at.size()) - 1;
    while (subsets * growth * most_bytes <= 16.0 * static_cast<double>(gib)) {
      subsets *= growth;
      ++n;
    }
    std::printf(
        "  %.2f times the subsets with each element, at most %.1f bytes a subset:\n"
        "  about %.0f M subsets and %.1f GiB at n = %d, the largest set within 16 GiB"
        " (extrapolated)\n",
        growth, most_bytes, subsets / 1e6, subsets * most_bytes / static_cast<double>(gib), n);
  }

  std::printf("other sets, divdrop --exact work, %d threads\n", threads);
  const engine_run plane = in_child_engine(random_list(matrix_kind::plane_points, 42, 42),
                                           settings_of(threads), divdrop_work);
  print_run("points in the plane, n = 42", plane);
  for (const tree_shape shape : {tree_shape::comb, tree_shape::cluster_chain}) {
    const engine_run run =
        in_child_engine(ultrametric_list(shape, 64), settings_of(threads), divdrop_work);
    print_run((std::string(shape_name(shape)) + ", n = 64").c_str(), run);
    const std::string file = std::string(shape_name(shape)) + ".txt";
    dir.write(file, matrix_text(ultrametric_of(shape, 64)));
    compare_programs(("divdrop --exact, " + std::string(shape_name(shape)) + ", n = 64").c_str(),
                     "divdrop", "earlier engine", earlier, {"--exact", file}, {"--exact", file},
                     dir, 5);
  }
  // Clusters all formed before any is joined: each cluster multiplies the
  // subsets; eight of eight would need tens of gigabytes.
  for (const int32_t n : {48, 56}) {
    const engine_run run = in_child_engine(ultrametric_list(tree_shape::cluster_bundle, n),
                                           settings_of(threads), divdrop_work);
    print_run(("cluster_bundle, n = " + std::to_string(n)).c_str(), run);
  }

  std::printf("divtree --exact work (V(S), then the path search) against V(S) alone, n = 40\n");
  const engine_run v = in_child_engine(random40, settings_of(threads), v_alone);
  const engine_run tree =
      in_child_engine(random40, settings_of(threads), [&random40](diversity_memo& memo) {
        memo.value(memo.full_set());
        path_table best;
        path_table current;
        alloc_path_table(best, random40);
        alloc_path_table(current, random40);
        search_best_path(random40, memo, best, current, 0);
      });
  print_run("V(S) alone", v);
  print_run("divtree: V(S) and the search", tree);
  std::printf("  divtree takes %.2f times the time of V(S) alone\n", tree.m.seconds / v.m.seconds);

  std::printf("divpool --exact work, n = 40, ten groups of 1 to 4 elements\n");
  const group_list groups = ten_groups(40);
  const measured pool = in_child([&] {
    contribution_table table;
    group_contributions(random40, groups, table, 0, max_engine_elements + 1, settings_of(threads));
  });
  std::printf("  %-34s %8.3f s  peak %8.1f MiB  status %d\n", "divpool", pool.seconds,
              mib(pool.peak_kib), pool.status);
  std::printf("  divpool takes %.2f times the time of divdrop's\n", pool.seconds / eight.m.seconds);

  std::printf("the default mode, n = 30 random distances, divdrop's own defaults\n");
  engine_settings defaults = default_engine_settings();
  defaults.progress = nullptr;
  const engine_run default_mode =
      in_child_engine(random_list(matrix_kind::random_doubles, 30, 30), defaults, divdrop_work);
  print_run(("divdrop, " + std::to_string(defaults.threads) + " threads").c_str(), default_mode);
  dir.write("r30.txt", matrix_text(seeded_matrix(matrix_kind::random_doubles, 30, 30)));
  dir.write("r26.txt", matrix_text(seeded_matrix(matrix_kind::random_doubles, 26, 26)));
  compare_programs("divdrop --threads=1, n = 30", "divdrop", "first release", release,
                   {"--threads=1", "r30.txt"}, {"r30.txt"}, dir, 5);
  compare_programs("divtree --threads=1, n = 26", "divtree", "first release", release,
                   {"--threads=1", "r26.txt"}, {"r26.txt"}, dir, 20);
  compare_programs("divtree, n = 26, default threads", "divtree", "first release", release,
                   {"r26.txt"}, {"r26.txt"}, dir, 20);
  return 0;
}
