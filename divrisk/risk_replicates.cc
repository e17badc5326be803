/*
 * Repeats a risk calculation on each replicate matrix and reduces the results to a mean, sd and
 * interval per figure. risk_replicates collects the finished results, has summarize_risks condense
 * them, then prints them and writes the report beside the main result's figures. `done` and
 * `summary` are set before any output, so they hold even when the report fails and 1 is returned.
 */
#include "risk_replicates.h"

#include <cmath>
#include <cstdio>

#include "bar_chart.h"
#include "console_frame.h"
#include "name_text.h"
#include "replicates.h"
#include "report_file.h"
#include "risk_report.h"

namespace {

// Four fields in the order of the report's _mean, _sd, _low and _high columns, with no tab at
// either end; the caller's format supplies those.
std::string summary_fields(const value_summary& s) {
  return tsv_number(s.mean) + "\t" + tsv_number(s.sd) + "\t" + tsv_number(s.low) + "\t" +
         tsv_number(s.high);
}

}  // namespace

risk_summary summarize_risks(const std::vector<risk_result>& results) {
  risk_summary s;
  s.replicates = results.size();
  std::vector<double> values(results.size());
  // Each call overwrites every entry of the shared `values`, so nothing is carried from one figure
  // to the next.
  const auto take = [&](const std::function<double(const risk_result&)>& figure) {
    for (size_t r = 0; r < results.size(); ++r) values[r] = figure(results[r]);
    return summarize(values);
  };
  s.expected = take([](const risk_result& r) { return r.expected; });
  s.deviation = take([](const risk_result& r) { return r.deviation; });
  // The first result sets the number of elements, so `results` must not be empty and the others
  // must have as many.
  for (size_t i = 0; i < results.front().marginal.size(); ++i) {
    s.marginal.push_back(take([i](const risk_result& r) { return r.marginal[i]; }));
    s.potential.push_back(take([i](const risk_result& r) { return r.potential(i); }));
    // Each CP is divided by its own replicate's E before averaging. CP 1 with E 2 and CP 1 with E
    // 4 give 50 and 25 percent, mean 37.5, not the 33.3 of the mean CP over the mean E.
    s.percent.push_back(
        take([i](const risk_result& r) { return percent_of(r.potential(i), r.expected); }));
  }
  return s;
}

int32_t risk_replicates(const std::vector<distance_matrix>& replicates, const risk_result& main,
                        const element_names& names, const engine_settings& settings,
                        const risk_calculation& calculate, risk_summary& summary, size_t& done) {
  // Sized beforehand, so that each call can write its own slot `r` without the vector growing.
  std::vector<risk_result> results(replicates.size());
  // A replicate's sum the run's stop ends throws: it is not done.
  const std::vector<size_t> finished =
      for_each_replicate(replicates.size(), settings, [&](size_t r, const engine_settings& share) {
        results[r] = calculate(build_pair_list(replicates[r]), share);
        return false;
      });
  done = finished.size();
  // A spread needs two values. With fewer, this is no error: `summary` stays as it was, no report
  // is written, and the caller learns the reason from `done`.
  if (done < 2) return 0;
  // The slots of unfinished replicates still hold default-constructed results, which would distort
  // the summary.
  summary = summarize_risks(done_ones(results, finished));

  print_replicates_heading(summary.replicates);
  const auto line = [](const char* what, const value_summary& s) {
    std::printf("%s%lf, sd %lf, %lf to %lf", what, s.mean, s.sd, s.low, s.high);
  };
  line("Expected diversity: ", summary.expected);
  std::printf("\n");
  line("Standard deviation: ", summary.deviation);
  std::printf("\n");
  flush_console();
  // Follows the main result's ranking, not one of the replicates' means, so the lines stand in the
  // same order as the main ranking.
  for (const int32_t element : main.ranking()) {
    const auto i = static_cast<size_t>(element);
    std::printf("%s: ", written_name(names.name(element)).c_str());
    line("D = ", summary.marginal[i]);
    line("; CP = ", summary.potential[i]);
    std::printf("\n");
    flush_console();
  }

  report_file file;
  if (file.open(risk_replicates_name) != 0) return 1;
  file.print(
      "element\tmarginal\tmarginal_mean\tmarginal_sd\tmarginal_low\tmarginal_high\tpotential\t"
      "potential_mean\tpotential_sd\tpotential_low\tpotential_high\n");
  // E and SD use the marginal columns for their value and four summary fields; five NA fill the
  // potential columns, which makes the header's eleven.
  file.print("E\t%s\t%s\tNA\tNA\tNA\tNA\tNA\n", tsv_number(main.expected).c_str(),
             summary_fields(summary.expected).c_str());
  file.print("SD\t%s\t%s\tNA\tNA\tNA\tNA\tNA\n", tsv_number(main.deviation).c_str(),
             summary_fields(summary.deviation).c_str());
  for (int32_t element = 0; element < names.size(); ++element) {
    const auto i = static_cast<size_t>(element);
    file.print("%s\t%s\t%s\t%s\t%s\n", tsv_name(names.name(element)).c_str(),
               tsv_number(main.marginal[i]).c_str(), summary_fields(summary.marginal[i]).c_str(),
               tsv_number(main.potential(i)).c_str(), summary_fields(summary.potential[i]).c_str());
  }
  // The message that the results were saved may follow only a close that succeeded.
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", risk_replicates_name);
  flush_console();
  return 0;
}
