#include "contribution_report.h"

#include <cstdio>

#include "report_file.h"

int32_t write_contribution_report(const contribution_report& report,
                                  const contribution_table& table, double v_set) {
  report_file file;
  if (file.open(report.file_name) != 0) return 1;
  file.print("%s", report.header);
  file.print("%s\t%lf\n", report.set_label, v_set);
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    file.print("%s\t", report.label(table.index[k]).c_str());
    file.print("%lf\t", table.v_without[k]);
    file.print("%lf\t", table.dv[k]);
    file.print("%.2lf\n", table.dv_percent[k]);
  }
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n\n", report.file_name);
  return 0;
}
