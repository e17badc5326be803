// The package's entry points: R's matrices handed to the suite's engine and
// the programs' own computations, their results handed back as R vectors.
// The R functions check the arguments; what reaches here is a square
// numeric matrix of 2 to 1,024 elements (64 for the expected diversity,
// more for random paths alone) whose distances above the diagonal are
// finite.
#include <Rcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "best_path.h"
#include "conservation_scores.h"
#include "distance_text.h"
#include "diversity.h"
#include "element_losses.h"
#include "expected_diversity.h"
#include "group_losses.h"
#include "leaf_order.h"
#include "machine_facts.h"
#include "r_calls.h"
#include "random_path.h"
#include "size_text.h"
#include "tree_shape.h"

namespace {

// Random paths in chunks, so that R is heard between them. The best of the
// chunks' bests is the best of all paths: the tosses go on from one chunk
// to the next in the same order.
double best_of_paths(const pair_list& list, int paths, r_progress& progress) {
  constexpr int chunk = 1000;
  double best = 0.0;
  const bool held = test_hold_at("paths");
  for (int done = 0; done < paths; done += chunk) {
    const double chunk_best = best_of_random_paths(list, std::min(chunk, paths - done));
    if (chunk_best > best) best = chunk_best;
    if (held && done == 0) print_test_hold("paths");
    let_r_check();
    progress.show(std::min(paths, done + chunk), paths);
  }
  return best;
}

Rcpp::NumericVector interval_value(const value_interval& v) {
  Rcpp::NumericVector value = Rcpp::NumericVector::create(v.low);
  if (!v.exact) {
    value = Rcpp::NumericVector::create(NA_REAL);
    value.attr("low") = v.low;
    value.attr("high") = v.high;
    value.attr("exact") = false;
  }
  return value;
}

// The combined scores' columns, by name, from the table and each row's
// within score; none without within scores.
Rcpp::List combined_columns(const contribution_table& table, const std::vector<double>& within,
                            double fst) {
  Rcpp::List columns;
  if (within.empty()) return columns;
  const std::optional<double> f = std::isnan(fst) ? std::nullopt : std::optional<double>(fst);
  for (const score_column& column :
       combined_score_columns(combined_inputs_of(table, within, f, false, nullptr))) {
    columns[column.name] = Rcpp::wrap(column.values);
  }
  return columns;
}

// The table's columns; where rows are known only between two ends, their
// ends of the loss and which rows are exact.
Rcpp::List contribution_columns(const contribution_table& table, const value_interval& v,
                                const char* method) {
  Rcpp::List columns = Rcpp::List::create(
      Rcpp::Named("without") = Rcpp::wrap(table.v_without),
      Rcpp::Named("loss") = Rcpp::wrap(table.dv),
      Rcpp::Named("loss_percent") = Rcpp::wrap(table.dv_percent),
      Rcpp::Named("diversity") = interval_value(v), Rcpp::Named("method") = method);
  if (table.bounded.empty()) return columns;
  Rcpp::LogicalVector exact(table.count);
  Rcpp::NumericVector high(table.count);
  for (int32_t k = 0; k < table.count; ++k) {
    const auto row = static_cast<size_t>(k);
    exact[k] = table.bounded[row] == 0;
    high[k] = table.bounded[row] != 0 ? table.dv_high[row] : table.dv[row];
  }
  columns["low"] = Rcpp::wrap(table.dv);
  columns["high"] = high;
  columns["exact"] = exact;
  return columns;
}

}  // namespace

// A size as --memory takes it ("512M", "4G"), in bytes; NA for anything else.
// [[Rcpp::export(name = ".parse_size")]]
double size_in_bytes(std::string text) {
  const std::optional<uint64_t> size = parse_size(text);
  return size ? static_cast<double>(*size) : NA_REAL;
}

