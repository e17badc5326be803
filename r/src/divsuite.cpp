// The package's entry points: R's matrices handed to the suite's engine and
// the programs' own computations, their results handed back as R vectors.
// The R functions check the arguments; what reaches here is a square
// numeric matrix of 2 to 64 elements (more for random paths alone) whose
// distances above the diagonal are finite.
#include <Rcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <future>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "best_path.h"
#include "diversity.h"
#include "element_losses.h"
#include "expected_diversity.h"
#include "group_losses.h"
#include "leaf_order.h"
#include "machine_facts.h"
#include "random_path.h"
#include "size_text.h"
#include "tree_shape.h"

namespace {

// R keeps its matrices column after column; the engine reads rows.
distance_matrix matrix_of(const Rcpp::NumericMatrix& d) {
  distance_matrix matrix;
  const int n = d.nrow();
  matrix.dimension = n;
  matrix.values.resize(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      matrix.values[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)] =
          d(r, c);
    }
  }
  return matrix;
}

// For tests only (test-interrupt.R), so that Ctrl-C comes while a
// calculation runs and never after a fixed wait: with the environment
// variable DIV_TEST_HOLD equal to `point` ("engine", "risk", "paths"), R's
// thread prints "test hold: POINT" once the calculation has begun; only the
// first calculation of the process is held. Users never set it.
bool test_hold_at(const char* point) {
  static bool held_once = false;
  const char* asked = std::getenv("DIV_TEST_HOLD");
  if (held_once || asked == nullptr || std::string(asked) != point) return false;
  held_once = true;
  return true;
}

void print_test_hold(const char* point) {
  Rcpp::Rcout << "test hold: " << point << std::endl;
  R_FlushConsole();
}

// The engine reports between levels on the calling thread, R's own: the
// place to hear Ctrl-C in the expected diversity's calculation, which runs
// there. Rcpp unwinds by an exception that its entry point turns into R's
// interrupt. Never at the end, which comes from a destructor.
void check_interrupt(const engine_progress& at) {
  if (at.stage == engine_progress::level) Rcpp::checkUserInterrupt();
}

engine_settings settings_of(double memory, int threads) {
  engine_settings settings;
  settings.memory_limit = static_cast<uint64_t>(memory);
  settings.threads = threads;
  return settings;
}

// Runs `body(settings)`, an exact calculation, on a thread of its own while
// R's thread listens for Ctrl-C (R may be called from its own thread alone)
// and passes it on as the engine's interruption; the call then ends with
// R's interrupt. The body touches no R object.
template <class Body>
auto listening(engine_settings settings, const Body& body) -> decltype(body(settings)) {
  std::atomic<bool> interrupted{false};
  settings.interrupted = &interrupted;
  // A test's hold keeps the calculation at its start until R's thread has
  // heard Ctrl-C, which the calculation must then honour.
  const bool held = test_hold_at("engine");
  std::future<decltype(body(settings))> done = std::async(std::launch::async, [&] {
    while (held && !interrupted.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return body(settings);
  });
  if (held) print_test_hold("engine");
  while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (interrupted.load()) continue;
    try {
      Rcpp::checkUserInterrupt();
    } catch (const Rcpp::internal::InterruptedException&) {
      interrupted.store(true);
    }
  }
  auto result = done.get();
  if (interrupted.load()) throw Rcpp::internal::InterruptedException();
  return result;
}

[[noreturn]] void stop_at_limit(const memory_limit_exceeded& limit) {
  Rcpp::stop("the calculation needs more memory than its limit of " + format_size(limit.limit()) +
             ": raise `memory` (say memory = \"" +
             format_size(suggested_memory_limit(limit.limit())) + "\")");
}

// Runs `body`, the engine's own failures turned into R errors that say
// what happened; an interrupt passes through as it is.
template <class Body>
auto guarded(const Body& body) -> decltype(body()) {
  try {
    return body();
  } catch (const memory_limit_exceeded& limit) {
    stop_at_limit(limit);
  } catch (const std::bad_alloc&) {
    Rcpp::stop("the system has no memory left for the calculation");
  }
}

// Random paths in chunks, so that Ctrl-C is heard between them. The best of
// the chunks' bests is the best of all paths: the tosses go on from one
// chunk to the next in the same order.
double best_of_paths(const pair_list& list, int paths) {
  constexpr int chunk = 1000;
  double best = 0.0;
  const bool held = test_hold_at("paths");
  for (int done = 0; done < paths; done += chunk) {
    const double chunk_best = best_of_random_paths(list, std::min(chunk, paths - done));
    if (chunk_best > best) best = chunk_best;
    if (held && done == 0) print_test_hold("paths");
    Rcpp::checkUserInterrupt();
  }
  return best;
}

