// divrisk's computations: an exact run over 2^20 scenarios, estimates on 45
// elements all at risk, the standard error against the number of samples,
// exact runs that their memory limit must refuse, whole divrisk runs
// against their memory limits at 1 to 64 threads, and the conservation plan
// and draws of ranges against a plain run. Each case runs in a child
// process of its own, so that its peak memory is its own.
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "bench_util.h"
#include "conservation_plan.h"
#include "e2e.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "expected_diversity.h"
#include "options.h"
#include "pair_list.h"
#include "reference.h"
#include "risk_file.h"

namespace {

constexpr int bench_threads = 4;

engine_settings settings_with(uint64_t limit) {
  engine_settings settings = default_engine_settings();
  settings.memory_limit = limit;
  settings.threads = bench_threads;
  settings.progress = nullptr;
  return settings;
}

// What the elements not at risk are: all safe, all lost, or alternately.
enum class others { safe, lost, mixed };

const char* others_name(others rest) {
  return rest == others::safe ? "safe" : rest == others::lost ? "lost" : "half safe, half lost";
}

// `at_risk` elements with z in [0.1, 0.9], then the others.
std::vector<double> losses(int32_t n, int32_t at_risk, std::mt19937_64& random,
                           others rest = others::mixed) {
  std::vector<double> loss;
  for (int32_t i = 0; i < n; ++i) {
    if (i < at_risk) {
      loss.push_back(0.1 + 0.8 * unit_draw(random()));
    } else if (rest == others::mixed) {
      loss.push_back(i % 2 == 0 ? 0.0 : 1.0);
    } else {
      loss.push_back(rest == others::safe ? 0.0 : 1.0);
    }
  }
  return loss;
}

void report(const char* what, const measured& m) {
  std::printf("  %-44s %8.2f s, peak memory %7.0f MiB%s\n", what, m.seconds,
              static_cast<double>(m.peak_kib) / 1024.0, m.status == 0 ? "" : " (FAILED)");
  std::fflush(stdout);  // in step with the children's lines on the error stream
}

void exact_case(matrix_kind kind, others rest, std::mt19937_64& random) {
  const pair_list list = build_pair_list(random_matrix(kind, 30, random));
  const std::vector<double> loss = losses(30, 20, random, rest);
  const measured m = in_child([&] {
    scenario_values values(list, settings_with(uint64_t{16} << 30));
    const risk_result result = exact_risk(values, loss);
    std::fprintf(stderr, "  %s, the other 10 %s: E = %.6f, %zu subsets, engine %.0f MiB\n",
                 kind_name(kind), others_name(rest), result.expected, values.subset_count(),
                 static_cast<double>(values.memory_used()) / (1 << 20));
  });
  report("exact, 30 elements, 20 at risk", m);
}

void estimate_case(const pair_list& list, const std::vector<double>& loss, uint64_t samples,
                   uint64_t limit) {
  const measured m = in_child([&] {
    scenario_values values(list, settings_with(limit));
    const risk_result result = estimated_risk(values, loss, samples, 1);
    std::fprintf(stderr,
                 "  %llu samples: E = %.4f +- %.4f, %zu subsets held at the end, engine %.0f MiB\n",
                 static_cast<unsigned long long>(samples), result.expected, result.expected_error,
                 values.subset_count(), static_cast<double>(values.memory_used()) / (1 << 20));
  });
  const std::string what = "estimate, 45 plane points, " + std::to_string(samples) + " samples";
  report(what.c_str(), m);
}

void error_against_samples(const pair_list& list, const std::vector<double>& loss) {
  std::printf("standard error against the number of samples (30 plane points, all at risk)\n");
  double previous = 0.0;
  for (uint64_t samples : {250, 1000, 4000, 16000}) {
    scenario_values values(list, settings_with(uint64_t{4} << 30));
    const risk_result result = estimated_risk(values, loss, samples, 3);
    double largest = 0.0;
    for (double e : result.marginal_error) largest = std::fmax(largest, e);
    std::printf("  %6llu samples: E = %.4f, SE(E) = %.5f, largest SE(D) = %.5f",
                static_cast<unsigned long long>(samples), result.expected, result.expected_error,
                largest);
    if (previous > 0.0)
      std::printf(", SE(E) of 4 times fewer / this = %.2f", previous / result.expected_error);
    std::printf("\n");
    previous = result.expected_error;
  }
}

// An exact sum beyond 1G: refused before any V when its scenarios alone
// cannot be held (24 at risk, 8 safe), else when the engine meets the limit.
void refused_case(std::mt19937_64& random, int32_t n, int32_t at_risk) {
  const pair_list list = build_pair_list(random_matrix(matrix_kind::random_doubles, n, random));
  const std::vector<double> loss = losses(n, at_risk, random, others::safe);
  const uint64_t limit = uint64_t{1} << 30;
  const measured m = in_child([&] {
    scenario_values values(list, settings_with(limit));
    try {
      exact_risk(values, loss);
      std::fprintf(stderr, "  exact run completed within 1G: %zu subsets\n", values.subset_count());
    } catch (const memory_limit_exceeded&) {
      std::fprintf(stderr, "  refused at the 1G limit\n");
    }
  });
  const std::string what = "exact, " + std::to_string(n) + " random, " + std::to_string(at_risk) +
                           " at risk, " + std::to_string(n - at_risk) + " safe, 1G";
  report(what.c_str(), m);
}

// A risk file giving the first `at_risk` of n elements z = 0.5, the others 0.
std::string risk_text(int32_t n, int32_t at_risk) {
  std::string text;
  for (int32_t i = 0; i < n; ++i) {
    text += "e" + std::to_string(i + 1) + (i < at_risk ? " 0.5\n" : " 0\n");
  }
  return text;
}

// Whole divrisk runs: the peak resident memory of the process, from its
// start to its report, against the limit it was given.
void memory_limits(std::mt19937_64& random) {
  temp_dir dir;
  // The 20 elements at z = 0.5 whose batches once took twice the limit:
  // d(i, j) = 37 (i + 1)(j + 1) mod 101.
  distance_matrix twenty;
  twenty.dimension = 20;
  for (int32_t i = 0; i < 20; ++i) {
    for (int32_t j = 0; j < 20; ++j) {
      twenty.values.push_back(i == j ? 0.0
                                     : (std::min(i, j) + 1) * (std::max(i, j) + 1) * 37 % 101);
    }
  }
  dir.write("twenty.txt", matrix_text(twenty));
  dir.write("twenty_risks.txt", risk_text(20, 20));
  // An exact sum that fills 1G before it gives way to an estimate.
  dir.write("thirty.txt", matrix_text(random_matrix(matrix_kind::random_doubles, 30, random)));
  dir.write("thirty_risks.txt", risk_text(30, 20));
  struct limited_run {
    const char* what;
    const char* limit;
    std::vector<std::string> args;
  };
  const std::vector<limited_run> runs = {
      {"20 at risk, estimated", "24M", {"twenty.txt", "twenty_risks.txt"}},
      {"20 at risk, exact", "64M", {"twenty.txt", "twenty_risks.txt"}},
      {"30, 20 at risk, exact refused, estimated", "1G", {"thirty.txt", "thirty_risks.txt"}},
  };
  std::printf("peak memory of whole divrisk runs against their limits\n");
  for (const limited_run& run : runs) {
    const uint64_t limit = parse_size(run.limit).value_or(0);
    for (int threads : {1, 4, 16, 64}) {
      std::vector<std::string> args = {std::string("--memory=") + run.limit,
                                       "--threads=" + std::to_string(threads)};
      args.insert(args.end(), run.args.begin(), run.args.end());
      const measured m = run_binary(DIVRISK_BINARY, args, dir.path());
      const double peak = static_cast<double>(m.peak_kib) * 1024.0;
      std::printf("  %-44s %-4s %2d threads: %6.1f s, peak %7.1f MiB, %s%s\n", run.what, run.limit,
                  threads, m.seconds, peak / 1048576.0,
                  peak <= static_cast<double>(limit) ? "within the limit" : "OVER THE LIMIT",
                  m.status == 0 ? "" : " (FAILED)");
      std::fflush(stdout);
    }
  }
}

// Ranges of +- `width` about each z at risk, within [0, 1].
std::vector<risk_range> ranges_about(const std::vector<double>& loss, double width) {
  std::vector<risk_range> ranges;
  for (double z : loss) {
    if (z > 0.0 && z < 1.0) {
      ranges.push_back({std::fmax(0.0, z - width), std::fmin(1.0, z + width), true});
    } else {
      ranges.push_back({z, z, false});
    }
  }
  return ranges;
}

// One plain run, then on its values the whole plan and `draws` draws of the
// ranges, each as a multiple of the plain run's time. An estimate (of 1,000
// samples) has its plan stop after `steps` steps: each of its steps is an
// estimate of its own.
void decision_case(const char* what, const pair_list& list, const std::vector<double>& loss,
                   bool exact, uint64_t draws, size_t steps = SIZE_MAX) {
  const measured m = in_child([&] {
    scenario_values values(list, settings_with(uint64_t{4} << 30));
    risk_result result;
    sample_rows rows;
    const uint64_t samples = 1000;
    scenario_tables kept;
    const double plain = seconds_of([&] {
      result = exact ? exact_risk(values, loss, {}, &kept)
                     : estimated_risk(values, loss, samples, 1, 0, &rows);
    });
    std::unique_ptr<potential_source> source;
    conservation_plan plan;
    const double table = seconds_of([&] {
      source = exact ? scenario_table(values, loss, &kept)
                     : resampled_plan(values, loss, samples, 1, result);
    });
    const double planned = seconds_of([&] { plan = plan_conservation(*source, loss, {}, steps); });
    const double planned_new = source->new_value_seconds();
    std::unique_ptr<reweighted_samples> reweighted;
    if (!exact) reweighted = std::make_unique<reweighted_samples>(rows, loss);
    potential_source& drawn_from = exact ? *source : *reweighted;
    const std::vector<risk_range> ranges = ranges_about(loss, 0.1);
    draw_summary summary;
    const double drawn = seconds_of(
        [&] { summary = draw_probabilities(drawn_from, loss, ranges, {}, plan.steps, draws, 5); });
    // The V's of scenarios with elements lost for sure saved are new work,
    // apart from the reweighting.
    const double fresh = source->new_value_seconds();
    const double drawn_new = fresh - planned_new;
    std::fprintf(stderr,
                 "  %s: plain run %.3f s; keeping the table %.2f, the plan of %zu steps %.2f, "
                 "%llu draws %.2f: together %.2f plain runs, of which new V's %.2f (the plan's "
                 "%.2f, the draws' %.2f) and the rest %.2f; the plan starts the same in %.0f %% "
                 "of the draws\n",
                 what, plain, table / plain, plan.steps.size(), planned / plain,
                 static_cast<unsigned long long>(draws), drawn / plain,
                 (table + planned + drawn) / plain, fresh / plain, planned_new / plain,
                 drawn_new / plain, (table + planned + drawn - fresh) / plain,
                 summary.same_start_share * 100.0);
  });
  report(what, m);
}

}  // namespace

