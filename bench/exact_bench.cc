// The exact engine on sets beyond 30 elements: the work of divdrop, divtree
// and divpool with --exact, each in a child process of its own so that its
// peak memory is its own, threads against one thread, and the largest
// random set a 16G limit holds. Times vary with the machine's load; the
// ratios of one run are what to compare.
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "bench_util.h"
#include "best_path.h"
#include "diversity_memo.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "group_contributions.h"
#include "pair_list.h"
#include "reference.h"
#include "result_tables.h"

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

// divdrop's work: V(S), then every V(S-i) asked at once.
void divdrop_work(diversity_memo& memo) {
  const element_set whole = memo.full_set();
  memo.value(whole);
  std::vector<element_set> without;
  for (element_set rest = whole; rest != 0; rest &= rest - 1) {
    without.push_back(whole & ~(rest & (~rest + 1)));
  }
  memo.evaluate(without.data(), without.size());
}

void v_alone(diversity_memo& memo) { memo.value(memo.full_set()); }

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

pair_list random_list(matrix_kind kind, int32_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  return build_pair_list(random_matrix(kind, n, random));
}

pair_list ultrametric_list(tree_shape shape, int32_t n) {
  std::mt19937_64 random(1);
  return build_pair_list(ultrametric_matrix(shape, n, random).matrix);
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

}  // namespace

int main() {
  const int threads = 8;
  std::printf("divdrop --exact work (V(S) and every V(S-i)), random distances n = 40\n");
  const pair_list random40 = random_list(matrix_kind::random_doubles, 40, 40);
  const engine_run one = in_child_engine(random40, settings_of(1), divdrop_work);
  const engine_run eight = in_child_engine(random40, settings_of(threads), divdrop_work);
  print_run("1 thread", one);
  print_run("8 threads", eight);
  std::printf("  8 threads are %.2f times as fast as 1\n", one.m.seconds / eight.m.seconds);

  std::printf("other sets, divdrop --exact work, %d threads\n", threads);
  const engine_run plane = in_child_engine(random_list(matrix_kind::plane_points, 42, 42),
                                           settings_of(threads), divdrop_work);
  print_run("points in the plane, n = 42", plane);
  for (const tree_shape shape : {tree_shape::comb, tree_shape::cluster_chain}) {
    const engine_run run =
        in_child_engine(ultrametric_list(shape, 64), settings_of(threads), divdrop_work);
    print_run((std::string(shape_name(shape)) + ", n = 64").c_str(), run);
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

  std::printf("the largest random set divdrop --exact finishes within --memory=16G, %d threads\n",
              threads);
  int32_t last_finished = 0;
  for (int32_t n = 40; n <= max_engine_elements; ++n) {
    const uint64_t available = available_memory();
    if (available != 0 && available < 18 * gib) {
      std::printf("  stopped before n = %d: only %.1f GiB available on this machine\n", n,
                  static_cast<double>(available) / static_cast<double>(gib));
      break;
    }
    const engine_run run = in_child_engine(random_list(matrix_kind::random_doubles, n, 1000 + n),
                                           settings_of(threads), divdrop_work, 180.0);
    print_run(("n = " + std::to_string(n)).c_str(), run);
    if (run.timed_out || run.figures.limit_hit != 0 || run.m.status != 0) break;
    last_finished = n;
  }
  std::printf("  the last n finished: %d\n", last_finished);
  return 0;
}
