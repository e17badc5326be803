// divrisk's decisions: the conservation plan, the best set within a budget
// and the draws of probabilities given as ranges, over the sum that
// expected_diversity() has, on R's thread, which hears R before each E the
// plan or the draws ask for.
#include <Rcpp.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "conservation_plan.h"
#include "decisions.h"
#include "expected_diversity.h"
#include "r_calls.h"

namespace {

// 1-based element numbers, as R indexes.
Rcpp::IntegerVector r_elements(const std::vector<int32_t>& elements) {
  Rcpp::IntegerVector out(elements.size());
  for (size_t k = 0; k < elements.size(); ++k) out[static_cast<R_xlen_t>(k)] = elements[k] + 1;
  return out;
}

Rcpp::List plan_figures(const conservation_plan& plan) {
  Rcpp::IntegerVector element;
  Rcpp::NumericVector loss;
  Rcpp::NumericVector cost;
  Rcpp::NumericVector gain;
  Rcpp::NumericVector expected;
  Rcpp::NumericVector cumulated;
  Rcpp::List passed;
  for (const plan_step& step : plan.steps) {
    element.push_back(step.element + 1);
    loss.push_back(step.loss);
    cost.push_back(step.cost);
    gain.push_back(step.gain);
    expected.push_back(step.expected);
    cumulated.push_back(step.cumulated_cost);
    passed.push_back(r_elements(step.passed_over));
  }
  return Rcpp::List::create(
      Rcpp::Named("start") = plan.start, Rcpp::Named("element") = element,
      Rcpp::Named("loss") = loss, Rcpp::Named("cost") = cost, Rcpp::Named("gain") = gain,
      Rcpp::Named("expected") = expected, Rcpp::Named("cumulated_cost") = cumulated,
      Rcpp::Named("passed_over") = passed,
      Rcpp::Named("passed_at_start") = r_elements(plan.passed_at_start),
      Rcpp::Named("left") = plan.left, Rcpp::Named("ranking_expected") = plan.ranking_expected,
      Rcpp::Named("ranking_steps") = static_cast<double>(plan.ranking_steps),
      Rcpp::Named("ranking_spent") = plan.ranking_spent);
}

Rcpp::List draw_figures(const draw_summary& draws, const std::vector<plan_step>& steps,
                        double least_sample_size) {
  std::vector<int32_t> start;
  for (size_t k = 0; k < draws.start_length && k < steps.size(); ++k) {
    start.push_back(steps[k].element);
  }
  return Rcpp::List::create(Rcpp::Named("draws") = static_cast<double>(draws.draws),
                            Rcpp::Named("low") = Rcpp::wrap(draws.low),
                            Rcpp::Named("high") = Rcpp::wrap(draws.high),
                            Rcpp::Named("best_rank") = Rcpp::wrap(draws.best_rank),
                            Rcpp::Named("worst_rank") = Rcpp::wrap(draws.worst_rank),
                            Rcpp::Named("first_share") = Rcpp::wrap(draws.first_share),
                            Rcpp::Named("start") = r_elements(start),
                            Rcpp::Named("same_start_share") = draws.same_start_share,
                            Rcpp::Named("least_sample_size") = least_sample_size);
}

}  // namespace

// divrisk's sum as .expected_diversity has it, then with `planned` the plan
// of --plan (`cost` per element or empty, `budget` NaN for none) and its
// best set within the budget, and with ranges (`low`, `high` per element,
// empty for none; `loss` is then their middles) the `draws` of --draws,
// seeded as the sum.
// [[Rcpp::export(name = ".risk_decisions")]]
Rcpp::List risk_decisions(Rcpp::NumericMatrix d, std::vector<double> loss, double samples,
                          double seed, int exact_limit, double memory, int threads,
                          Rcpp::Nullable<Rcpp::Function> progress, bool planned,
                          std::vector<double> cost, double budget, std::vector<double> low,
                          std::vector<double> high, double draws) {
  const pair_list list = build_pair_list(matrix_of(d));
  r_progress shown(progress);
  return guarded([&] {
    engine_settings settings = settings_of(memory, threads);
    settings.progress = check_interrupt;
    scenario_values values(list, settings);
    const bool ranged = !low.empty();
    for (size_t i = 0; ranged && i < loss.size(); ++i) loss[i] = range_middle(low[i], high[i]);
    sample_rows rows;
    scenario_tables tables;
    estimate_reason why = estimate_reason::none;
    const risk_result result = summed_risks(values, loss, samples, seed, exact_limit, shown, why,
                                            ranged ? &rows : nullptr, &tables);
    Rcpp::List figures = risk_figures(result, why);
    plan_rules rules;
    rules.cost = cost;
    if (!std::isnan(budget)) rules.budget = budget;
    run_decisions decisions(
        {values, result, rows,
         static_cast<uint64_t>(samples > 0 ? samples : static_cast<double>(default_samples)),
         static_cast<uint64_t>(seed), tables},
        let_r_check);
    // Without a plan, only the start the draws are compared with.
    const conservation_plan plan = decisions.plan(rules, planned ? full_plan : size_t{3});
    if (ranged) {
      std::vector<risk_range> ranges(loss.size());
      for (size_t i = 0; i < loss.size(); ++i) ranges[i] = {low[i], high[i], true};
      double least_sample_size = 0.0;
      const draw_summary summary =
          decisions.draws(ranges, rules, plan, static_cast<uint64_t>(draws), least_sample_size);
      figures["draws"] = draw_figures(summary, plan.steps, least_sample_size);
    }
    if (planned) {
      figures["plan"] = plan_figures(plan);
      figures["diversity"] = decisions.whole_value();
      if (rules.budget) {
        const std::optional<best_set> best = decisions.best(rules, plan);
        if (best) {
          figures["best"] = Rcpp::List::create(
              Rcpp::Named("elements") = r_elements(best->elements),
              Rcpp::Named("cost") = best->cost, Rcpp::Named("expected") = best->expected,
              Rcpp::Named("greedy_expected") = best->greedy_expected,
              Rcpp::Named("lost_for_sure") = static_cast<double>(best->lost_for_sure));
        }
      }
    }
    return figures;
  });
}