// Every matrix of a file's bytes in `format` (a --format word), by the
// programs' own readers: a list of named matrices, with the format read
// (auto's choice) and each matrix's shape. A square file is read as relaxed
// reads it, both halves then agreeing, as the package asks of any matrix.
// [[Rcpp::export(name = ".read_distances")]]
Rcpp::List read_distances_text(Rcpp::RawVector bytes, std::string format, std::string file) {
  const std::string text(bytes.begin(), bytes.end());
  std::optional<matrix_format> chosen = matrix_format_named(format);
  if (!chosen) {
    Rcpp::stop("`format` must be one of " + std::string(matrix_format_words) + ", not '" + format +
               "'");
  }
  // The programs' message, as an R error's: "the matrix file m.csv, line 4,
  // field 3: ...".
  const auto stop_at = [&](const text_defect& defect) {
    std::string message = defect_message("matrix", file, defect);
    if (message.rfind("Error in ", 0) == 0) message.erase(0, 9);
    while (!message.empty() && (message.back() == '\n' || message.back() == '!'))
      message.pop_back();
    Rcpp::stop(message);
  };
  if (*chosen == matrix_format::automatic) {
    const detected_format detected = detect_format(text, max_long_name_length, true);
    if (detected.defect) stop_at(*detected.defect);
    chosen = detected.format;
  }
  const matrix_format read_as = *chosen == matrix_format::square ? matrix_format::relaxed : *chosen;
  const distance_text_result result = read_distance_text(text, read_as, true);
  if (result.defect) stop_at(*result.defect);
  if (result.matrices.empty()) Rcpp::stop("the file " + file + " holds no matrix");
  Rcpp::List matrices;
  Rcpp::CharacterVector shapes;
  for (const read_distance_matrix& read : result.matrices) {
    const int n = read.matrix.matrix.dimension;
    Rcpp::NumericMatrix m(n, n);
    Rcpp::CharacterVector labels(n);
    for (int r = 0; r < n; ++r) {
      labels[r] = Rcpp::String(read.matrix.names.slots[static_cast<size_t>(r)], CE_UTF8);
      for (int c = 0; c < n; ++c) {
        m(r, c) =
            read.matrix.matrix
                .values[static_cast<size_t>(r) * static_cast<size_t>(n) + static_cast<size_t>(c)];
      }
    }
    m.attr("dimnames") = Rcpp::List::create(labels, labels);
    matrices.push_back(m);
    shapes.push_back(read.shape);
  }
  return Rcpp::List::create(Rcpp::Named("matrices") = matrices,
                            Rcpp::Named("format") = matrix_format_name(*chosen),
                            Rcpp::Named("shapes") = shapes);
}

// A size as the programs write it ("3.5G").
// [[Rcpp::export(name = ".format_size")]]
std::string size_text(double bytes) { return format_size(static_cast<uint64_t>(bytes)); }

// The programs' defaults and limits, from where the programs take them.
// [[Rcpp::export(name = ".suite_defaults")]]
Rcpp::List suite_defaults() {
  return Rcpp::List::create(
      Rcpp::Named("memory") = static_cast<double>(machine_defaults_at_start().memory_limit),
      Rcpp::Named("processors") = machine_defaults_at_start().threads,
      Rcpp::Named("most_threads") = static_cast<int>(most_threads),
      Rcpp::Named("most_elements") = max_exact_elements,
      Rcpp::Named("most_risk_elements") = max_engine_elements,
      Rcpp::Named("smallest_estimated_set") = smallest_estimated_set,
      Rcpp::Named("samples") = static_cast<double>(default_samples),
      Rcpp::Named("seed") = static_cast<double>(default_seed),
      Rcpp::Named("exact_limit") = static_cast<int>(default_exact_limit),
      Rcpp::Named("risk_headroom") = squares_headroom);
}

// V(S) as divdrop --exact computes it, or, with `paths` > 0, the best of
// that many random paths seeded with `seed`, as divpool estimates it; with
// the method that ran.
// [[Rcpp::export(name = ".set_diversity")]]
Rcpp::List set_diversity(Rcpp::NumericMatrix d, int paths, double seed, double memory, int threads,
                         double time_limit, Rcpp::Nullable<Rcpp::Function> progress) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  if (paths > 0) {
    seed_coin(static_cast<uint32_t>(seed));
    return Rcpp::List::create(Rcpp::Named("diversity") = best_of_paths(list, paths, shown),
                              Rcpp::Named("method") = "random paths");
  }
  return guarded([&] {
    engine_state state(d.nrow());
    const value_interval v = listening(settings_of(memory, threads, time_limit), state, shown,
                                       [&](const engine_settings& settings) {
                                         exact_values values(list, settings);
                                         return values.subset_value(values.whole());
                                       });
    return Rcpp::List::create(Rcpp::Named("diversity") = interval_value(v),
                              Rcpp::Named("method") = state.method());
  });
}

