// divdrop: every element's marginal diversity.
#include "console_frame.h"
#include "diversity_memo.h"
#include "element_contributions.h"
#include "engine_options.h"
#include "engine_settings.h"
#include "matrix_file.h"
#include "options.h"
#include "pair_list.h"
#include "result_tables.h"
#include "run_files.h"

namespace {

const program_info divdrop_info = [] {
  program_info info{
      "divdrop",
      "[MATRIX_FILE]",
      "Every element's marginal diversity: V(S), V(S-i) and the loss dV(i).",
      {{"exact", option_value::none, "", "compute sets of up to 64 elements (30 without it)"},
       {"svg", option_value::optional, "FILE",
        "draw every element's loss as a bar chart in SVG (default m_output.svg)"}}};
  add_engine_options(info);
  return info;
}();

int run(int argc, char** argv, bool interactive, const parsed_options& options) {
  engine_settings settings = default_engine_settings();
  if (read_engine_settings(divdrop_info, options, settings) != 0) return 1;
  const bool exact = options.has("exact");
  std::optional<std::string> svg_file;
  if (read_file_option(divdrop_info, options, "svg", "m_output.svg", svg_file) != 0) return 1;
  std::string file_name;
  if (get_input_name(argc, argv, name_rule::only_argument, file_name) != 0) {
    return end_run(interactive, 1);
  }
  std::vector<run_file> files = {{run_file::role::input, file_name, ""},
                                 {run_file::role::report, element_report_name, ""}};
  if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
  if (refuse_clashing_files(files) != 0) return end_run(interactive, 1);
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, file_name, names) != 0) return end_run(interactive, 1);
  if (exact ? refuse_beyond_engine(matrix.dimension) : refuse_oversized_set(matrix.dimension)) {
    return end_run(interactive, exact ? 1 : 0);
  }
  pair_list list = build_pair_list(matrix);
  free_matrix(matrix);

  contribution_table table;
  alloc_contribution_table(table, list);
  const std::optional<double> v_set = element_contributions(
      table, list, names, settings, exact ? remaining_time::not_shown : remaining_time::estimated);
  if (!v_set) return end_run(interactive, 1);
  free_pair_list(list);

  if (write_element_report(table, *v_set, names) != 0) return end_run(interactive, 1);
  if (svg_file) {
    if (write_element_chart(*svg_file, table, *v_set, names) != 0) return end_run(interactive, 1);
    std::printf("The chart was saved to the file %s\n", svg_file->c_str());
    flush_console();
  }
  free_result_table(table);
  return end_run(interactive, 0);
}

}  // namespace

int main(int argc, char** argv) { return run_program(divdrop_info, argc, argv, run); }
