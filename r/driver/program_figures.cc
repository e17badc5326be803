// The programs' figures on the bundled examples as exact doubles (C99 hex
// floats), computed by the programs' own functions from the files as the
// programs read them, for the package's tests to compare bit for bit:
//
//   program_figures EXAMPLES_DIR OUTPUT_FILE
//
// One line per figure: a key, then its values. The programs' console lines
// go to standard output as they would.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "best_path.h"
#include "costs_file.h"
#include "decisions.h"
#include "diversity_memo.h"
#include "element_contributions.h"
#include "engine_settings.h"
#include "expected_diversity.h"
#include "group_contributions.h"
#include "groups.h"
#include "leaf_order.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "random_path.h"
#include "replicate_summary.h"
#include "replicates.h"
#include "result_tables.h"
#include "risk_file.h"

namespace {

// The seed of divpool's estimate here; the tests seed theirs alike.
constexpr uint32_t path_seed = 12345;
// Paths tossed for each divpool estimate below; the exact run passes 0 in the same place.
constexpr int32_t path_count = 1000;

// Holds the output stream without owning it: main opens and closes it. The other methods end in
// line() or words(), so the layout of an output line is set only there.
struct figures {
  std::FILE* out;

  // %a writes a double without rounding, so reading the text back gives the same bits; 0.5 may
  // appear as 0x1p-1. C leaves the leading hex digit open, so compare parsed values, not text. An
  // empty vector leaves the key alone on its line.
  void line(const std::string& key, const std::vector<double>& values) const {
    std::fprintf(out, "%s", key.c_str());
    for (const double v : values) std::fprintf(out, " %a", v);
    std::fprintf(out, "\n");
  }

  // Values are parted by one space and not quoted, so a reader that splits on spaces relies on
  // names without blanks.
  void words(const std::string& key, const std::vector<std::string>& values) const {
    std::fprintf(out, "%s", key.c_str());
    for (const std::string& v : values) std::fprintf(out, " %s", v.c_str());
    std::fprintf(out, "\n");
  }

  // The matrix as the programs read it, row after row, and its names.
  void matrix(const std::string& key, const distance_matrix& m, const element_names& names) const {
    line(key + ".matrix", m.values);
    words(key + ".names", names.slots);
  }

  // The three columns run parallel: the k-th value on each line belongs to row k of the table,
  // while the diversity is a single value for the whole set.
  void table(const std::string& key, double v, const contribution_table& t) const {
    line(key + ".diversity", {v});
    line(key + ".without", t.v_without);
    line(key + ".loss", t.dv);
    line(key + ".loss_percent", t.dv_percent);
  }

  // A double holds any int32_t exactly, so whole numbers can share the hex form of the other
  // figures: 5 is written as 5.0, which may appear as 0x1.4p+2.
  void elements(const std::string& key, const std::vector<int32_t>& values) const {
    line(key, std::vector<double>(values.begin(), values.end()));
  }

  // Turns the list of steps into columns, so the k-th value of each of the first six lines belongs
  // to step k. Elements stay 0-based here, whereas plan_figures() adds 1 for R. A plan without
  // steps still writes all nine keys, six of them with no values.
  void plan(const std::string& key, const conservation_plan& p) const {
    std::vector<int32_t> element;
    std::vector<double> loss, cost, gain, expected, cumulated;
    for (const plan_step& step : p.steps) {
      element.push_back(step.element);
      loss.push_back(step.loss);
      cost.push_back(step.cost);
      gain.push_back(step.gain);
      expected.push_back(step.expected);
      cumulated.push_back(step.cumulated_cost);
    }
    elements(key + ".element", element);
    line(key + ".loss", loss);
    line(key + ".cost", cost);
    line(key + ".gain", gain);
    line(key + ".expected", expected);
    line(key + ".cumulated_cost", cumulated);
    line(key + ".start", {p.start});
    line(key + ".left", {p.left});
    line(key + ".ranking_expected", {p.ranking_expected});
  }

