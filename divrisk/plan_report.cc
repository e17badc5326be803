/*
 * Turns a finished conservation plan, the best set and the draws into console lines, a
 * tab-separated table and the data of a step chart; it computes no plan itself. The same two
 * switches shape the plan's outputs: a non-empty cost list adds costs, and a budget adds what was
 * passed over. Every E is also given in percent of V(S), with two decimals on the console and six
 * in the table. The writers return 1 as soon as a file fails and announce it only once it is
 * written.
 */
#include "plan_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console_frame.h"
#include "name_text.h"
#include "report_file.h"
#include "risk_report.h"
#include "step_chart.h"

namespace {

// Names in element order, each as written_name writes it, separated by
// `separator`.
std::string names_of(const std::vector<int32_t>& elements, const element_names& names,
                     const char* separator) {
  // An empty list gives an empty string, which print_best_set replaces by "none" and the table
  // leaves as an empty field.
  std::string text;
  for (int32_t i : elements) {
    if (!text.empty()) text += separator;
    text += written_name(names.name(i));
  }
  return text;
}

// The line under a step, or under the heading for those passed over
// before any step.
void print_passed(const std::vector<int32_t>& passed, const element_names& names,
                  const plan_rules& rules, double spent) {
  // Callers must have checked that there is a budget, since the next line reads it
  // unconditionally.
  if (passed.empty()) return;
  std::printf("   passed over, costing more than the %lf left: %s\n", *rules.budget - spent,
              names_of(passed, names, ", ").c_str());
  flush_console();
}

}  // namespace

void print_plan(const conservation_plan& plan, const element_names& names, const plan_rules& rules,
                double v_set) {
  // Both conditions are needed. With elements at risk but no step, the heading and the budget
  // lines still appear and show that the budget paid for nothing.
  if (plan.steps.empty() && !plan.at_risk) {
    std::printf("Conservation order: no element is at risk, so none is to be made safe.\n");
    flush_console();
    return;
  }
  std::printf(
      "Conservation order, one element made safe at each step (E: expected diversity after the "
      "step, in percent of V(S) = %lf):\n",
      v_set);
  flush_console();
  // Nothing is spent yet, so the amount left is the whole budget.
  if (rules.budget) print_passed(plan.passed_at_start, names, rules, 0.0);
  for (size_t s = 0; s < plan.steps.size(); ++s) {
    const plan_step& step = plan.steps[s];
    const std::string percent = percent_text(step.expected, v_set, 2);
    if (rules.cost.empty()) {
      std::printf("%d. %s: z = %lf, gain = %lf, E = %lf or %s percent\n", static_cast<int>(s + 1),
                  written_name(names.name(step.element)).c_str(), step.loss, step.gain,
                  step.expected, percent.c_str());
    } else {
      std::printf("%d. %s: z = %lf, cost = %lf, gain = %lf, E = %lf or %s percent\n",
                  static_cast<int>(s + 1), written_name(names.name(step.element)).c_str(),
                  step.loss, step.cost, step.gain, step.expected, percent.c_str());
    }
    flush_console();
    if (rules.budget) {
      // Rounding can carry the sum of the costs just past the budget: 0.1 and 0.2 add up to
      // slightly more than 0.3. Capped at the budget, the amount left prints as zero and not as a
      // negative zero.
      print_passed(step.passed_over, names, rules, std::min(step.cumulated_cost, *rules.budget));
    }
  }
  if (rules.budget) {
    // The amount left comes from the plan itself, not from the last step, so it is also there when
    // no step was taken.
    std::printf("The budget of %lf pays for %d step%s and leaves %lf\n", *rules.budget,
                static_cast<int>(plan.steps.size()), plan.steps.size() == 1 ? "" : "s", plan.left);
    std::printf(
        "Spent down the ranking by conservation potential, it pays for %d step%s and keeps E = "
        "%lf or %s percent\n",
        static_cast<int>(plan.ranking_steps), plan.ranking_steps == 1 ? "" : "s",
        plan.ranking_expected, percent_text(plan.ranking_expected, v_set, 2).c_str());
    flush_console();
  }
}

