#include "contribution_report.h"

#include <cstdio>

#include "report_file.h"

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, double v_set) {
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