// Each part alone when named: exact, estimate, error, refused, memory,
// decisions.
int main(int argc, char** argv) {
  const auto wanted = [&](const char* part) { return argc < 2 || std::string(argv[1]) == part; };
  std::mt19937_64 random(2026);
  if (wanted("exact")) {
    std::printf("exact runs over 2^20 scenarios, %d threads\n", bench_threads);
    for (others rest : {others::safe, others::lost, others::mixed}) {
      exact_case(matrix_kind::random_doubles, rest, random);
    }
    exact_case(matrix_kind::plane_points, others::mixed, random);
  }
  if (wanted("estimate")) {
    std::printf("estimates on 45 plane points, every element at risk\n");
    const pair_list plane = build_pair_list(random_matrix(matrix_kind::plane_points, 45, random));
    const std::vector<double> plane_loss = losses(45, 45, random);
    estimate_case(plane, plane_loss, 1000, uint64_t{4} << 30);
    estimate_case(plane, plane_loss, 10000, uint64_t{4} << 30);
    std::printf("the same with the engine held to 512M, emptied and refilled on the way\n");
    estimate_case(plane, plane_loss, 2000, uint64_t{512} << 20);
  }
  if (wanted("error")) {
    const pair_list thirty = build_pair_list(random_matrix(matrix_kind::plane_points, 30, random));
    error_against_samples(thirty, losses(30, 30, random));
  }
  if (wanted("refused")) {
    std::printf("exact runs beyond their memory limit\n");
    refused_case(random, 40, 16);
    refused_case(random, 32, 24);
  }
  if (wanted("memory")) memory_limits(random);
  if (wanted("decisions")) {
    std::printf("the plan and 1000 draws of ranges of +-0.1, in multiples of one plain run\n");
    distance_matrix breeds;
    element_names names;
    std::vector<double> breed_loss;
    if (read_matrix(breeds, DIV_EXAMPLES "/breeds12.txt", names) == 0 &&
        read_risks(DIV_EXAMPLES "/breeds12_risks.txt", names, breed_loss) == 0) {
      decision_case("the bundled example, exact", build_pair_list(breeds), breed_loss, true, 1000);
    }
    for (others rest : {others::safe, others::mixed}) {
      const pair_list list =
          build_pair_list(random_matrix(matrix_kind::random_doubles, 30, random));
      const std::string what =
          std::string("30 random, 20 at risk, the others ") + others_name(rest) + ", exact";
      decision_case(what.c_str(), list, losses(30, 20, random, rest), true, 1000);
    }
    const pair_list plane = build_pair_list(random_matrix(matrix_kind::plane_points, 45, random));
    decision_case("45 plane points all at risk, estimated, 3 steps", plane, losses(45, 45, random),
                  false, 1000, 3);
  }
  return 0;
}
