/*
 * Turns the plan and draw options into printed results and written files. Options are read first
 * and the files they name are listed; then ranges, budget and costs are gathered into the rules of
 * one inputs record. From that record the decisions are computed and printed, and the outcome
 * keeps its own copy of the rules. Both writers work from this outcome, so they must run after the
 * decisions and recompute nothing.
 */
#include "conservation.h"

#include <algorithm>
#include <cstdio>

#include "costs_file.h"
#include "decisions.h"
#include "engine_options.h"
#include "plan_report.h"

namespace {

constexpr const char* default_plan = "r_plan.txt";

}  // namespace

int32_t read_conservation_options(const program_info& info, const parsed_options& options,
                                  conservation_options& conservation) {
  // The first failure ends the chain, so later options are not read. The lower bound of 1 matters
  // because draw_probabilities divides by the number of draws.
  if (read_file_option(info, options, "plan", default_plan, conservation.plan_file) != 0 ||
      read_file_option(info, options, "costs", "", conservation.costs_file) != 0 ||
      read_count_option(info, options, "draws", 1, 100000000, "number of draws",
                        conservation.draws) != 0) {
    return 1;
  }
  // The count defaults to 1000, so its value alone cannot tell whether --draws was given.
  conservation.draws_given = options.has("draws");
  if (options.has("budget")) {
    // Read into a local first: the optional stays empty unless a budget was given and read without
    // error.
    double budget = 0.0;
    if (read_amount_option(info, options, "budget", "budget", budget) != 0) return 1;
    conservation.budget = budget;
  }
  return refuse_without(info, options, "costs", {"plan"}) != 0 ||
                 refuse_without(info, options, "budget", {"plan"}) != 0
             ? 1
             : 0;
}

void add_conservation_files(const conservation_options& conservation,
                            const std::optional<std::string>& svg_file,
                            std::vector<run_file>& files) {
  if (conservation.costs_file) {
    files.push_back({run_file::role::input, *conservation.costs_file, ""});
  }
  if (conservation.plan_file) {
    files.push_back({run_file::role::option, *conservation.plan_file, "--plan"});
    // The chart needs both options, and it goes under --svg because its name is derived from that
    // file.
    if (svg_file) {
      files.push_back({run_file::role::option, plan_chart_name(*svg_file), "--svg"});
    }
  }
}

int32_t read_conservation_inputs(const conservation_options& conservation,
                                 const std::string& risk_file, const element_names& names,
                                 const std::vector<double>& loss,
                                 const std::vector<risk_range>& ranges, conservation_inputs& inputs,
                                 bool quoted_names) {
  inputs.ranges = ranges;
  // One given range is enough. A range of 0.2 to 0.2 counts too, although the draws then leave
  // that probability as it is.
  for (const risk_range& range : ranges) inputs.ranged = inputs.ranged || range.given;
  if (conservation.draws_given && !inputs.ranged) {
    std::fprintf(stderr,
                 "divrisk: note: --draws does nothing here: the risk file %s gives no range of "
                 "probabilities\n",
                 risk_file.c_str());
  }
  inputs.rules.budget = conservation.budget;
  // Without a costs file the cost list stays empty, and best_step ranks by potential alone instead
  // of potential per cost.
  if (conservation.costs_file &&
      read_costs(*conservation.costs_file, names, loss, inputs.rules.cost, quoted_names) != 0) {
    return 1;
  }
  return 0;
}

conservation_outcome decide(const risk_run& run, const conservation_inputs& inputs,
                            const conservation_options& conservation, const element_names& names) {
  conservation_outcome outcome;
  outcome.planned = conservation.plan_file.has_value();
  outcome.estimates = !run.result.exact;
  outcome.rules = inputs.rules;
  if (!outcome.planned && !inputs.ranged) return outcome;
  run_decisions decisions(run);
  hold_for_test("plan");
  // Without --plan, only the start the draws are compared with.
  outcome.plan = decisions.plan(inputs.rules, outcome.planned ? full_plan : size_t{3});
  // The plan must exist by now, since its first steps are what each draw is compared with.
  if (inputs.ranged) {
    hold_for_test("draws");
    double least_sample_size = 0.0;
    const draw_summary draws =
        decisions.draws(inputs.ranges, inputs.rules, outcome.plan,
                        static_cast<uint64_t>(conservation.draws), least_sample_size);
    print_draws(draws, run.result.ranking(), outcome.plan.steps, names, run.seed, least_sample_size,
                run.samples);
    outcome.drawn = true;
    outcome.spread.low = draws.low;
    outcome.spread.high = draws.high;
    // The percentages must match the 0.05 and 0.95 quantiles taken in draw_probabilities.
    outcome.spread.note = "whiskers: 5-95 % of " + std::to_string(conservation.draws) +
                          (conservation.draws == 1 ? " draw" : " draws");
  }
  if (outcome.planned) {
    outcome.v_set = decisions.whole_value();
    print_plan(outcome.plan, names, inputs.rules, outcome.v_set);
    if (inputs.rules.budget) {
      print_best_set(decisions.best(inputs.rules, outcome.plan), names,
                     elements_at_risk(run.result.loss).size(), run.result.exact, outcome.v_set);
    }
  }
  return outcome;
}

int32_t write_plan_file(const conservation_outcome& outcome,
                        const conservation_options& conservation, const element_names& names) {
  // This also guards the dereference of plan_file below: pass the same options that decide
  // received.
  if (!outcome.planned) return 0;
  return write_plan_report(outcome.plan, names, outcome.rules, outcome.v_set,
                           *conservation.plan_file);
}

int32_t write_plan_svg(const conservation_outcome& outcome, const std::string& svg_file,
                       const element_names& names) {
  // The name comes from plan_chart_name as in add_conservation_files, so the file listed there is
  // the one written.
  if (!outcome.planned) return 0;
  return write_plan_chart(plan_chart_name(svg_file), outcome.plan, names, outcome.rules,
                          outcome.v_set, outcome.estimates);
}
