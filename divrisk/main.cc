// divrisk: expected diversity when every element may be lost, and what each
// element's rescue would add to it.
#include <optional>
#include <string>
#include <vector>

#include "bar_chart.h"
#include "conservation.h"
#include "diversity_memo.h"
#include "expected_diversity.h"
#include "program_start.h"
#include "progress.h"
#include "risk_file.h"
#include "risk_replicates.h"
#include "risk_report.h"

namespace {

// Shared by the write in run and by the file list that main hands to the program start, so both
// speak of the same path.
constexpr const char* report_name = "r_output.txt";

// Built by the lambda at the first call and kept for the whole run, so each caller gets a
// reference to one description. The engine's and the replicates' options are appended after this
// program's own.
const program_info& info() {
  static const program_info program = [] {
    program_info p{
        "divrisk",
        "[MATRIX_FILE [RISK_FILE]]",
        "Expected diversity when each element is lost with its own probability, and\n"
        "each element's marginal diversity and conservation potential.\n"
        "The risk file defaults to risks.txt in the current directory.",
        {
            {"samples", option_value::required, "N",
             "estimate from N random scenarios, not exactly;\n"
             "                         default 10000 when the exact sum is out of reach"},
            {"seed", option_value::required, "S", "seed of the random scenarios; default 20240611"},
            {"exact-limit", option_value::required, "K",
             "exact up to 2^K scenarios, estimated beyond; default 24"},
            {"svg", option_value::optional, "FILE",
             "draw the ranking as a bar chart in SVG (default r_output.svg)"},
            {"table", option_value::optional, "FILE",
             "write the report's figures with every digit as a\n"
             "                         tab-separated table (default r_table.tsv)"},
            {"plan", option_value::optional, "FILE",
             "make the elements safe one by one, greatest gain first;\n"
             "                         the order goes to FILE (default r_plan.txt)"},
            {"costs", option_value::required, "FILE",
             "what making each element safe costs: the plan takes the\n"
             "                         greatest gain per unit of cost"},
            {"budget", option_value::required, "B",
             "the plan buys, step by step, what the rest of B pays"},
            {"draws", option_value::required, "N",
             "draw the probabilities given as ranges N times; default 1000"},
        }};
    add_engine_options(p);
    add_replicate_options(p);
    // The two positional arguments of the usage line, the matrix file and the risk file.
    p.arguments_read = 2;
    return p;
  }();
  return program;
}

struct risk_options {
  bool sample = false;
  int64_t samples = default_samples;
  int64_t seed = default_seed;
  int64_t exact_limit = default_exact_limit;
  conservation_options conservation;
};

// The risk file: the second argument, else risks.txt.
std::string risk_file_name(int argc, char** argv) {
  // argv[0] is the program and argv[1] the matrix file, so a risk file was given only when argc is
  // at least 3. Both run and the file list in main call this, which keeps the file listed and the
  // file read the same.
  return argc >= 3 ? file_argument(argv[2]) : "risks.txt";
}

// Stops at the first option that fails and returns 1, leaving the later ones at their defaults.
// Only when all three counts are read does the result of the conservation options decide.
int32_t read_risk_options(const parsed_options& options, risk_options& risk) {
  // The presence of the option is kept apart from its value: asking for exactly the default number
  // of samples still asks for an estimate, which the number alone could not tell.
  risk.sample = options.has("samples");
  // The count runs from 2 to 2^40. The constant has to be a 64-bit one, as shifting a 32-bit 1 by
  // 40 would be undefined.
  if (read_count_option(info(), options, "samples", 2, int64_t{1} << 40, "number of samples",
                        risk.samples) != 0 ||
      read_count_option(info(), options, "seed", 0, INT64_MAX, "seed", risk.seed) != 0 ||
      read_count_option(info(), options, "exact-limit", 0, 62, "exponent", risk.exact_limit) != 0) {
    return 1;
  }
  return read_conservation_options(info(), options, risk.conservation);
}

// A sum's counts as a progress line on a terminal, erased as the sum ends.
template <class Sum>
risk_result with_progress_line(bool shown, const Sum& sum) {
  progress_line line(shown);
  // The callback holds the line by reference, so a sum may call it only while this function runs.
  return sum([&line](const char* unit, uint64_t done, uint64_t total, uint64_t memory,
                     uint64_t limit) { line.show_count(unit, done, total, memory, limit); });
}

// The run's sum, with how it came about and, for an estimate over ranges,
// its samples kept for the draws.
struct risk_sum {
  risk_result result;
  risk_method method;
  // Filled only when the risk file gives ranges, since sum_risks passes a null pointer otherwise.
  sample_rows rows;
  scenario_tables tables;  // an exact sum's, for the decisions
};

// Exact when it can be; estimated when asked, when the elements at risk
// have more scenarios than the exact limit, or when the exact sum would
// pass the memory limit.
void sum_risks(risk_sum& sum, scenario_values& engine, const std::vector<double>& loss,
               const risk_options& risk, bool ranged, uint64_t memory_limit, bool shown) {
  // The settings are noted here before the sum, and sum_scenarios receives method.reason to
  // complete them, so print_risk_summary can tell how the result was had.
  risk_method& method = sum.method;
  method.at_risk = elements_at_risk(loss).size();
  method.seed = static_cast<uint64_t>(risk.seed);
  method.exact_limit = static_cast<int>(risk.exact_limit);
  method.memory_limit = memory_limit;
  risk_sum_plan plan;
  plan.estimate_asked = risk.sample;
  plan.exact_limit = static_cast<size_t>(risk.exact_limit);
  plan.samples = static_cast<uint64_t>(risk.samples);
  plan.seed = method.seed;
  // The plan points into `sum` for the rows and tables, so `sum` must stay in place until
  // sum_scenarios returns. Null means that they are not kept.
  plan.rows = ranged ? &sum.rows : nullptr;
  // Tables serve the draws over ranges and the conservation plan. A run with neither spares itself
  // keeping them.
  const bool decided = ranged || risk.conservation.plan_file.has_value();
  plan.tables = decided ? &sum.tables : nullptr;
  sum.result =
      sum_scenarios(engine, loss, plan, method.reason,
                    [shown](const std::function<risk_result(const count_callback&)>& body) {
                      return with_progress_line(shown, body);
                    });
}

// Every replicate summed the way the run's result was had, its summary
// printed and written, and each element's spread over them in percent of
// each replicate's own E, over the replicates `done` before the run's stop
// (none under two). 1 after a message.
int32_t sum_replicates(const started_run& run, const risk_options& risk,
                       const std::vector<double>& loss, const risk_result& result,
                       potential_whiskers& spread, size_t& done) {
  const auto seed = static_cast<uint64_t>(risk.seed);
  const risk_calculation calculate = [&](const pair_list& list, const engine_settings& share) {
    // Each replicate gets an engine of its own, built from its pair list and its share of the
    // settings and gone when the calculation returns.
    scenario_values replicate(list, share);
    // The choice follows what the run really did, not whether --samples was given. With 30
    // elements at risk and an exact limit of 24, the run falls back to an estimate unasked, and
    // its replicates must be estimates too to be comparable.
    return result.exact
               ? exact_risk(replicate, loss)
               : estimated_risk(replicate, loss, static_cast<uint64_t>(risk.samples), seed);
  };
  risk_summary summary;
  if (risk_replicates(run.replicates, result, run.names, run.settings, calculate, summary, done) !=
      0) {
    return 1;
  }
  // No spread can be taken from fewer than two values. This is no error: `spread` stays empty and
  // the caller learns from `done` how far the work came.
  if (done < 2) return 0;
  // Both ends are pushed in one pass, so low[i] and high[i] belong to the same entry of the
  // summary.
  for (const value_summary& s : summary.percent) {
    spread.low.push_back(s.low);
    spread.high.push_back(s.high);
  }
  spread.note = replicates_whisker_note(summary.replicates);
  spread.in_percent = true;
  return 0;
}

// The ranking's chart, then the plan's beside it; 1 after a message.
int32_t write_charts(const std::string& svg_file, const risk_result& result,
                     const conservation_outcome& outcome, const element_names& names,
                     const potential_whiskers* whiskers) {
  if (write_risk_chart(svg_file, result, names, whiskers) != 0) return 1;
  std::printf("The chart was saved to the file %s\n", svg_file.c_str());
  flush_console();
  // The plan's chart gets the ranking's file name to derive its own from, and is reached only once
  // the ranking's chart is written.
  return write_plan_svg(outcome, svg_file, names);
}

// Ends with 1 after an input or output error, partial_results_status after a stop in a sum or in
// the decisions, and 0 when all is done. Every way out passes through end_run, and the result of
// the sum is printed and written before the later, optional work begins.
int run(started_run& run, const risk_options& risk, const std::optional<std::string>& svg_file,
        const std::optional<std::string>& table_file) {
  const std::string risk_name = risk_file_name(run.argc, run.argv);
  std::vector<double> loss;
  std::vector<risk_range> ranges;
  // Passing `ranges` is what allows two probabilities on a line. A line giving 0.2 and 0.4 sets
  // the loss to the middle, 0.3, and keeps both ends for the draws.
  if (read_risks(risk_name, run.names, loss, &ranges, run.quoted_names) != 0) {
    return end_run(run.interactive, 1);
  }
  conservation_inputs decisions;
  // Read before the sum, so that a defect here ends the run before the long work, and because
  // sum_risks needs to know from `decisions.ranged` whether to keep its samples.
  if (read_conservation_inputs(risk.conservation, risk_name, run.names, loss, ranges, decisions,
                               run.quoted_names) != 0) {
    return end_run(run.interactive, 1);
  }
  // The engine draws no line of its own: the sums count their scenarios or
  // samples.
  const bool shown = static_cast<bool>(run.settings.progress) && error_stream_is_terminal();
  // A copy is silenced, not run.settings itself, which sum_replicates still hands on with its
  // progress callback. `shown` is taken from the original for the same reason.
  engine_settings quiet = run.settings;
  quiet.progress = nullptr;
  scenario_values engine(run.list, quiet);
  hold_for_test("sum");
  risk_sum sum;
  try {
    sum_risks(sum, engine, loss, risk, decisions.ranged, run.settings.memory_limit, shown);
  } catch (const calculation_stopped&) {
    std::printf("The calculation stopped before its end: no figures were made.\n");
    flush_console();
    return end_run(run.interactive, partial_results_status);
  }
  const risk_result& result = sum.result;
  // Printed before the decisions are made, so that a stop during them leaves these figures on the
  // console.
  print_risk_summary(result, sum.method);
  print_risk_ranking(result, run.names);
  conservation_outcome outcome;
  bool stopped = false;
  try {
    // The decisions work on the sum's own engine, rows and tables, with the same sample count and
    // seed, rather than summing anew.
    outcome = decide({engine, result, sum.rows, static_cast<uint64_t>(risk.samples),
                      sum.method.seed, sum.tables},
                     decisions, risk.conservation, run.names);
  } catch (const calculation_stopped&) {
    stopped = true;
  }
  // Comes before the test of `stopped` on purpose: the sum is complete even when the decisions
  // were interrupted, so its report and table are still written.
  if (write_risk_report(result, run.names, report_name) != 0 ||
      (table_file && write_risk_table(result, run.names, *table_file) != 0)) {
    return end_run(run.interactive, 1);
  }
  if (stopped) {
    if (svg_file) std::printf("No chart was drawn: the results are partial.\n");
    std::printf(
        "The calculation stopped before its end: the figures above are whole; no plan and no "
        "draws were made.\n");
    flush_console();
    return end_run(run.interactive, partial_results_status);
  }
  if (write_plan_file(outcome, risk.conservation, run.names) != 0) {
    return end_run(run.interactive, 1);
  }
  // Declared outside the replicate branch because `whiskers` may point to it until the charts are
  // drawn.
  potential_whiskers spread;
  const potential_whiskers* whiskers = outcome.whiskers();
  if (!run.replicates.empty()) {
    // The replicates' shares of the limit are the whole of it.
    engine.forget();
    size_t done = 0;
    if (sum_replicates(run, risk, loss, result, spread, done) != 0) {
      return end_run(run.interactive, 1);
    }
    // With 100 replicates asked for and 40 done, the run ends here without a chart. The last
    // argument tells the message whether one had been asked for.
    if (done < run.replicates.size()) {
      return end_run(run.interactive,
                     report_replicates_cut(done, run.replicates.size(), svg_file.has_value()));
    }
    // The replicates' whiskers take the place of the draws'.
    whiskers = &spread;
  }
  if (svg_file && write_charts(*svg_file, result, outcome, run.names, whiskers) != 0) {
    return end_run(run.interactive, 1);
  }
  return end_run(run.interactive, 0);
}

}  // namespace