void print_best_set(const std::optional<best_set>& best, const element_names& names, size_t at_risk,
                    bool exact, double v_set) {
  // An estimate is named as the reason first, whatever the number at risk. Beyond this test `best`
  // holds a value and can be read.
  if (!exact || !best) {
    std::printf("The best set within the budget was not searched: %s\n",
                !exact ? "the values are estimates"
                       : ("more than " + std::to_string(best_set_limit) + " elements at risk (" +
                          std::to_string(at_risk) + ")")
                             .c_str());
    flush_console();
    return;
  }
  const std::string elements =
      best->elements.empty() ? std::string("none") : names_of(best->elements, names, ", ");
  std::printf(
      "Best set within the budget, over every set of the %d element%s at risk: %s (cost %lf), "
      "E = %lf or %s percent\n",
      static_cast<int>(at_risk), at_risk == 1 ? "" : "s", elements.c_str(), best->cost,
      best->expected, percent_text(best->expected, v_set, 2).c_str());
  // Differences of rounding alone are none.
  double below = best->expected - best->greedy_expected;
  // The tolerance grows with V(S): at V(S) = 50 it is 5e-8, so a difference of 3e-12 of either
  // sign becomes a plain 0. Without it the plan could seem to beat the best set by a hair.
  if (std::fabs(below) < 1e-9 * std::fabs(v_set)) below = 0.0;
  std::printf(
      "The plan's elements at risk keep E = %lf or %s percent, %lf or %s percent of V(S) below "
      "the best\n",
      best->greedy_expected, percent_text(best->greedy_expected, v_set, 2).c_str(), below,
      percent_text(below, v_set, 2).c_str());
  // Elements lost for sure are counted apart, so that the reader does not take the best set for a
  // choice over them as well.
  if (best->lost_for_sure > 0) {
    std::printf(
        "The %d element%s lost for sure stay%s lost in both: saving %s is not in this search\n",
        static_cast<int>(best->lost_for_sure), best->lost_for_sure == 1 ? "" : "s",
        best->lost_for_sure == 1 ? "s" : "", best->lost_for_sure == 1 ? "it" : "them");
  }
  flush_console();
}

// The header, the start row and the step rows each build their columns from `costs` and `budget`,
// and must change together. With both there are nine columns, with neither six; cost stands before
// gain, cumulated cost after the percentage, and the elements passed over come last.
int32_t write_plan_report(const conservation_plan& plan, const element_names& names,
                          const plan_rules& rules, double v_set, const std::string& file_name) {
  const bool costs = !rules.cost.empty();
  const bool budget = rules.budget.has_value();
  report_file report;
  if (report.open(file_name) != 0) return 1;
  report.print("step\telement\tloss_probability\t%sgain\texpected\texpected_percent%s%s\n",
               costs ? "cost\t" : "", costs ? "\tcumulated_cost" : "",
               budget ? "\tpassed_over" : "");
  // With a budget, the start stands on a row of its own: what it passes
  // over before any step has a row to go on.
  if (budget) {
    // The empty fields are the element and its loss probability, which the start has not; its gain
    // and costs are zero. They keep the row as wide as the others.
    report.print("0\t\t\t%s0.000000\t%lf\t%s%s\t%s\n", costs ? "0.000000\t" : "", plan.start,
                 percent_text(plan.start, v_set, 6).c_str(), costs ? "\t0.000000" : "",
                 tsv_field(names_of(plan.passed_at_start, names, ",")).c_str());
  }
  for (size_t s = 0; s < plan.steps.size(); ++s) {
    const plan_step& step = plan.steps[s];
    report.print("%d\t%s\t%lf\t", static_cast<int>(s + 1),
                 tsv_name(names.name(step.element)).c_str(), step.loss);
    if (costs) report.print("%lf\t", step.cost);
    report.print("%lf\t%lf\t%s", step.gain, step.expected,
                 percent_text(step.expected, v_set, 6).c_str());
    if (costs) report.print("\t%lf", step.cumulated_cost);
    // Written even when nothing was passed over, as an empty last field, so that the row keeps its
    // full width.
    if (budget) report.print("\t%s", tsv_field(names_of(step.passed_over, names, ",")).c_str());
    report.print("\n");
  }
  // Closing can still report a failed write, so the file is announced as saved only after it.
  if (report.close() != 0) return 1;
  std::printf("The plan was saved to the file %s\n", file_name.c_str());
  flush_console();
  return 0;
}

