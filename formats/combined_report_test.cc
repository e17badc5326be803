#include "combined_report.h"

#include <gtest/gtest.h>

#include <cmath>

#include "e2e.h"

namespace {

combined_report two_rows() {
  combined_report report;
  report.file_name = "c.txt";
  report.first_column = "element";
  report.labels = {"Red Poll", "a\"b"};
  report.columns = {{"between_percent", {12.5, -0.25}, false},
                    {"between_percent_q025", {NAN, 1.0 / 3}, false},
                    {"rank_between", {1, 2}, true}};
  return report;
}

TEST(combined_report, writes_six_decimals_and_names_as_one_field) {
  EXPECT_EQ(combined_tsv(two_rows()),
            "element\tbetween_percent\tbetween_percent_q025\trank_between\n"
            "\"Red Poll\"\t12.500000\tNA\t1\n"
            "\"a\"\"b\"\t-0.250000\t0.333333\t2\n");
}

TEST(combined_report, aligns_the_console_table) {
  EXPECT_EQ(combined_console_table(two_rows()),
            "Within and between, in percent:\n"
            "element   between  between_q025  rank_between\n"
            "Red Poll    12.50            NA             1\n"
            "a\"b         -0.25          0.33             2\n");
}

TEST(combined_report, is_written_whole_and_said_so) {
  temp_dir dir;
  combined_report report = two_rows();
  const std::string name = dir.file("c.txt");
  report.file_name = name.c_str();
  std::string out = printed_in(dir, [&] { EXPECT_EQ(print_and_write_combined(report), 0); });
  EXPECT_EQ(out, combined_console_table(report) + "The results were saved to the file c.txt\n\n");
  EXPECT_EQ(dir.read("c.txt"), combined_tsv(report));
}

}  // namespace
