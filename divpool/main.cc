// divpool: every group's marginal diversity, exact up to 30 elements and
// estimated by random elimination paths beyond.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "contribution_run.h"
#include "diversity_memo.h"
#include "group_contributions.h"
#include "groups.h"
#include "program_start.h"
#include "random_path.h"
#include "text_input.h"

namespace {

// Built once, before main runs, by a lambda that is called on the spot, so the object can be const
// although the add_ functions extend its options. The two arguments read are the matrix file and
// the number of paths.
const program_info divpool_info = [] {
  program_info info{"divpool",
                    "[MATRIX_FILE [RANDOM_PATHS]]",
                    "Every group's marginal diversity, the groups read from groups.txt.",
                    {{"exact", option_value::none, "",
                      "compute every value exactly, for sets of up to 1024 elements; no random "
                      "paths"},
                     {"svg", option_value::optional, "FILE",
                      "draw every group's loss as a bar chart in SVG (default g_output.svg)"},
                     {"table", option_value::optional, "FILE",
                      "write the report's figures with every digit as a\n"
                      "                         tab-separated table (default g_table.tsv)"}}};
  add_engine_options(info);
  add_time_limit_option(info);
  add_replicate_options(info);
  add_replicate_time_limit_option(
      info,
      "with --exact and --replicates, stop each replicate after DURATION\n"
      "                         (s, m or h) with its values not found between two\n"
      "                         bounds; default --time-limit's DURATION");
  info.arguments_read = 2;
  return info;
}();

// The number of random paths, from the second argument or typed; 1 after
// its message when none could be had.
int32_t read_simulation_count(int argc, char** argv, int32_t& count) {
  // argv[2] is the number of paths, after the program's name and the matrix file. If it is present
  // but unreadable the run ends; it does not fall back to asking.
  if (argc >= 3) {
    if (parse_int32(argv[2], count)) return 0;
    std::printf("Second argument is not correct!\n");
    return 1;
  }
  std::printf("Enter the number of simulations:\n");
  // The prompt has no other reason to leave the buffer before the read below waits for input.
  flush_console();
  if (read_int32(stdin, count)) return 0;
  std::printf("Error: an integer was expected!\n");
  return 1;
}

// Takes the number of paths, the groups, the values and then the output in that order, so that a
// wrong count or group ends the run before anything is computed. Each early exit passes through
// end_run with status 1.
int run(started_run& run, const std::optional<std::string>& svg_file,
        const std::optional<std::string>& table_file) {
  // Exact values never need the number of random paths.
  const int32_t threshold =
      run.options->has("exact") ? max_exact_elements + 1 : smallest_estimated_set;
  // With --exact the threshold is one above max_exact_elements, so no set within that limit counts
  // as estimated and no number of paths is asked for.
  const bool estimated = run.dimension >= threshold;
  int32_t simulation_count = 0;  // looked at only when the values are estimated
  if (estimated && read_simulation_count(run.argc, run.argv, simulation_count) != 0) {
    return end_run(run.interactive, 1);
  }
  group_list groups;
  if (read_groups(run.names, groups, run.dimension, run.quoted_names) != 0) {
    return end_run(run.interactive, 1);
  }

  contribution_table table;
  bool partial = false;
  std::optional<value_interval> v_set;
  if (run.options->has("exact")) {
    v_set = exact_group_contributions(run.list, groups, table, run.settings, partial);
  } else if (const std::optional<double> v = group_contributions(
                 run.list, groups, table, simulation_count, threshold, run.settings)) {
    // A single value becomes an interval whose ends are equal, so the report and table below
    // handle both branches alike: 2.5 becomes 2.5 to 2.5.
    v_set = value_interval{*v, *v, true};
  }
  if (!v_set) return end_run(run.interactive, 1);

  // The callbacks set below refer to this function's locals, so they must not be kept beyond
  // end_contribution_run.
  contribution_run_end end;
  end.partial = partial;
  end.chart_file = svg_file;
  // The table is attempted only after the report has been written; a failed report returns 1 at
  // once.
  end.write_report = [&] {
    if (write_group_report(table, *v_set) != 0) return 1;
    return table_file ? write_group_table(*table_file, table, *v_set, estimated) : 0;
  };
  // Dereferences svg_file, so it may be called only when a chart was asked for. An interval is
  // drawn by its lower end.
  end.write_chart = [&](const contribution_summary* replicates) {
    return write_group_chart(*svg_file, table, v_set->low, estimated, replicates);
  };
  // Without replicates, replicate_count and summarize_replicates keep their defaults.
  if (!run.replicates.empty()) {
    end.replicate_count = run.replicates.size();
    end.summarize_replicates = [&](contribution_summary& summary, size_t& done) {
      return group_replicates(run.replicates, groups, table, v_set->low, simulation_count,
                              threshold, run.options->has("exact"), replicate_settings(run),
                              summary, done);
    };
  }
  return end_contribution_run(run.interactive, end);
}

}  // namespace

// The steps share the three locals below by reference: read_options sets them, and `files` and
// `run` use them afterwards. read_options therefore has to be called first, or the optional files
// would be missing from the list.
int main(int argc, char** argv) {
  std::optional<std::string> svg_file;
  std::optional<std::string> table_file;
  bool replicated = false;
  program_steps steps;
  steps.exact_limit = max_exact_elements;
  steps.name = name_rule::first_of_arguments;
  steps.size = set_size_rule::exact_only;
  steps.read_options = [&](const parsed_options& options) {
    replicated = options.has("replicates");
    // True means failure. A bad --svg ends the check before --table is looked at.
    return read_file_option(divpool_info, options, "svg", "g_output.svg", svg_file) != 0 ||
           read_file_option(divpool_info, options, "table", group_table_name, table_file) != 0;
  };
  // read_groups reads its groups from "groups.txt".
  steps.files = [&](int, char**) {
    std::vector<run_file> files = {{run_file::role::input, "groups.txt", ""},
                                   {run_file::role::report, group_report_name, ""}};
    // The optional outputs are listed only when their options were given; those with a chosen name
    // carry the option too.
    if (replicated) files.push_back({run_file::role::report, group_replicates_name, ""});
    if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
    if (table_file) files.push_back({run_file::role::option, *table_file, "--table"});
    return files;
  };
  // The parameter hides the function of the same name, hence the leading colons.
  steps.run = [&](started_run& run) { return ::run(run, svg_file, table_file); };
  return run_console_program(divpool_info, steps, argc, argv);
}
