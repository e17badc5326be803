/*
 * Turns a finished risk_result into console text, tab-separated files and an SVG chart, without
 * changing it. The functions need no order among themselves, but those that list elements all
 * follow result.ranking(), so their rows agree. An exact result leaves out the standard errors; an
 * estimate adds them, which gives the files two layouts. The file writers return 1 when opening or
 * closing fails, and the two that write tables announce the file only after a successful close.
 */
#include "risk_report.h"

#include <cmath>

#include "bar_chart.h"
#include "console_frame.h"
#include "matrix_file.h"
#include "name_text.h"
#include "options.h"
#include "report_file.h"

// A CP of 0.25 with an E of 2 gives 12.5. A `whole` of 0 is not caught here: the quotient is then
// infinite or not a number, which percent_text shows as NA.
double percent_of(double part, double whole) { return part / whole * 100.0; }

// `decimals` sets the digits after the point: 50 becomes 50.00 with 2 and 50.000000 with 6.
std::string percent_text(double part, double whole, int decimals) {
  const double percent = percent_of(part, whole);
  if (!std::isfinite(percent)) return "NA";
  char text[64];
  std::snprintf(text, sizeof text, "%.*lf", decimals, percent);
  return text;
}

// `result.exact` decides the first line and `method.reason` the last, so the caller must keep them
// in step: `none` belongs to an exact result, since it prints the scenarios, and the other reasons
// print the samples.
void print_risk_summary(const risk_result& result, const risk_method& method) {
  if (result.exact) {
    std::printf("\nExpected diversity: %lf\n", result.expected);
  } else {
    std::printf("\nExpected diversity: %lf (standard error %lf)\n", result.expected,
                result.expected_error);
  }
  std::printf("Standard deviation: %lf\n", result.deviation);
  // Converted for %d, which takes an int and not a size_t. The number serves as a count and as an
  // exponent, as each element at risk is either kept or lost: 25 of them under a limit of 20 are
  // told as 2^25 against 2^20.
  const auto at_risk = static_cast<int>(method.at_risk);
  // There is no default, so a new estimate_reason needs its own case here or the summary ends
  // without saying how the result was had.
  switch (method.reason) {
    case estimate_reason::none:
      std::printf("Exact over %llu scenario%s: %d element%s at risk\n",
                  static_cast<unsigned long long>(result.scenarios),
                  result.scenarios == 1 ? "" : "s", at_risk, at_risk == 1 ? "" : "s");
      break;
    case estimate_reason::asked:
      std::printf("Estimated from %llu samples (seed %llu), as asked\n",
                  static_cast<unsigned long long>(result.samples),
                  static_cast<unsigned long long>(method.seed));
      break;
    case estimate_reason::too_many:
      std::printf(
          "Estimated from %llu samples (seed %llu): the %d elements at risk have 2^%d scenarios, "
          "more than the exact limit of 2^%d\n",
          static_cast<unsigned long long>(result.samples),
          static_cast<unsigned long long>(method.seed), at_risk, at_risk, method.exact_limit);
      break;
    case estimate_reason::memory:
      std::printf(
          "Estimated from %llu samples (seed %llu): the exact calculation needs more memory than "
          "its limit of %s\n",
          static_cast<unsigned long long>(result.samples),
          static_cast<unsigned long long>(method.seed), format_size(method.memory_limit).c_str());
      break;
  }
  flush_console();
}

void print_risk_ranking(const risk_result& result, const element_names& names) {
  std::printf(
      "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
      "CP: conservation potential):\n");
  flush_console();
  for (int32_t element : result.ranking()) {
    const auto i = static_cast<size_t>(element);
    // Already text, because it may be NA, and so printed with %s below.
    const std::string percent = percent_text(result.potential(i), result.expected, 2);
    if (result.exact) {
      std::printf("%s: z = %lf, D = %lf, CP = %lf or %s percent\n",
                  written_name(names.name(element)).c_str(), result.loss[i], result.marginal[i],
                  result.potential(i), percent.c_str());
    } else {
      std::printf("%s: z = %lf, D = %lf +- %lf, CP = %lf +- %lf or %s percent\n",
                  written_name(names.name(element)).c_str(), result.loss[i], result.marginal[i],
                  result.marginal_error[i], result.potential(i), result.potential_error(i),
                  percent.c_str());
    }
    flush_console();
  }
}

