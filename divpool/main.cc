// divpool: every group's marginal diversity, exact up to 30 elements and
// estimated by random elimination paths beyond.
#include "diversity_core.h"
#include "group_contributions.h"
#include "groups.h"
#include "text_input.h"

namespace {

// The smallest set whose values are estimated: the exact recursion doubles
// its work with every element.
constexpr int32_t estimate_threshold = 31;

int run(int argc, char** argv, bool interactive) {
  std::string file_name;
  if (get_input_name(argc, argv, name_rule::first_of_arguments, file_name) != 0) {
    return end_run(interactive, 1);
  }
  distance_matrix matrix;
  element_names names;
  if (read_matrix(matrix, file_name, names) != 0) return end_run(interactive, 1);

  int32_t simulation_count = 0;  // looked at only when the values are estimated
  if (matrix.dimension >= estimate_threshold) {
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
      group_contributions(list, groups, table, simulation_count, estimate_threshold);
  if (!v_set) return end_run(interactive, 1);
  free_pair_list(list);

  if (write_group_report(table, *v_set) != 0) return end_run(interactive, 1);
  free_result_table(table);
  return end_run(interactive, 0);
}

}  // namespace

int main(int argc, char** argv) { return run_guarded(argc < 2, run, argc, argv); }
