/*
 * Prints the best path on the console by element number and writes it to the report by name. The
 * functions keep no state of their own: the caller's report_file carries the text from
 * open_tree_report through write_distance_table and write_path_report to save_tree_report, in that
 * order.
 */
#include "tree_reports.h"

#include "console_frame.h"
#include "matrix_file.h"
#include "name_text.h"
#include "pair_list.h"
#include "report_file.h"
#include "result_tables.h"

namespace {

// Names of the leaf order go seven to a line.
constexpr size_t leaves_per_line = 7;

}  // namespace

void print_path_table(const path_table& best) {
  for (size_t k = 0; k < static_cast<size_t>(best.count); ++k) {
    std::printf("%d\t", best.representative[k] + 1);
    std::printf("(%d)\t", best.link[k] + 1);
    std::printf("%lf\t", best.distance[k]);
    std::printf("%lf\t", best.cumulated[k]);
    std::printf("\n");
    flush_console();
  }
  std::printf("\n");
  flush_console();
}

int32_t probe_tree_report() { return report_file().probe(tree_report_name); }

int32_t open_tree_report(report_file& report) { return report.open(tree_report_name); }

void write_distance_table(report_file& report, const pair_list& list, const element_names& names) {
  report.print("Table of distances, increasing order:\n\n");
  for (size_t k = 0; k < static_cast<size_t>(list.count); ++k) {
    report.print("%s\t", written_name(names.name(list.first[k])).c_str());
    report.print("%s\t", written_name(names.name(list.second[k])).c_str());
    report.print("%lf\t", list.distance[k]);
    report.print("\n");
  }
  report.print("\n");
}

void write_path_report(report_file& report, const path_table& best, double total,
                       const std::vector<int32_t>& leaves, const element_names& names,
                       std::optional<double> bound) {
  report.print("Table of representatives and links:\n\n");
  report.print("Repr.\tLink    \tDistance\tCumulated\n\n");
  for (size_t k = 0; k < static_cast<size_t>(best.count); ++k) {
    report.print("%s\t", written_name(names.name(best.representative[k])).c_str());
    report.print("[%s]\t", written_name(names.name(best.link[k])).c_str());
    report.print("%lf\t", best.distance[k]);
    report.print("%lf\t", best.cumulated[k]);
    report.print("\n");
  }
  report.print("\n");
  report.print("Total diversity: %lf\n", total);
  report.print("Location of the leaves in the tree:\n");
  // A path of `count` steps has one leaf more than it has steps. The loop also stops at the end of
  // `leaves`, so a shorter vector is never read past its end.
  const size_t n = static_cast<size_t>(best.count) + 1;
  for (size_t p = 0; p < n && p < leaves.size(); ++p) {
    report.print("%s ", written_name(names.name(leaves[p])).c_str());
    if ((p + 1) % leaves_per_line == 0) report.print("\n");
  }
  if (!bound) return;
  // Without a bound the report ends right after the last name's blank, with no line feed. With
  // one, the leaf line must be ended first: 2 leaves leave it open, while after 7 the loop has
  // already broken it, and a second break would give an empty line.
  if (n % leaves_per_line != 0) report.print("\n");
  report.print("no elimination path exceeds %f\n", *bound);
}

int32_t save_tree_report(report_file& report) {
  // Closing comes first, because a write error may only show there and the message below must not
  // follow one.
  if (report.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n", tree_report_name);
  flush_console();
  return 0;
}