// Seven columns for an exact result, nine for an estimate. %lf keeps six decimals, so a marginal
// of 0.0000001 appears as 0.000000; write_risk_table is the one that keeps all digits.
int32_t write_risk_report(const risk_result& result, const element_names& names,
                          const char* file_name) {
  report_file report;
  if (report.open(file_name) != 0) return 1;
  if (result.exact) {
    report.print(
        "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tpotential\t"
        "potential_percent\n");
  } else {
    report.print(
        "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tmarginal_se\t"
        "potential\tpotential_se\tpotential_percent\n");
  }
  for (int32_t element : result.ranking()) {
    const auto i = static_cast<size_t>(element);
    report.print("%s\t%lf\t%lf\t%lf\t%lf\t", tsv_name(names.name(element)).c_str(), result.loss[i],
                 result.if_kept[i], result.if_lost[i], result.marginal[i]);
    // This field and the one for potential_error must appear under the same condition and in the
    // same place as marginal_se and potential_se in the header, or the later columns shift.
    if (!result.exact) report.print("%lf\t", result.marginal_error[i]);
    report.print("%lf\t", result.potential(i));
    if (!result.exact) report.print("%lf\t", result.potential_error(i));
    report.print("%s\n", percent_text(result.potential(i), result.expected, 6).c_str());
  }
  // The results of the print calls are not looked at, so the value of close decides whether the
  // report counts as written.
  if (report.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", file_name);
  flush_console();
  return 0;
}

int32_t write_risk_table(const risk_result& result, const element_names& names,
                         const std::string& file_name) {
  report_file table;
  if (table.open(file_name) != 0) return 1;
  table.print("element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\t%s",
              result.exact ? "potential\tpotential_percent\n"
                           : "marginal_se\tpotential\tpotential_se\tpotential_percent\n");
  const std::string e = tsv_exact_number(result.expected);
  // E stands under both expected columns. With NA for the rest the row has seven fields, and the
  // two extra NA match the nine columns of an estimate.
  table.print("E\tNA\t%s\t%s\tNA\tNA\tNA%s\n", e.c_str(), e.c_str(),
              result.exact ? "" : "\tNA\tNA");
  for (int32_t element : result.ranking()) {
    const auto i = static_cast<size_t>(element);
    // Each later field brings its own leading tab, so the row ends without one whether or not the
    // error fields are added.
    std::string row = tsv_name(names.name(element));
    for (const double figure :
         {result.loss[i], result.if_kept[i], result.if_lost[i], result.marginal[i]}) {
      row += "\t" + tsv_exact_number(figure);
    }
    if (!result.exact) row += "\t" + tsv_exact_number(result.marginal_error[i]);
    row += "\t" + tsv_exact_number(result.potential(i));
    if (!result.exact) row += "\t" + tsv_exact_number(result.potential_error(i));
    row += "\t" + tsv_exact_number(percent_of(result.potential(i), result.expected));
    // The row goes in as an argument and not as the format, so a percent sign in a name is printed
    // as it is.
    table.print("%s\n", row.c_str());
  }
  if (table.close() != 0) return 1;
  std::printf("The table was saved to the file %s\n", file_name.c_str());
  flush_console();
  return 0;
}

// The bars show percent of E, so whiskers given as potentials must be brought to the same scale.
// `whiskers` may be null; otherwise its `low` and `high` need an entry for every element.
int32_t write_risk_chart(const std::string& file_name, const risk_result& result,
                         const element_names& names, const potential_whiskers* whiskers) {
  bar_chart chart;
  char title[128];
  std::snprintf(title, sizeof title, "Conservation potential of each element, E = %lf",
                result.expected);
  chart.title = title;
  chart.value_label = "CP(i) in percent of E";
  chart.value_unit = "%";
  chart.estimates = !result.exact;
  // The ranking's own order, as on the console and in the report.
  for (int32_t element : result.ranking()) {
    const auto i = static_cast<size_t>(element);
    chart.bars.push_back({names.name(element), percent_of(result.potential(i), result.expected)});
    if (whiskers != nullptr) {
      // With E = 2 a potential of 0.25 becomes 12.5. Values already in percent pass unchanged,
      // because they refer to each replicate's own E and dividing by this result's E would scale
      // them twice.
      const auto percent = [&](double cp) {
        return whiskers->in_percent ? cp : percent_of(cp, result.expected);
      };
      // back() is the bar just added. The whiskers are indexed by element, not by rank, hence `i`.
      chart.bars.back().low = percent(whiskers->low[i]);
      chart.bars.back().high = percent(whiskers->high[i]);
    }
  }
  if (whiskers != nullptr) chart.whisker_note = whiskers->note;
  return write_bar_chart(file_name, chart);
}
