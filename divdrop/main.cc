// divdrop: every element's marginal diversity.
#include "diversity_core.h"
#include "element_contributions.h"

namespace {

int run(int argc, char** argv, bool interactive) {
  std::string file_name;
  if (get_input_name(argc, argv, name_rule::only_argument, file_name) != 0) {
    return end_run(interactive, 1);
  }
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, file_name, names) != 0) return end_run(interactive, 1);
  if (refuse_oversized_set(matrix.dimension)) return end_run(interactive, 0);
  pair_list list = build_pair_list(matrix);
  free_matrix(matrix);

  contribution_table table;
  alloc_contribution_table(table, list);
  const std::optional<double> v_set = element_contributions(table, list, names);
  if (!v_set) return end_run(interactive, 1);
  free_pair_list(list);

  if (write_element_report(table, *v_set, names) != 0) return end_run(interactive, 1);
  free_result_table(table);
  return end_run(interactive, 0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(argc < 2, run, argc, argv); }
