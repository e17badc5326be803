// divtree: the best elimination path of a set, its diversity and the order
// of the leaves of its tree.
#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "best_path.h"
#include "dendrogram.h"
#include "leaf_order.h"
#include "newick.h"
#include "program_start.h"
#include "report_file.h"
#include "tree_reports.h"
#include "tree_shape.h"
#include "tree_support.h"

namespace {

const program_info divtree_info = [] {
  program_info info{
      "divtree",
      "[MATRIX_FILE]",
      "The best elimination path of a set, its diversity and its leaf order.",
      {{"exact", option_value::none, "", "compute sets of up to 1024 elements (30 without it)"},
       {"newick", option_value::optional, "FILE",
        "write the tree in Newick (default divtree_output.nwk)"},
       {"svg", option_value::optional, "FILE",
        "draw the tree as a dendrogram in SVG (default divtree_output.svg)"}}};
  add_engine_options(info);
  add_time_limit_option(
      info,
      "with --exact, stop after DURATION (s, m or h) with the best path\n"
      "                         found and a bound that no path exceeds (status 2)");
  add_replicate_options(info);
  add_replicate_time_limit_option(
      info,
      "with --exact and --replicates, stop each replicate's search after\n"
      "                         DURATION (s, m or h) with the best path found;\n"
      "                         default --time-limit's DURATION");
  return info;
}();

struct divtree_files {
  std::optional<std::string> newick;
  std::optional<std::string> svg;
  bool replicated = false;
};

// The support of the best path's clusters into `labels`: the join labels of
// its tree (none for a leaf), after its report has been written. A
// replicate stopped by its time limit or an interruption counts with the
// best path its search found; `proven` is then how many of the
// replicates' paths are proven best. The support is over the replicates
// `done` before the run's stop; under two, none is made and `labels` stays
// empty. Returns 1 after a message.
int32_t support_labels(const started_run& run, const path_table& best,
                       const std::vector<int32_t>& leaves, std::vector<std::string>& labels,
                       std::optional<size_t>& proven, size_t& done) {
  std::vector<std::vector<element_subset>> all_clusters(run.replicates.size());
  std::vector<exact_path> all_answers(run.replicates.size());
  const std::vector<size_t> finished = for_each_replicate(
      run.replicates.size(), replicate_settings(run), [&](size_t r, const engine_settings& share) {
        pair_list list = build_pair_list(run.replicates[r]);
        path_table path;
        path_table working;
        alloc_path_table(path, list);
        alloc_path_table(working, list);
        all_answers[r] = find_best_path(list, run.options->has("exact"), share, path, working);
        all_clusters[r] = path_clusters(path);
        return all_answers[r].stopped;
      });
  done = finished.size();
  proven.reset();
  if (done < 2) return 0;
  const size_t count = done;
  const std::vector<std::vector<element_subset>> clusters = done_ones(all_clusters, finished);
  const std::vector<exact_path> answers = done_ones(all_answers, finished);
  if (std::any_of(answers.begin(), answers.end(), [](const exact_path& a) { return a.stopped; })) {
    proven = static_cast<size_t>(std::count_if(answers.begin(), answers.end(),
                                               [](const exact_path& a) { return a.proven; }));
  }
  const std::vector<size_t> counts = cluster_counts(path_clusters(best), clusters);
  if (write_support_report(best, counts, count, leaves, run.names, proven) != 0) return 1;
  labels.assign(leaves.size(), "");
  for (const size_t held : counts) labels.push_back(support_label(held, count));
  return 0;
}

// The console's lines of a search that took `seconds`; a stopped one's
// bound after the diversity where the path is not proven best.
void print_results(const path_table& best, double total, const exact_path& answer,
                   const std::vector<int32_t>& leaves, double seconds) {
  print_path_table(best);
  std::printf("diversity: %lf\n", total);
  if (!answer.proven) std::printf("no elimination path exceeds %f\n", answer.whole.high);
  std::printf("location of the leaves in the tree:\n");
  for (const int32_t leaf : leaves) std::printf("%d ", leaf + 1);
  std::printf("\ncalculation time (in seconds): %.0lf\n", seconds);
  flush_console();
}

// The tree files the options ask for; 1 after a message.
int32_t write_tree_files(const divtree_files& outputs, const path_table& best, double total,
                         const std::vector<int32_t>& leaves, const element_names& names,
                         const std::vector<std::string>& join_labels, const std::string& note) {
  if (!outputs.newick && !outputs.svg) return 0;
  const tree_shape tree = build_tree_shape(best, leaves);
  if (outputs.newick) {
    if (write_newick(*outputs.newick, tree, names, join_labels) != 0) return 1;
    std::printf("The tree was saved to the file %s\n", outputs.newick->c_str());
    const std::string renamed = renamed_labels(names);
    if (!renamed.empty()) {
      std::printf("Note: duplicate names were made unique in the tree: %s\n", renamed.c_str());
    }
    flush_console();
  }
  if (outputs.svg) {
    if (write_dendrogram(*outputs.svg, tree, names, total, join_labels, note) != 0) return 1;
    std::printf("The tree was saved to the file %s\n", outputs.svg->c_str());
    flush_console();
  }
  return 0;
}

int run(started_run& run, const divtree_files& outputs) {
  const bool interactive = run.interactive;
  const element_names& names = run.names;
  pair_list& list = run.list;
  // A report that cannot be written ends the run before the search; the
  // report replaces an earlier one only once it is whole, so a calculation
  // stopped by the memory limit leaves that report as it was.
  if (probe_tree_report() != 0) return end_run(interactive, 1);

  path_table best;
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  // The time covers the search alone.
  const std::time_t start = std::time(nullptr);
  hold_for_test("search");
  const exact_path answer =
      find_best_path(list, run.options->has("exact"), run.settings, best, current);
  const std::time_t end = std::time(nullptr);
  report_file report;
  if (open_tree_report(report) != 0) return end_run(interactive, 1);
  write_distance_table(report, list, names);

  const std::vector<int32_t> leaves = leaf_order(best);
  const double total = best.cumulated[static_cast<size_t>(best.count - 1)];
  print_results(best, total, answer, leaves, std::difftime(end, start));

  write_path_report(report, best, total, leaves, names,
                    answer.proven ? std::nullopt : std::optional<double>(answer.whole.high));
  if (save_tree_report(report) != 0) return end_run(interactive, 1);
  std::vector<std::string> join_labels;
  std::string note;
  // Set where some replicate's search was stopped.
  std::optional<size_t> proven;
  const size_t replicates = run.replicates.size();
  size_t done = replicates;
  if (replicates != 0 && answer.stopped) {
    report_replicates_stopped();
  } else if (replicates != 0) {
    if (support_labels(run, best, leaves, join_labels, proven, done) != 0) {
      return end_run(interactive, 1);
    }
    if (done >= 2) {
      note = "beside each join: its support in percent of " + std::to_string(done) + " replicates";
      if (proven) note += ", " + std::to_string(*proven) + " of their paths proven best";
    }
  }
  // A stopped run's path is a path of the set all the same: its tree is
  // drawn as any other.
  if (write_tree_files(outputs, best, total, leaves, names, join_labels, note) != 0) {
    return end_run(interactive, 1);
  }
  if (done < replicates) {
    return end_run(interactive, report_replicates_cut(done, replicates, false));
  }
  if (proven) {
    std::printf(
        "The calculation stopped before the replicates' end: the support counts the best path "
        "found in each, proven best in %zu of %zu.\n",
        *proven, replicates);
    flush_console();
    return end_run(interactive, partial_results_status);
  }
  if (!answer.stopped) return end_run(interactive, 0);
  // Of paths of one total a whole search may show another, so even a path
  // proven best is a partial result.
  if (answer.proven) {
    std::printf(
        "The calculation stopped before its end: the path reaches V(S), but a whole search may "
        "show another of the same total.\n");
  } else {
    std::printf("The calculation stopped before its end: the path is the best one found.\n");
  }
  flush_console();
  return end_run(interactive, partial_results_status);
}

}  // namespace

int main(int argc, char** argv) {
  divtree_files outputs;
  program_steps steps;
  steps.exact_limit = max_exact_elements;
  steps.read_options = [&](const parsed_options& options) {
    outputs.replicated = options.has("replicates");
    return read_file_option(divtree_info, options, "newick", "divtree_output.nwk",
                            outputs.newick) != 0 ||
           read_file_option(divtree_info, options, "svg", "divtree_output.svg", outputs.svg) != 0;
  };
  steps.files = [&](int, char**) {
    std::vector<run_file> files = {{run_file::role::report, tree_report_name, ""}};
    if (outputs.replicated) files.push_back({run_file::role::report, tree_replicates_name, ""});
    if (outputs.newick) files.push_back({run_file::role::option, *outputs.newick, "--newick"});
    if (outputs.svg) files.push_back({run_file::role::option, *outputs.svg, "--svg"});
    return files;
  };
  steps.run = [&](started_run& run) { return ::run(run, outputs); };
  return run_console_program(divtree_info, steps, argc, argv);
}
