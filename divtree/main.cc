// divtree: the best elimination path of a set, its diversity and the order
// of the leaves of its tree.
#include <ctime>
#include <optional>

#include "best_path.h"
#include "console_frame.h"
#include "dendrogram.h"
#include "diversity_memo.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "leaf_order.h"
#include "matrix_file.h"
#include "newick.h"
#include "options.h"
#include "pair_list.h"
#include "report_file.h"
#include "result_tables.h"
#include "run_files.h"
#include "tree_reports.h"
#include "tree_shape.h"

namespace {

const program_info divtree_info = [] {
  program_info info{
      "divtree",
      "[MATRIX_FILE]",
      "The best elimination path of a set, its diversity and its leaf order.",
      {{"exact", option_value::none, "", "compute sets of up to 64 elements (30 without it)"},
       {"newick", option_value::optional, "FILE",
        "write the tree in Newick (default divtree_output.nwk)"},
       {"svg", option_value::optional, "FILE",
        "draw the tree as a dendrogram in SVG (default divtree_output.svg)"}}};
  add_engine_options(info);
  return info;
}();

int run(int argc, char** argv, bool interactive, const parsed_options& options) {
  engine_settings settings = default_engine_settings();
  if (read_engine_settings(divtree_info, options, settings) != 0) return 1;
  const bool exact = options.has("exact");
  std::optional<std::string> newick_file;
  std::optional<std::string> svg_file;
  if (read_file_option(divtree_info, options, "newick", "divtree_output.nwk", newick_file) != 0 ||
      read_file_option(divtree_info, options, "svg", "divtree_output.svg", svg_file) != 0) {
    return 1;
  }
  std::string file_name;
  if (get_input_name(argc, argv, name_rule::only_argument, file_name) != 0) {
    return end_run(interactive, 1);
  }
  std::vector<run_file> files = {{run_file::role::input, file_name, ""},
                                 {run_file::role::report, tree_report_name, ""}};
  if (newick_file) files.push_back({run_file::role::option, *newick_file, "--newick"});
  if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
  if (refuse_clashing_files(files) != 0) return end_run(interactive, 1);
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, file_name, names) != 0) return end_run(interactive, 1);
  if (exact ? refuse_beyond_engine(matrix.dimension) : refuse_oversized_set(matrix.dimension)) {
    return end_run(interactive, exact ? 1 : 0);
  }
  // The report's new file is made before the search, so that a report that
  // cannot be written ends the run at once; it replaces an earlier report
  // only once it is whole, so a calculation stopped by the memory limit
  // leaves that report as it was.
  report_file report;
  if (open_tree_report(report) != 0) return end_run(interactive, 1);
  pair_list list = build_pair_list(matrix);
  free_matrix(matrix);

  path_table best;
  path_table current;
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  // The time covers the search alone.
  const std::time_t start = std::time(nullptr);
  {
    diversity_memo memo(list, settings);
    search_best_path(list, memo, best, current, 0);
  }
  const std::time_t end = std::time(nullptr);
  write_distance_table(report, list, names);
  free_pair_list(list);

  pair_node root;
  std::vector<int32_t> leaves;
  build_leaf_order(best, root, leaves);
  print_path_table(best);
  const double total = best.cumulated[static_cast<size_t>(best.count - 1)];
  std::printf("diversity: %lf\n", total);
  std::printf("location of the leaves in the tree:\n");
  for (const int32_t leaf : leaves) std::printf("%d ", leaf + 1);
  std::printf("\ncalculation time (in seconds): %.0lf\n", std::difftime(end, start));
  flush_console();

  write_path_report(report, best, total, leaves, names);
  if (save_tree_report(report) != 0) return end_run(interactive, 1);
  if (newick_file || svg_file) {
    const tree_shape tree = build_tree_shape(best, leaves);
    if (newick_file) {
      if (write_newick(*newick_file, tree, names) != 0) return end_run(interactive, 1);
      std::printf("The tree was saved to the file %s\n", newick_file->c_str());
      const std::string renamed = renamed_labels(names);
      if (!renamed.empty()) {
        std::printf("Note: duplicate names were made unique in the tree: %s\n", renamed.c_str());
      }
      flush_console();
    }
    if (svg_file) {
      if (write_dendrogram(*svg_file, tree, names, total) != 0) return end_run(interactive, 1);
      std::printf("The tree was saved to the file %s\n", svg_file->c_str());
      flush_console();
    }
  }
  free_result_table(best);
  free_result_table(current);
  free_pair_tree(root);
  return end_run(interactive, 0);
}

}  // namespace

int main(int argc, char** argv) { return run_program(divtree_info, argc, argv, run); }
