// divrisk's decisions, opt-in: --plan, --costs, --budget and the draws of
// probabilities given as ranges, from the options to the files written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conservation_plan.h"
#include "decisions.h"
#include "matrix_file.h"
#include "options.h"
#include "risk_report.h"
#include "run_files.h"

struct conservation_options {
  std::optional<std::string> plan_file;
  std::optional<std::string> costs_file;
  std::optional<double> budget;
  int64_t draws = 1000;
  bool draws_given = false;  // --draws
};

// 1 after reporting a bad value, or --costs or --budget without --plan.
int32_t read_conservation_options(const program_info& info, const parsed_options& options,
                                  conservation_options& conservation);

// The files the options read and write, for the clash check.
void add_conservation_files(const conservation_options& conservation,
                            const std::optional<std::string>& svg_file,
                            std::vector<run_file>& files);

struct conservation_inputs {
  std::vector<risk_range> ranges;
  bool ranged = false;  // a line of the risk file gave a range
  plan_rules rules;
};

// The costs file, when named (its names quoted as read_costs reads them
// with `quoted_names`); 1 after its message. --draws over a risk
// file `risk_file` that gives no range does nothing: a note on the error
// stream says so (only the file tells, so the option is not refused).
int32_t read_conservation_inputs(const conservation_options& conservation,
                                 const std::string& risk_file, const element_names& names,
                                 const std::vector<double>& loss,
                                 const std::vector<risk_range>& ranges, conservation_inputs& inputs,
                                 bool quoted_names = false);

struct conservation_outcome {
  bool planned = false;  // --plan
  bool estimates = false;
  double v_set = 0.0;  // V(S)
  plan_rules rules;
  conservation_plan plan;
  bool drawn = false;
  potential_whiskers spread;

  const potential_whiskers* whiskers() const { return drawn ? &spread : nullptr; }
};

// The plan and the draws, printed after the ranking; nothing without
// --plan or ranges.
conservation_outcome decide(const risk_run& run, const conservation_inputs& inputs,
                            const conservation_options& conservation, const element_names& names);

// The plan's file with --plan, its chart with --plan and --svg; 1 after an
// error's message.
int32_t write_plan_file(const conservation_outcome& outcome,
                        const conservation_options& conservation, const element_names& names);
int32_t write_plan_svg(const conservation_outcome& outcome, const std::string& svg_file,
                       const element_names& names);
