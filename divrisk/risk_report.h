// What divrisk prints and writes: the summary, the ranking by conservation
// potential and the tab-separated report.
#pragma once

#include <string>
#include <vector>

#include "expected_diversity.h"
#include "matrix_file.h"

// How a result came about, for its summary.
struct risk_method {
  estimate_reason reason = estimate_reason::none;
  size_t at_risk = 0;  // elements with 0 < z < 1
  uint64_t seed = 0;
  int exact_limit = 0;  // exact up to 2^exact_limit scenarios
  uint64_t memory_limit = 0;
};

// E and SD, then how they were had.
void print_risk_summary(const risk_result& result, const risk_method& method);

// One line per element, by conservation potential, highest first.
void print_risk_ranking(const risk_result& result, const element_names& names);

// Writes `file_name`, one row per element in ranked order, for R's
// read.delim and pandas' read_csv(sep="\t"). Returns 1 after reporting an
// open or write error.
int32_t write_risk_report(const risk_result& result, const element_names& names,
                          const char* file_name);

// The table of --table with no file named.
constexpr const char* default_risk_table = "r_table.tsv";

// The report's columns with every digit of each double ("%.17g"), so that
// R's read.delim and pandas take back the very values: a first row `E`
// holding E under both expected columns and NA elsewhere, then the report's
// rows in its order. Returns 1 after reporting an open or write error.
int32_t write_risk_table(const risk_result& result, const element_names& names,
                         const std::string& file_name);

// Per element, an interval of its conservation potential, and what the
// intervals are: the draws' potentials, or the replicates' potentials in
// percent of each replicate's own E.
struct potential_whiskers {
  std::vector<double> low;
  std::vector<double> high;
  std::string note;
  bool in_percent = false;  // low and high are already in percent of E
};

// The ranking's chart with --svg and no file named.
constexpr const char* default_risk_chart = "r_output.svg";

// Draws the ranking as a bar chart in SVG: each element's conservation
// potential in percent of E, highest first, with its whisker when given.
// Returns 1 after reporting an open or write error.
int32_t write_risk_chart(const std::string& file_name, const risk_result& result,
                         const element_names& names, const potential_whiskers* whiskers = nullptr);

// `part` in percent of `whole`: a conservation potential of E, or E after
// a step of V(S).
double percent_of(double part, double whole);

// The same as text: "%.2lf" (console) or "%.6lf" (report) when it is a
// number, else "NA", which both readers take as missing.
std::string percent_text(double part, double whole, int decimals);
