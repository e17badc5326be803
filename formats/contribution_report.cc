/*
 * Turns a contribution table into text files: a plain report of V(S) and its rows, and a
 * tab-separated one that adds the spread over replicates. Both writers open a report_file, print
 * V(S) before the rows, and close the file before they announce it on standard output. A failed
 * open or close returns 1 without that announcement, so a caller must test the result.
 */
#include "contribution_report.h"

#include <cmath>
#include <cstdio>

#include "report_file.h"

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, double v_set) {
  // Equal ends marked exact take the single-figure branch, so 2.5 is written as 2.500000 and not
  // as a range.
  return write_contribution_report(report, table, value_interval{v_set, v_set, true});
}

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, const value_interval& v_set) {
  report_file file;
  if (file.open(report.file_name) != 0) return 1;
  file.print("%s", report.header);
  if (v_set.exact) {
    file.print("%s\t%lf\n", report.set_label, v_set.low);
  } else {
    file.print("%s\t%lf..%lf\n", report.set_label, v_set.low, v_set.high);
  }
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    file.print("%s\t", report.label(table.index[k]).c_str());
    // An empty `bounded` means that every row is exact, so its size is tested before it is
    // indexed. A bounded row with dV from 1 to 2 reads 1.000000..2.000000 in that column.
    if (!table.bounded.empty() && table.bounded[k] != 0) {
      file.print("%lf..%lf\t", table.v_without[k], table.v_without_high[k]);
      file.print("%lf..%lf\t", table.dv[k], table.dv_high[k]);
      file.print("%.2lf..%.2lf\n", table.dv_percent[k], table.dv_percent_high[k]);
      continue;
    }
    file.print("%lf\t", table.v_without[k]);
    file.print("%lf\t", table.dv[k]);
    file.print("%.2lf\n", table.dv_percent[k]);
  }
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", report.file_name);
  return 0;
}

int32_t write_contribution_replicates(const char* file_name, const char* first_column,
                                      const contribution_summary& summary,
                                      const contribution_table& table, double v_set,
                                      const std::function<std::string(int32_t index)>& label) {
  report_file file;
  if (file.open(file_name) != 0) return 1;
  file.print(
      "%s\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\tpercent_mean\tpercent_low\t"
      "percent_high\trank\trank_best\trank_worst\n",
      first_column);
  const value_summary& v = summary.v_set;
  // Five figures and six NA follow the name, which gives this row the twelve columns of the
  // header.
  file.print("V(S)\t%s\t%s\t%s\t%s\t%s\tNA\tNA\tNA\tNA\tNA\tNA\n", tsv_number(v_set).c_str(),
             tsv_number(v.mean).c_str(), tsv_number(v.sd).c_str(), tsv_number(v.low).c_str(),
             tsv_number(v.high).c_str());
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    // The summary's vectors run parallel to the table's rows, by k; the label alone goes through
    // `index[k]`.
    const value_summary& loss = summary.loss[k];
    const value_summary& percent = summary.percent[k];
    const rank_summary& rank = summary.ranks[k];
    file.print("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%d\n",
               tsv_field(label(table.index[k])).c_str(), tsv_number(table.dv[k]).c_str(),
               tsv_number(loss.mean).c_str(), tsv_number(loss.sd).c_str(),
               tsv_number(loss.low).c_str(), tsv_number(loss.high).c_str(),
               tsv_number(percent.mean).c_str(), tsv_number(percent.low).c_str(),
               tsv_number(percent.high).c_str(), summary.rank[k], rank.best, rank.worst);
  }
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", file_name);
  return 0;
}