// The options live in main and the steps' lambdas capture them by reference, so they last until
// run_console_program returns. read_options must be called before files and run, which both use
// what it fills in.
int main(int argc, char** argv) {
  risk_options risk;
  std::optional<std::string> svg_file;
  std::optional<std::string> table_file;
  bool replicated = false;
  program_steps steps;
  steps.name = name_rule::first_of_arguments;
  steps.size = set_size_rule::engine;
  steps.stops_with_any_option = true;
  steps.refuse_matrix = [](const distance_matrix& matrix, const std::string& prefix) {
    return refuse_large_distances(matrix, squares_headroom, prefix);
  };
  // True means that an option was refused. The tests short-circuit, so nothing is read after the
  // first failure.
  steps.read_options = [&](const parsed_options& options) {
    // Remembered here because the file list gets only the arguments, not the parsed options.
    replicated = options.has("replicates");
    return read_risk_options(options, risk) != 0 ||
           read_file_option(info(), options, "svg", default_risk_chart, svg_file) != 0 ||
           read_file_option(info(), options, "table", default_risk_table, table_file) != 0;
  };
  steps.files = [&](int run_argc, char** run_argv) {
    // The last field names the option a path came from; it is empty for paths not given by an
    // option. Files of optional outputs are listed only when asked for.
    std::vector<run_file> files = {{run_file::role::input, risk_file_name(run_argc, run_argv), ""},
                                   {run_file::role::report, report_name, ""}};
    if (replicated) files.push_back({run_file::role::report, risk_replicates_name, ""});
    if (svg_file) files.push_back({run_file::role::option, *svg_file, "--svg"});
    if (table_file) files.push_back({run_file::role::option, *table_file, "--table"});
    add_conservation_files(risk.conservation, svg_file, files);
    return files;
  };
  // The parameter hides the function of the same name, so the call needs the leading colons.
  steps.run = [&](started_run& run) { return ::run(run, risk, svg_file, table_file); };
  return run_console_program(info(), steps, argc, argv);
}
