// divpool: every group's marginal diversity, exact up to 30 elements and
// estimated by random elimination paths beyond.
#include "console_frame.h"
#include "diversity_memo.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "group_contributions.h"
#include "groups.h"
#include "matrix_file.h"
#include "options.h"
#include "pair_list.h"
#include "result_tables.h"
#include "run_files.h"
#include "text_input.h"

namespace {

// The smallest set whose values are estimated: the exact recursion doubles
// its work with every element.
constexpr int32_t estimate_threshold = 31;

const program_info divpool_info = [] {
  program_info info{"divpool",
                    "[MATRIX_FILE [RANDOM_PATHS]]",
                    "Every group's marginal diversity, the groups read from groups.txt.",
                    {{"exact", option_value::none, "",
                      "compute every value exactly, for sets of up to 64 elements; no random "
                      "paths"},
                     {"svg", option_value::optional, "FILE",
                      "draw every group's loss as a bar chart in SVG (default g_output.svg)"}}};
  add_engine_options(info);
  info.arguments_read = 2;
  return info;
}();

int run(int argc, char** argv, bool interactive, const parsed_options& options) {
  engine_settings settings = default_engine_settings();
  if (read_engine_settings(divpool_info, options, settings) != 0) return 1;
  const bool exact = options.has("exact");
  std::optional<std::string> svg_file;
  if (read_file_option(divpool_info, options, "svg", "g_output.svg", svg_file) != 0) return 1;
  std::string file_name;
  if (get_input_name(argc, argv, name_rule::first_of_arguments, file_name) != 0) {
    return end_run(interactive, 1);
  }
  // read_groups reads its groups from "groups.txt".
  std::vector<run_file> files = {{run_file::role::input, file_name, ""},
                                 {run_file::role::input, "groups.txt", ""},
                                 {run_file::role::report, group_report_name, ""}};
  if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
  if (refuse_clashing_files(files) != 0) return end_run(interactive, 1);
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, file_name, names) != 0) return end_run(interactive, 1);

  if (exact && refuse_beyond_engine(matrix.dimension)) return end_run(interactive, 1);
  // Exact values never need the number of random paths.
  const int32_t threshold = exact ? max_engine_elements + 1 : estimate_threshold;

  const bool estimated = matrix.dimension >= threshold;
  int32_t simulation_count = 0;  // looked at only when the values are estimated
  if (estimated) {
    if (argc >= 3) {
      if (!parse_int32(argv[2], simulation_count)) {
        std::printf("Second argument is not correct!\n");
        return end_run(interactive, 1);
      }
    } else {
      std::printf("Enter the number of simulations:\n");
      flush_console();
      if (!read_int32(stdin, simulation_count)) {
        std::printf("Error: an integer was expected!\n");
        return end_run(interactive, 1);
      }
    }
  }

  pair_list list = build_pair_list(matrix);
  group_list groups;
  if (read_groups(names, groups, matrix.dimension) != 0) return end_run(interactive, 1);
  free_matrix(matrix);

  contribution_table table;
  const std::optional<double> v_set =
      group_contributions(list, groups, table, simulation_count, threshold, settings);
  if (!v_set) return end_run(interactive, 1);
  free_pair_list(list);

  if (write_group_report(table, *v_set) != 0) return end_run(interactive, 1);
  if (svg_file) {
    if (write_group_chart(*svg_file, table, *v_set, estimated) != 0) return end_run(interactive, 1);
    std::printf("The chart was saved to the file %s\n", svg_file->c_str());
    flush_console();
  }
  free_result_table(table);
  return end_run(interactive, 0);
}

}  // namespace

int main(int argc, char** argv) { return run_program(divpool_info, argc, argv, run); }