Rcpp::List contribution_columns(const contribution_table& table) {
  return Rcpp::List::create(Rcpp::Named("without") = Rcpp::wrap(table.v_without),
                            Rcpp::Named("loss") = Rcpp::wrap(table.dv),
                            Rcpp::Named("loss_percent") = Rcpp::wrap(table.dv_percent));
}

}  // namespace

// A size as --memory takes it ("512M", "4G"), in bytes; NA for anything else.
// [[Rcpp::export(name = ".parse_size")]]
double size_in_bytes(std::string text) {
  const std::optional<uint64_t> size = parse_size(text);
  return size ? static_cast<double>(*size) : NA_REAL;
}

// The programs' defaults and limits, from where the programs take them.
// [[Rcpp::export(name = ".suite_defaults")]]
Rcpp::List suite_defaults() {
  return Rcpp::List::create(
      Rcpp::Named("memory") = static_cast<double>(machine_defaults_at_start().memory_limit),
      Rcpp::Named("threads") = machine_defaults_at_start().threads,
      Rcpp::Named("most_threads") = static_cast<int>(most_threads),
      Rcpp::Named("most_elements") = max_engine_elements,
      Rcpp::Named("smallest_estimated_set") = smallest_estimated_set,
      Rcpp::Named("samples") = static_cast<double>(default_samples),
      Rcpp::Named("seed") = static_cast<double>(default_seed),
      Rcpp::Named("exact_limit") = static_cast<int>(default_exact_limit),
      Rcpp::Named("risk_headroom") = squares_headroom);
}

// V(S) as divdrop computes it, or, with `paths` > 0, the best of that many
// random paths seeded with `seed`, as divpool estimates it.
// [[Rcpp::export(name = ".set_diversity")]]
double set_diversity(Rcpp::NumericMatrix d, int paths, double seed, double memory, int threads) {
  const pair_list list = build_pair_list(matrix_of(d));
  if (paths > 0) {
    seed_coin(static_cast<uint32_t>(seed));
    return best_of_paths(list, paths);
  }
  return guarded([&] {
    return listening(settings_of(memory, threads), [&](const engine_settings& settings) {
      exact_values values(list, settings);
      return values.subset_value(values.whole()).low;
    });
  });
}

// divdrop's figures, as divdrop --exact computes them.
// [[Rcpp::export(name = ".element_losses")]]
Rcpp::List element_losses(Rcpp::NumericMatrix d, double memory, int threads) {
  const pair_list list = build_pair_list(matrix_of(d));
  return guarded([&] {
    contribution_table table;
    const double v = listening(settings_of(memory, threads), [&](const engine_settings& settings) {
      return exact_element_losses(table, list, settings).low;
    });
    Rcpp::List result = contribution_columns(table);
    result["diversity"] = v;
    return result;
  });
}

// divpool's figures for groups of distinct elements (0-based): as divpool
// --exact computes them, or with `paths` > 0 the best of that many random
// paths for V(S) and then for each group in turn, the tosses seeded once
// with `seed`. A group of no element keeps V(S).
// [[Rcpp::export(name = ".group_losses")]]
Rcpp::List group_losses(Rcpp::NumericMatrix d, Rcpp::List groups, int paths, double seed,
                        double memory, int threads) {
  const pair_list list = build_pair_list(matrix_of(d));
  group_list members;
  members.count = static_cast<int32_t>(groups.size());
  for (int32_t g = 0; g < members.count; ++g) {
    members.members.push_back(Rcpp::as<std::vector<int32_t>>(groups[static_cast<R_xlen_t>(g)]));
    members.sizes.push_back(static_cast<int32_t>(members.members.back().size()));
  }
  return guarded([&] {
    contribution_table table;
    std::optional<value_interval> v;
    if (paths > 0) {
      seed_coin(static_cast<uint32_t>(seed));
      v = ::group_losses(list, members, table, [&](const pair_list& set) {
        const double best = best_of_paths(set, paths);
        return value_interval{best, best, true};
      });
    } else {
      v = listening(settings_of(memory, threads), [&](const engine_settings& settings) {
        exact_group_values values(list, members, settings);
        return ::group_losses(list, members, table, std::ref(values));
      });
    }
    // The R function lets no group leave fewer than two elements.
    if (!v) Rcpp::stop("a group leaves fewer than two elements");
    Rcpp::List result = contribution_columns(table);
    result["diversity"] = v->low;
    return result;
  });
}

