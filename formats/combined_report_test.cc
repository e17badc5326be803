/*
 * Checks the combined report's file text, console table and chart on small reports built in place.
 * The three report tests share one fixture, and the test of the written file compares with what
 * combined_tsv and combined_console_table return, whose exact text the two tests before it pin
 * down. The chart is tested by counting and ordering pieces of the SVG text, so its layout may
 * change as long as colours, labels and their order stay.
 */
#include "combined_report.h"

#include <gtest/gtest.h>

#include <cmath>

#include "e2e.h"

namespace {

combined_report two_rows() {
  combined_report report;
  report.file_name = "c.txt";
  report.first_column = "element";
  // A blank and a quote both force quoting in the file, while the console shows the bare names.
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
  // The headings lose `_percent` here, and 1/3 is rounded to 0.33, while ranks stay whole numbers.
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
  // The report keeps only a pointer, so `name` has to live until the file is written.
  report.file_name = name.c_str();
  std::string out = printed_in(dir, [&] { EXPECT_EQ(print_and_write_combined(report), 0); });
  EXPECT_EQ(out, combined_console_table(report) + "The results were saved to the file c.txt\n\n");
  EXPECT_EQ(dir.read("c.txt"), combined_tsv(report));
}

size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  // The search goes on one character after each hit, so overlapping pieces count too.
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A bar per score and row, in the legend's colours, the rows by between
// loss; whiskers only for the scores that have points.
TEST(combined_chart_svg, draws_each_score_beside_the_others) {
  combined_report report;
  report.first_column = "element";
  report.labels = {"small", "large"};
  // The 5:1 figures follow from the others: (5 * 10 - 5) / 6 = 7.5 and (5 * 30 + 5) / 6 = 25.8333.
  report.columns = {{"between_percent", {10, 30}, false},
                    {"between_percent_q025", {8, 25}, false},
                    {"between_percent_q975", {12, 35}, false},
                    {"within_percent", {-5, 5}, false},
                    {"five_to_one_percent", {7.5, 25.8333}, false},
                    {"five_to_one_percent_q025", {5.8333, 21.6667}, false},
                    {"five_to_one_percent_q975", {9.1667, 30}, false},
                    {"rank_between", {2, 1}, true}};
  report.replicates = 10;
  const std::string svg = combined_chart_svg(report, "Scores");
  EXPECT_EQ(count(svg, "fill=\"#4f81bd\""), 2u + 1);  // two bars and the legend's square
  EXPECT_EQ(count(svg, "fill=\"#9bbb59\""), 2u + 1);
  EXPECT_EQ(count(svg, "fill=\"#f79646\""), 2u + 1);
  EXPECT_EQ(count(svg, "#8064a2"), 0u);  // no aggregate without F_ST
  // Two scores have q025 and q975 columns, over two rows: four whiskers, none for `within`.
  EXPECT_EQ(count(svg, "stroke=\"#333333\""), 4u);
  // "large" is read second but loses 30 against 10, so its group comes first.
  EXPECT_LT(svg.find(">large</text>"), svg.find(">small</text>"));
  EXPECT_LT(svg.find(">30.00%</text>"), svg.find(">-5.00%</text>"));
  EXPECT_NE(svg.find(">whiskers: 2.5-97.5 % of 10 replicates</text>"), std::string::npos);
}

}  // namespace