// divdrop's figures, as divdrop --exact computes them; with `within` (one
// value per element), the combined scores of --within, with --fst's F
// unless `fst` is NaN.
// [[Rcpp::export(name = ".element_losses")]]
Rcpp::List element_losses(Rcpp::NumericMatrix d, double memory, int threads, double time_limit,
                          Rcpp::Nullable<Rcpp::Function> progress, std::vector<double> within,
                          double fst) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  return guarded([&] {
    contribution_table table;
    engine_state state(d.nrow());
    const value_interval v = listening(settings_of(memory, threads, time_limit), state, shown,
                                       [&](const engine_settings& settings) {
                                         return exact_element_losses(table, list, settings);
                                       });
    Rcpp::List columns = contribution_columns(table, v, state.method());
    columns["combined"] =
        combined_columns(table, within.empty() ? within : element_within_percents(within), fst);
    return columns;
  });
}

// divpool's figures for groups of distinct elements (0-based): as divpool
// --exact computes them, or with `paths` > 0 the best of that many random
// paths for V(S) and then for each group in turn, the tosses seeded once
// with `seed`. A group of no element keeps V(S). `within` and `fst` as for
// the element losses.
// [[Rcpp::export(name = ".group_losses")]]
Rcpp::List group_losses(Rcpp::NumericMatrix d, Rcpp::List groups, int paths, double seed,
                        double memory, int threads, double time_limit,
                        Rcpp::Nullable<Rcpp::Function> progress, std::vector<double> within,
                        double fst) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  group_list members;
  members.count = static_cast<int32_t>(groups.size());
  for (int32_t g = 0; g < members.count; ++g) {
    members.members.push_back(Rcpp::as<std::vector<int32_t>>(groups[static_cast<R_xlen_t>(g)]));
    members.sizes.push_back(static_cast<int32_t>(members.members.back().size()));
  }
  return guarded([&] {
    contribution_table table;
    std::optional<value_interval> v;
    const char* method = "random paths";
    if (paths > 0) {
      seed_coin(static_cast<uint32_t>(seed));
      r_progress none(R_NilValue);
      v = ::group_losses(list, members, table, [&](const pair_list& set) {
        const double best = best_of_paths(set, paths, none);
        return value_interval{best, best, true};
      });
    } else {
      engine_state state(d.nrow());
      v = listening(settings_of(memory, threads, time_limit), state, shown,
                    [&](const engine_settings& settings) {
                      exact_group_values values(list, members, settings);
                      return ::group_losses(list, members, table, std::ref(values));
                    });
      method = state.method();
    }
    // The R function lets no group leave fewer than two elements.
    if (!v) Rcpp::stop("a group leaves fewer than two elements");
    Rcpp::List columns = contribution_columns(table, *v, method);
    columns["combined"] = combined_columns(
        table, within.empty() ? within : group_within_percents(within, members), fst);
    return columns;
  });
}

// divtree's figures, as divtree --exact computes them: the best path, its
// total, the leaf order, and the tree the path describes (nodes: the leaves
// in leaf order, then the joins bottom up; children 0-based, -1 for a leaf);
// stopped, the best path found, whether it is proven the best and V(S) as
// far as it is known.
// [[Rcpp::export(name = ".best_path")]]
Rcpp::List best_path(Rcpp::NumericMatrix d, double memory, int threads, double time_limit,
                     Rcpp::Nullable<Rcpp::Function> progress) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  return guarded([&] {
    path_table best;
    path_table current;
    alloc_path_table(best, list);
    alloc_path_table(current, list);
    engine_state state(d.nrow());
    const exact_path found = listening(settings_of(memory, threads, time_limit), state, shown,
                                       [&](const engine_settings& settings) {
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
        Rcpp::Named("proven") = found.proven, Rcpp::Named("bound") = found.whole.high,
        Rcpp::Named("method") = state.method(), Rcpp::Named("leaves") = Rcpp::wrap(leaves),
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
                              double seed, int exact_limit, double memory, int threads,
                              Rcpp::Nullable<Rcpp::Function> progress) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  return guarded([&] {
    engine_settings settings = settings_of(memory, threads);
    settings.progress = check_interrupt;
    scenario_values values(list, settings);
    estimate_reason why = estimate_reason::none;
    const risk_result result =
        summed_risks(values, loss, samples, seed, exact_limit, shown, why, nullptr, nullptr);
    return risk_figures(result, why);
  });
}