// divtree's figures, as divtree --exact computes them: the best path, its
// total, the leaf order, and the tree the path describes (nodes: the leaves
// in leaf order, then the joins bottom up; children 0-based, -1 for a leaf).
// [[Rcpp::export(name = ".best_path")]]
Rcpp::List best_path(Rcpp::NumericMatrix d, double memory, int threads) {
  const pair_list list = build_pair_list(matrix_of(d));
  return guarded([&] {
    path_table best;
    path_table current;
    alloc_path_table(best, list);
    alloc_path_table(current, list);
    listening(settings_of(memory, threads), [&](const engine_settings& settings) {
      return find_best_path(list, true, settings, best, current);
    });
    const std::vector<int32_t> leaves = leaf_order(best);
    const tree_shape tree = build_tree_shape(best, leaves);
    std::vector<int> element;
    std::vector<double> height;
    std::vector<int> left;
    std::vector<int> right;
    for (const tree_node& node : tree.nodes) {
      element.push_back(node.element);
      height.push_back(node.height);
      left.push_back(node.left);
      right.push_back(node.right);
    }
    return Rcpp::List::create(
        Rcpp::Named("representative") = Rcpp::wrap(best.representative),
        Rcpp::Named("link") = Rcpp::wrap(best.link),
        Rcpp::Named("distance") = Rcpp::wrap(best.distance),
        Rcpp::Named("cumulated") = Rcpp::wrap(best.cumulated),
        Rcpp::Named("diversity") = best.cumulated[static_cast<size_t>(best.count - 1)],
        Rcpp::Named("leaves") = Rcpp::wrap(leaves),
        Rcpp::Named("tree") =
            Rcpp::List::create(Rcpp::Named("element") = element, Rcpp::Named("height") = height,
                               Rcpp::Named("left") = left, Rcpp::Named("right") = right,
                               Rcpp::Named("root") = tree.root));
  });
}

// divrisk's figures: exact over every scenario unless `samples` is asked
// for, the elements at risk are more than `exact_limit` or the exact sum
// would pass the memory limit; then estimated from `samples` (or divrisk's
// default) random scenarios seeded with `seed`.
// [[Rcpp::export(name = ".expected_diversity")]]
Rcpp::List expected_diversity(Rcpp::NumericMatrix d, std::vector<double> loss, double samples,
                              double seed, int exact_limit, double memory, int threads) {
  const pair_list list = build_pair_list(matrix_of(d));
  return guarded([&] {
    engine_settings settings = settings_of(memory, threads);
    settings.progress = check_interrupt;
    scenario_values values(list, settings);
    bool hold_shown = !test_hold_at("risk");
    const auto counted = [&hold_shown](const char*, uint64_t, uint64_t, uint64_t, uint64_t) {
      if (!hold_shown) print_test_hold("risk");
      hold_shown = true;
      Rcpp::checkUserInterrupt();
    };
    risk_sum_plan plan;
    plan.estimate_asked = samples > 0;
    plan.exact_limit = static_cast<size_t>(exact_limit);
    plan.samples =
        static_cast<uint64_t>(samples > 0 ? samples : static_cast<double>(default_samples));
    plan.seed = static_cast<uint64_t>(seed);
    estimate_reason why = estimate_reason::none;
    const risk_result result = sum_scenarios(
        values, loss, plan, why,
        [&](const std::function<risk_result(const count_callback&)>& sum) { return sum(counted); });
    const char* reason = why == estimate_reason::asked      ? "asked"
                         : why == estimate_reason::too_many ? "too many scenarios"
                         : why == estimate_reason::memory   ? "memory"
                                                            : "";
    std::vector<double> potential;
    std::vector<double> potential_error;
    for (size_t i = 0; i < loss.size(); ++i) {
      potential.push_back(result.potential(i));
      potential_error.push_back(result.potential_error(i));
    }
    // divrisk's ranking, 1 for the highest potential.
    std::vector<int> rank(loss.size());
    const std::vector<int32_t> order = result.ranking();
    for (size_t k = 0; k < order.size(); ++k) {
      rank[static_cast<size_t>(order[k])] = static_cast<int>(k) + 1;
    }
    return Rcpp::List::create(Rcpp::Named("expected") = result.expected,
                              Rcpp::Named("sd") = result.deviation,
                              Rcpp::Named("exact") = result.exact, Rcpp::Named("reason") = reason,
                              Rcpp::Named("scenarios") = static_cast<double>(result.scenarios),
                              Rcpp::Named("samples") = static_cast<double>(result.samples),
                              Rcpp::Named("expected_se") = result.expected_error,
                              Rcpp::Named("if_kept") = Rcpp::wrap(result.if_kept),
                              Rcpp::Named("if_lost") = Rcpp::wrap(result.if_lost),
                              Rcpp::Named("marginal") = Rcpp::wrap(result.marginal),
                              Rcpp::Named("marginal_se") = Rcpp::wrap(result.marginal_error),
                              Rcpp::Named("potential") = Rcpp::wrap(potential),
                              Rcpp::Named("potential_se") = Rcpp::wrap(potential_error),
                              Rcpp::Named("rank") = Rcpp::wrap(rank));
  });
}
