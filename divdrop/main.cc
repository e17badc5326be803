// divdrop: every element's marginal diversity.
#include <optional>
#include <string>
#include <vector>

#include "contribution_run.h"
#include "element_contributions.h"
#include "program_start.h"

namespace {

// Hands the command line to run_console_program with this option list and three callbacks, which
// run computes by and end_contribution_run finishes with report, table, chart and replicates. The
// two file names live in main: read_options fills them, while files and run see them by reference,
// so the options have to be read before either is called.
const program_info divdrop_info = [] {
  program_info info{
      "divdrop",
      "[MATRIX_FILE]",
      "Every element's marginal diversity: V(S), V(S-i) and the loss dV(i).",
      {{"exact", option_value::none, "", "compute sets of up to 1024 elements (30 without it)"},
       {"svg", option_value::optional, "FILE",
        "draw every element's loss as a bar chart in SVG (default m_output.svg)"},
       {"table", option_value::optional, "FILE",
        "write the report's figures with every digit as a\n"
        "                         tab-separated table (default m_table.tsv)"}}};
  add_engine_options(info);
  add_time_limit_option(info);
  add_replicate_options(info);
  add_replicate_time_limit_option(
      info,
      "with --exact and --replicates, stop each replicate after DURATION\n"
      "                         (s, m or h) with its values not found between two\n"
      "                         bounds; default --time-limit's DURATION");
  return info;
}();

int run(started_run& run, const std::optional<std::string>& svg_file,
        const std::optional<std::string>& table_file) {
  const bool exact = run.options->has("exact");
  contribution_table table;
  alloc_contribution_table(table, run.list);
  bool partial = false;
  std::optional<value_interval> v_set;
  if (exact) {
    v_set = exact_element_contributions(table, run.list, run.names, run.settings, partial);
  } else if (const std::optional<double> v =
                 element_contributions(table, run.list, run.names, run.settings)) {
    // The value found without --exact becomes an interval whose two ends are equal, so the code
    // below handles one type in both modes.
    v_set = value_interval{*v, *v, true};
  }
  if (!v_set) return end_run(run.interactive, 1);

  contribution_run_end end;
  end.partial = partial;
  end.chart_file = svg_file;
  // These callbacks refer to locals of this function, so they must be called before it returns.
  // The table file is tried only after the report succeeded.
  end.write_report = [&] {
    if (write_element_report(table, *v_set, run.names) != 0) return 1;
    return table_file ? write_element_table(*table_file, table, *v_set, run.names) : 0;
  };
  end.write_chart = [&](const contribution_summary* replicates) {
    return write_element_chart(*svg_file, table, v_set->low, run.names, replicates);
  };
  if (!run.replicates.empty()) {
    end.replicate_count = run.replicates.size();
    end.summarize_replicates = [&](contribution_summary& summary, size_t& done) {
      // The lower end stands for V(S) here and in the chart; it is the value itself when both ends
      // agree.
      return element_replicates(run.replicates, table, v_set->low, run.names, exact,
                                replicate_settings(run), summary, done);
    };
  }
  return end_contribution_run(run.interactive, end);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> svg_file;
  std::optional<std::string> table_file;
  // Kept here because the files callback is not given the options.
  bool replicated = false;
  program_steps steps;
  steps.exact_limit = max_exact_elements;
  steps.read_options = [&](const parsed_options& options) {
    replicated = options.has("replicates");
    // The result is true if either option fails; after a failure of --svg's file, --table's is not
    // read.
    return read_file_option(divdrop_info, options, "svg", "m_output.svg", svg_file) != 0 ||
           read_file_option(divdrop_info, options, "table", element_table_name, table_file) != 0;
  };
  steps.files = [&](int, char**) {
    std::vector<run_file> files = {{run_file::role::report, element_report_name, ""}};
    if (replicated) files.push_back({run_file::role::report, element_replicates_name, ""});
    if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
    if (table_file) files.push_back({run_file::role::option, *table_file, "--table"});
    return files;
  };
  // The lambda's parameter hides the function of the same name, hence the leading colons.
  steps.run = [&](started_run& run) { return ::run(run, svg_file, table_file); };
  return run_console_program(divdrop_info, steps, argc, argv);
}