  // The potential is worked out by a call per element rather than read from a stored vector, so it
  // is gathered first, in the order of r.loss.
  void risk(const std::string& key, const risk_result& r) const {
    line(key + ".expected", {r.expected});
    line(key + ".sd", {r.deviation});
    line(key + ".if_kept", r.if_kept);
    line(key + ".if_lost", r.if_lost);
    line(key + ".marginal", r.marginal);
    std::vector<double> potential;
    for (size_t i = 0; i < r.loss.size(); ++i) potential.push_back(r.potential(i));
    line(key + ".potential", potential);
  }
};

// Turns read_matrix's 0 for success into true and reports a failure itself, so the caller only has
// to return.
bool read(const std::string& file, distance_matrix& matrix, element_names& names) {
  if (read_matrix(matrix, file, names) == 0) return true;
  std::fprintf(stderr, "cannot read %s\n", file.c_str());
  return false;
}

}  // namespace

// Exits with 2 for a wrong argument count, 1 when an input or the output fails, and 0 only once
// the output has closed without error.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: program_figures EXAMPLES_DIR OUTPUT_FILE\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  // Opened before any computation, so a path that cannot be written fails at once. Mode "w"
  // empties an existing file, and a later early return can leave only part of the figures in it.
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const figures put{out};
  engine_settings settings;
  // One set thread count for every computation that takes these settings, whatever the machine
  // has.
  settings.threads = 4;

  distance_matrix breeds;
  element_names breed_names;
  if (!read(dir + "breeds12.txt", breeds, breed_names)) return 1;
  // This list serves divdrop, divtree and divrisk alike; only the replicates and divpool build
  // their own.
  const pair_list list = build_pair_list(breeds);
  put.matrix("breeds12", breeds, breed_names);

  // divdrop
  contribution_table drop;
  // The table must be sized for the list before element_contributions fills it. It is used again
  // below, beside the replicates' tables.
  alloc_contribution_table(drop, list);
  const std::optional<double> v = element_contributions(drop, list, breed_names, settings);
  put.table("divdrop", *v, drop);

  // divdrop --exact --replicates, one replicate after the other
  std::vector<distance_matrix> replicates;
  if (read_replicates(dir + "breeds12_replicates.txt", breed_names, max_name_length, {},
                      replicates) != 0) {
    return 1;
  }
  {
    // Sized up front so that tables[r] and v_sets[r] describe the same replicate; each table is
    // allocated from that replicate's own pair list.
    std::vector<contribution_table> tables(replicates.size());
    std::vector<value_interval> v_sets;
    for (size_t r = 0; r < replicates.size(); ++r) {
      const pair_list replicate = build_pair_list(replicates[r]);
      alloc_contribution_table(tables[r], replicate);
      bool partial = false;
      v_sets.push_back(*exact_element_contributions(tables[r], replicate, breed_names, settings,
                                                    partial, console_lines::quiet));
    }
    const contribution_summary summary = summarize_contributions(drop, tables, v_sets);
    // One line holds four figures in this order: mean, sd, low, high. Here and in the columns
    // below, only the summary's `lower` part is written.
    put.line("divdrop.replicates.diversity", {summary.v_set.lower.mean, summary.v_set.lower.sd,
                                              summary.v_set.lower.low, summary.v_set.lower.high});
    std::vector<double> mean, sd, low, high, percent_mean, percent_low, percent_high;
    // One index runs over both loss and percent, so the two must have an entry for the same rows.
    for (size_t k = 0; k < summary.loss.size(); ++k) {
      mean.push_back(summary.loss[k].lower.mean);
      sd.push_back(summary.loss[k].lower.sd);
      low.push_back(summary.loss[k].lower.low);
      high.push_back(summary.loss[k].lower.high);
      percent_mean.push_back(summary.percent[k].lower.mean);
      percent_low.push_back(summary.percent[k].lower.low);
      percent_high.push_back(summary.percent[k].lower.high);
    }
    put.line("divdrop.replicates.loss_mean", mean);
    put.line("divdrop.replicates.loss_sd", sd);
    put.line("divdrop.replicates.loss_low", low);
    put.line("divdrop.replicates.loss_high", high);
    put.line("divdrop.replicates.percent_mean", percent_mean);
    put.line("divdrop.replicates.percent_low", percent_low);
    put.line("divdrop.replicates.percent_high", percent_high);
  }

  // divtree
  path_table best;
  path_table current;
  // Both tables need their room before the search; the figures are then taken from `best` alone.
  alloc_path_table(best, list);
  alloc_path_table(current, list);
  {
    // The memo lives only as long as the search. The result outlasts it because `best` is declared
    // outside the block.
    diversity_memo memo(list, settings);
    search_best_path(list, memo, best, current, 0);
  }
  pair_node root;
  std::vector<int32_t> leaves;
  // Needs the finished search, since the tree and the leaf order both come from `best`. The tree
  // hangs from root and has to be freed by hand; leaves is a vector of its own and cleans up after
  // itself.
  build_leaf_order(best, root, leaves);
  put.line("divtree.distance", best.distance);
  put.line("divtree.cumulated", best.cumulated);
  put.line("divtree.leaves", std::vector<double>(leaves.begin(), leaves.end()));
  free_pair_tree(root);

  // divrisk, exact and estimated with its default samples and seed
  std::vector<double> loss;
  if (read_risks(dir + "breeds12_risks.txt", breed_names, loss) != 0) return 1;
  put.line("divrisk.loss", loss);
  {
    // One object answers for both the exact sum and the estimate, which also share the same loss
    // values.
    scenario_values values(list, settings);
    put.risk("divrisk.exact", exact_risk(values, loss));
    put.risk("divrisk.estimated",
             estimated_risk(values, loss, default_samples, static_cast<uint64_t>(default_seed)));
  }

  // divrisk's decisions, as --plan, --costs, --budget and --draws take
  // them: the plan of the risks; the plan of their costs within 100 and its
  // best set; the ranges' draws beside their plan.
  struct decision_case {
    const char* key;
    const char* risks;
    bool costs;
    // Empty means no budget, and then no best set is looked for.
    std::optional<double> budget;
  };
  for (const decision_case& c : {decision_case{"plan", "breeds12_risks.txt", false, {}},
                                 decision_case{"budget", "breeds12_risks.txt", true, 100.0},
                                 decision_case{"ranges", "breeds12_ranges.txt", false, {}}}) {
    // The case's key keeps its figures apart from the others: "budget" gives divrisk.budget.loss
    // for the plan's losses, beside divrisk.loss for the risks above.
    const std::string key = std::string("divrisk.") + c.key;
    std::vector<double> z;
    std::vector<risk_range> ranges;
    if (read_risks(dir + c.risks, breed_names, z, &ranges) != 0) return 1;
    plan_rules rules;
    rules.budget = c.budget;
    // The costs are read only if the case asks for them; otherwise rules.cost stays as
    // constructed. The call also takes z, so the risks must be read first.
    if (c.costs && read_costs(dir + "breeds12_costs.txt", breed_names, z, rules.cost) != 0) {
      return 1;
    }
    scenario_values values(list, settings);
    sample_rows rows;
    scenario_tables tables;
    risk_sum_plan sum;
    sum.exact_limit = static_cast<size_t>(default_exact_limit);
    // The sum is given the address of the tables that run_decisions is handed afterwards, so it
    // has to run before the decisions are set up.
    sum.tables = &tables;
    estimate_reason why = estimate_reason::none;
    const risk_result result = sum_scenarios(values, z, sum, why);
    // No sampled rows are asked of the sum here, so `rows` goes in as constructed, with 0 where
    // risk_decisions() passes its number of samples.
    run_decisions decisions({values, result, rows, 0, static_cast<uint64_t>(default_seed), tables});
    // Comes before the best set and the draws, which both take this plan as an argument.
    const conservation_plan plan = decisions.plan(rules);
    put.plan(key, plan);
    if (c.budget) {
      const std::optional<best_set> found = decisions.best(rules, plan);
      put.line(key + ".costs", rules.cost);
      put.elements(key + ".best.elements", found->elements);
      put.line(key + ".best.expected", {found->expected});
      put.line(key + ".best.greedy_expected", {found->greedy_expected});
    }
    // c.key is a plain pointer; making a std::string compares the characters, where == on two
    // pointers would compare addresses.
    if (c.key == std::string("ranges")) {
      std::vector<double> low;
      std::vector<double> high;
      // A lone probability as a range of no width.
      for (size_t i = 0; i < ranges.size(); ++i) {
        // An element given as the single probability 0.3 puts 0.3 in both lists, so each keeps one
        // entry per element.
        low.push_back(ranges[i].given ? ranges[i].low : z[i]);
        high.push_back(ranges[i].given ? ranges[i].high : z[i]);
      }
      put.line(key + ".low", low);
      put.line(key + ".high", high);
      double least = 0.0;
      const draw_summary draws = decisions.draws(ranges, rules, plan, 1000, least);
      // The lambda is called on the spot to build the vector. put.risk() is not used in this loop,
      // so only the ranges case writes its potential.
      put.line(key + ".potential", [&] {
        std::vector<double> p;
        for (size_t i = 0; i < result.loss.size(); ++i) p.push_back(result.potential(i));
        return p;
      }());
      put.line(key + ".draws.low", draws.low);
      put.line(key + ".draws.high", draws.high);
      put.elements(key + ".draws.best_rank", draws.best_rank);
      put.elements(key + ".draws.worst_rank", draws.worst_rank);
      put.line(key + ".draws.first_share", draws.first_share);
      put.line(key + ".draws.same_start_share", {draws.same_start_share});
    }
  }

  // divpool, exact and estimated
  distance_matrix pool;
  element_names pool_names;
  if (!read(dir + "pool40.txt", pool, pool_names)) return 1;
  const pair_list pool_list = build_pair_list(pool);
  group_list groups;
  std::FILE* group_file = std::fopen((dir + "groups.txt").c_str(), "r");
  // The null test stands first, so read_groups is never handed a null stream. The pool's names and
  // dimension must be known by now.
  if (group_file == nullptr || read_groups(group_file, pool_names, groups, pool.dimension) != 0) {
    std::fprintf(stderr, "cannot read the groups\n");
    return 1;
  }
  std::fclose(group_file);
  put.matrix("pool40", pool, pool_names);
  // Keys count groups from 1 while the code counts from 0, so groups.members[0] is written as
  // divpool.group.1. Members are indices into the pool's names.
  for (int32_t g = 0; g < groups.count; ++g) {
    std::vector<std::string> members;
    for (const int32_t e : groups.members[static_cast<size_t>(g)]) {
      members.push_back(pool_names.slots[static_cast<size_t>(e)]);
    }
    put.words("divpool.group." + std::to_string(g + 1), members);
  }
  contribution_table exact_groups;
  // The fifth argument is the set size from which values are estimated; one more than the engine's
  // largest set keeps every set it can take exact.
  const std::optional<double> pool_v =
      group_contributions(pool_list, groups, exact_groups, 0, max_engine_elements + 1, settings);
  put.table("divpool.exact", *pool_v, exact_groups);
  // Seeded right before the estimate, because each toss moves the sequence on: any toss added
  // between these lines would change the figures.
  seed_coin(path_seed);
  contribution_table estimated_groups;
  const std::optional<double> estimated_v = group_contributions(
      pool_list, groups, estimated_groups, path_count, smallest_estimated_set, settings);
  put.table("divpool.estimated", *estimated_v, estimated_groups);
  // Buffered output may reach the disk only at the close, so a write error such as a full disk can
  // first show here and must fail the run.
  return std::fclose(out) == 0 ? 0 : 1;
}