int32_t write_plan_chart(const std::string& file_name, const conservation_plan& plan,
                         const element_names& names, const plan_rules& rules, double v_set,
                         bool estimates) {
  const bool costs = !rules.cost.empty();
  step_chart chart;
  char title[160];
  // snprintf cuts a text too long for the buffer, which a very large V(S) could make, instead of
  // writing past its end.
  std::snprintf(title, sizeof title, "Expected diversity after each step, V(S) = %lf%s", v_set,
                estimates ? " (estimated values)" : "");
  chart.title = title;
  chart.x_label = costs ? "cumulated cost" : "step";
  chart.y_label = "E after the step";
  // The line starts at zero cost or step 0 with the diversity before any step, so the first step's
  // gain shows as a rise from there.
  chart.start = {"", 0.0, plan.start};
  // A chart without steps says why: no candidates, or a budget below the cheapest of them. In any
  // other case the note stays empty.
  if (plan.steps.empty()) {
    char note[160] = "";
    if (plan.candidates == 0) {
      std::snprintf(note, sizeof note, "Nothing is at risk: no element to make safe");
    } else if (rules.budget) {
      std::snprintf(note, sizeof note,
                    "The budget of %lf pays for no element: the cheapest costs %lf", *rules.budget,
                    plan.cheapest);
    }
    chart.note = note;
  }
  for (size_t s = 0; s < plan.steps.size(); ++s) {
    const plan_step& step = plan.steps[s];
    // With costs of 2 and 3 the points stand at 2 and 5; without costs they stand at 1 and 2.
    chart.points.push_back({names.name(step.element),
                            costs ? step.cumulated_cost : static_cast<double>(s + 1),
                            step.expected});
  }
  if (write_step_chart(file_name, chart) != 0) return 1;
  std::printf("The plan's chart was saved to the file %s\n", file_name.c_str());
  flush_console();
  return 0;
}

void print_draws(const draw_summary& draws, const std::vector<int32_t>& ranking,
                 const std::vector<plan_step>& plan_start, const element_names& names,
                 uint64_t seed, double least_sample_size, uint64_t samples) {
  std::printf(
      "Over %llu draw%s of the probabilities within their ranges (seed %llu): CP from its 5 to "
      "its 95 percent point, best and worst rank, share of the draws ranked first:\n",
      static_cast<unsigned long long>(draws.draws), draws.draws == 1 ? "" : "s",
      static_cast<unsigned long long>(seed));
  flush_console();
  // The lines follow the ranking, but the draws' figures are stored by element number, so each is
  // looked up by `element` and not by its place in the ranking.
  for (int32_t element : ranking) {
    const auto i = static_cast<size_t>(element);
    std::printf("%s: CP %lf to %lf, rank %d to %d, first in %.2lf percent\n",
                written_name(names.name(element)).c_str(), draws.low[i], draws.high[i],
                draws.best_rank[i], draws.worst_rank[i], draws.first_share[i] * 100.0);
    flush_console();
  }
  // `plan_start` must hold at least start_length steps; only that many are named. The shares are
  // fractions, so 0.25 prints as 25.00 percent.
  if (draws.start_length > 0) {
    std::string start;
    for (size_t s = 0; s < draws.start_length; ++s) {
      if (s > 0) start += ", ";
      start += written_name(names.name(plan_start[s].element));
    }
    std::printf("The plan starts with %s in %.2lf percent of the draws\n", start.c_str(),
                draws.same_start_share * 100.0);
  }
  if (least_sample_size > 0.0) {
    std::printf(
        "Reweighted samples: the effective sample size of a draw or of its plan's first steps is "
        "at least %.1lf of %llu\n",
        least_sample_size, static_cast<unsigned long long>(samples));
  }
  flush_console();
}

std::string plan_chart_name(const std::string& svg_file) {
  if (svg_file == default_risk_chart) return "r_plan.svg";
  const std::string ending = ".svg";
  // The name must be longer than the ending, which also keeps the subtraction from wrapping below
  // zero. So a.svg gives a_plan.svg, while a bare .svg gives .svg_plan.svg. The comparison minds
  // case: a.SVG gives a.SVG_plan.svg.
  if (svg_file.size() > ending.size() &&
      svg_file.compare(svg_file.size() - ending.size(), ending.size(), ending) == 0) {
    return svg_file.substr(0, svg_file.size() - ending.size()) + "_plan.svg";
  }
  return svg_file + "_plan.svg";
}
