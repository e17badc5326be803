/*
 * Writes a contribution table in three layouts: a report for reading, a report over replicates and
 * a table with every digit. Each writer opens the file, prints all of it, closes it and only then
 * says on the console that it was saved; a failed open or close returns 1 before that message.
 * Rows keep the table's order: k picks the figures, while table.index[k] is what the label
 * function gets. An empty `bounded` means that no row is open, and the vectors of upper ends are
 * read only for rows it marks.
 */
#include "contribution_report.h"

#include <cmath>
#include <cstdio>

#include "name_text.h"
#include "report_file.h"

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, double v_set) {
  // An exact interval has equal ends, so this prints V(S) as one number and shares the writing of
  // rows with the other overload.
  return write_contribution_report(report, table, value_interval{v_set, v_set, true});
}

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, const value_interval& v_set) {
  report_file file;
  if (file.open(report.file_name) != 0) return 1;
  // Passed as an argument, not as the format, so that a percent sign in the header would be
  // printed as it stands.
  file.print("%s", report.header);
  if (v_set.exact) {
    file.print("%s\t%lf\n", report.set_label, v_set.low);
  } else {
    file.print("%s\t%lf..%lf\n", report.set_label, v_set.low, v_set.high);
  }
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    file.print("%s\t", report.label(table.index[k]).c_str());
    // The test for empty must come first, as a table without open rows may have no flags to index.
    // Each row is decided by itself: an open one may give 0.500000..2.000000 and the next a plain
    // 2.000000.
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

namespace {

// A figure of the report over the replicates: its number, or "low..high"
// where some replicate left it between two ends.
std::string summary_number(double lower, double upper, bool bounded) {
  if (!bounded) return tsv_number(lower);
  return tsv_number(lower) + ".." + tsv_number(upper);
}

// The mean, sd and points: four columns.
std::string summary_columns(const interval_summary& s, size_t replicates, bool with_sd) {
  // One replicate short of all opens the mean and both points. With 1 of 2 proven and means of 2
  // and 3, the mean is written 2.000000..3.000000.
  const bool bounded = s.proven < replicates;
  std::string text = summary_number(s.lower.mean, s.upper.mean, bounded);
  // The sd is the lower ends' alone and stays a single number even where the mean is an interval.
  if (with_sd) text += "\t" + tsv_number(s.lower.sd);
  return text + "\t" + summary_number(s.lower.low, s.upper.low, bounded) + "\t" +
         summary_number(s.lower.high, s.upper.high, bounded);
}

}  // namespace

int32_t write_contribution_replicates(const char* file_name, const char* first_column,
                                      const contribution_summary& summary,
                                      const contribution_table& table, double v_set,
                                      const std::function<std::string(int32_t index)>& label) {
  report_file file;
  if (file.open(file_name) != 0) return 1;
  // The column of the replicates that proved each row only where some did
  // not: a run that none stopped keeps its bytes.
  const bool partial = summary.partial();
  const size_t count = summary.replicates;
  // The field brings its own tab and is empty when nothing is partial, so the closing %s of each
  // line adds a column exactly when the header has one.
  const auto proven = [&](const interval_summary& s) {
    return partial ? "\t" + std::to_string(s.proven) : std::string();
  };
  file.print(
      "%s\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\tpercent_mean\tpercent_low\t"
      "percent_high\trank\trank_best\trank_worst%s\n",
      first_column, partial ? "\tproven" : "");
  // The six NA stand under the three percent and three rank columns; a column added to the header
  // needs a field here and in the rows below.
  file.print("V(S)\t%s\t%s\tNA\tNA\tNA\tNA\tNA\tNA%s\n", tsv_number(v_set).c_str(),
             summary_columns(summary.v_set, count, true).c_str(), proven(summary.v_set).c_str());
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    // The summary's vectors are indexed by the row k, not by table.index[k], so they must be in
    // the table's order and at least as long.
    const rank_summary& rank = summary.ranks[k];
    file.print("%s\t%s\t%s\t%s\t%d\t%d\t%d%s\n", tsv_name(label(table.index[k])).c_str(),
               tsv_number(table.dv[k]).c_str(),
               summary_columns(summary.loss[k], count, true).c_str(),
               summary_columns(summary.percent[k], count, false).c_str(), summary.rank[k],
               rank.best, rank.worst, proven(summary.loss[k]).c_str());
  }
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", file_name);
  return 0;
}

int32_t write_contribution_table(const contribution_table_file& table_file,
                                 const contribution_table& table, const value_interval& v_set) {
  const auto row_bounded = [&](size_t k) {
    return !table.bounded.empty() && table.bounded[k] != 0;
  };
  bool bounded = !v_set.exact;
  // One open row anywhere gives the whole file two columns per figure, so all rows are looked at
  // before the header is written.
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) bounded = bounded || row_bounded(k);
  // One figure: its column, or its two ends' columns.
  const auto figure = [&](double low, double high) {
    if (!bounded) return "\t" + tsv_exact_number(low);
    return "\t" + tsv_exact_number(low) + "\t" + tsv_exact_number(high);
  };
  // Three states: unset adds no column, and the optional is read only once it is known to hold yes
  // or no.
  const std::string estimated = !table_file.estimated   ? ""
                                : *table_file.estimated ? "\tyes"
                                                        : "\tno";
  report_file file;
  if (file.open(table_file.file_name) != 0) return 1;
  file.print("%s", table_file.first_column);
  for (const char* column : {"v_without", "loss", "loss_percent"}) {
    if (bounded) {
      file.print("\t%s_low\t%s_high", column, column);
    } else {
      file.print("\t%s", column);
    }
  }
  file.print("%s\n", table_file.estimated ? "\testimated" : "");
  // A NaN comes out as NA, and `figure` writes it twice where figures have two columns, which
  // keeps this row as wide as the others.
  const double na = std::nan("");
  file.print("V(S)%s%s%s%s\n", figure(v_set.low, v_set.high).c_str(), figure(na, na).c_str(),
             figure(na, na).c_str(), estimated.c_str());
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    const bool two_ends = row_bounded(k);
    const auto high = [&](const std::vector<double>& highs, const std::vector<double>& lows) {
      // An exact row repeats its lower value, so 3 fills both columns. The upper vectors may be
      // empty when only V(S) is open, hence they are indexed for open rows alone.
      return two_ends ? highs[k] : lows[k];
    };
    file.print("%s%s%s%s%s\n", tsv_name(table_file.label(table.index[k])).c_str(),
               figure(table.v_without[k], high(table.v_without_high, table.v_without)).c_str(),
               figure(table.dv[k], high(table.dv_high, table.dv)).c_str(),
               figure(table.dv_percent[k], high(table.dv_percent_high, table.dv_percent)).c_str(),
               estimated.c_str());
  }
  if (file.close() != 0) return 1;
  std::printf("The table was saved to the file %s\n", table_file.file_name.c_str());
  return 0;
}
