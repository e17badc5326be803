#include "decisions.h"

#include <algorithm>
#include <utility>

namespace {

// An estimate's kept samples count against the memory limit while they are
// held, as they did while they were drawn.
held_charge held_rows(scenario_values& values, const sample_rows& rows) {
  const uint64_t bytes =
      rows.scenario.capacity() * sizeof(element_set) + rows.values.capacity() * sizeof(double);
  try {
    return held_charge(values.budget(), bytes);
  } catch (const memory_limit_exceeded&) {
    values.forget();
    return held_charge(values.budget(), bytes);
  }
}

}  // namespace

// Each call first asks whether the run's stop has come: the plan and the
// draws end there, whatever their source.
class run_decisions::stopping : public potential_source {
 public:
  stopping(potential_source& source, const scenario_values& values,
           const std::function<void()>& heard)
      : source_(source), values_(values), heard_(heard) {}
  double potentials(const std::vector<double>& loss, std::vector<double>& potential) override {
    values_.check_stop();
    if (heard_) heard_();
    return source_.potentials(loss, potential);
  }

 private:
  potential_source& source_;
  const scenario_values& values_;
  const std::function<void()>& heard_;
};

run_decisions::run_decisions(const risk_run& run, std::function<void()> heard)
    : run_(run), heard_(std::move(heard)), held_(held_rows(run.engine, run.rows)) {
  const std::vector<double>& loss = run.result.loss;
  source_ = run.result.exact ? scenario_table(run.engine, loss, &run.tables)
                             : resampled_plan(run.engine, loss, run.samples, run.seed, run.result);
}

run_decisions::~run_decisions() = default;

conservation_plan run_decisions::plan(const plan_rules& rules, size_t most_steps) {
  stopping planned_from(*source_, run_.engine, heard_);
  return plan_conservation(planned_from, run_.result.loss, rules, most_steps);
}

draw_summary run_decisions::draws(const std::vector<risk_range>& ranges, const plan_rules& rules,
                                  const conservation_plan& planned, uint64_t draws,
                                  double& least_sample_size) {
  std::unique_ptr<reweighted_samples> reweighted;
  potential_source* drawn_from = source_.get();
  size_t compared = 3;
  if (!run_.result.exact) {
    reweighted = std::make_unique<reweighted_samples>(run_.rows, run_.result.loss);
    drawn_from = reweighted.get();
    // The samples know nothing of two elements lost for sure together: the
    // start compared ends before the first of them the plan saves. A draw
    // whose plan saves one sooner differs from it there already.
    compared = 0;
    while (compared < std::min<size_t>(3, planned.steps.size()) &&
           planned.steps[compared].loss < 1.0) {
      ++compared;
    }
  }
  stopping stopping_draws(*drawn_from, run_.engine, heard_);
  const draw_summary summary = draw_probabilities(stopping_draws, run_.result.loss, ranges, rules,
                                                  planned.steps, draws, run_.seed, compared);
  least_sample_size = reweighted ? reweighted->least_sample_size() : 0.0;
  return summary;
}

std::optional<best_set> run_decisions::best(const plan_rules& rules,
                                            const conservation_plan& planned) {
  if (!run_.result.exact) return std::nullopt;
  return search_best_set(*source_, run_.result.loss, rules, planned);
}

double run_decisions::whole_value() {
  element_set all = 0;
  for (size_t i = 0; i < run_.result.loss.size(); ++i) all |= element_set{1} << i;
  return run_.engine.value(all);
}
