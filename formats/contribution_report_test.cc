/*
 * Checks the three writers of contribution results against the literal text of their files. Tables
 * come from `table_of`, which turns pairs of ends into the vectors the writers read, and summaries
 * over replicates are filled in by hand. Each test writes into a temporary directory with stdout
 * captured, then reads the file back. The main concern is where a figure becomes an interval: row
 * by row in the two reports, but throughout the file in the table with every digit.
 */
#include "contribution_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "e2e.h"
#include "result_tables.h"

namespace {

// A table of rows whose lower and upper ends are given; a row of equal
// ends is exact.
struct row {
  // Each pair is a lower and an upper end, in the order of the report's columns.
  double v_without, v_without_high;
  double dv, dv_high;
  double percent, percent_high;
};

// Row k gets index k, so a label made from the index, such as "e1", also tells the row's place.
// Whether a row is open is judged by `v_without` alone: a row that differs only in `dv` would be
// stored as exact and lose its upper ends.
contribution_table table_of(const std::vector<row>& rows) {
  contribution_table table;
  // Sizes the vectors first, since the loop assigns by index and does not append.
  size_contribution_table(table, static_cast<int32_t>(rows.size()));
  for (size_t k = 0; k < rows.size(); ++k) {
    const row& r = rows[k];
    table.index[k] = static_cast<int32_t>(k);
    table.v_without[k] = r.v_without;
    table.dv[k] = r.dv;
    table.dv_percent[k] = r.percent;
    const bool bounded = r.v_without != r.v_without_high;
    if (!bounded) continue;
    // The first open row makes these vectors; for later ones the resize changes nothing and keeps
    // what is set. Rows {exact, open} give flags {0, 1}. Exact rows keep 0 as their upper ends, so
    // a writer that read those by mistake would show it in the text. Without an open row the
    // vectors are not touched here.
    table.bounded.resize(rows.size(), 0);
    table.v_without_high.resize(rows.size(), 0.0);
    table.dv_high.resize(rows.size(), 0.0);
    table.dv_percent_high.resize(rows.size(), 0.0);
    table.bounded[k] = 1;
    table.v_without_high[k] = r.v_without_high;
    table.dv_high[k] = r.dv_high;
    table.dv_percent_high[k] = r.percent_high;
  }
  return table;
}

// Each figure is written as its value, or as "low..high" where it is known
// only between two ends: row by row, whatever the other rows are.
TEST(write_contribution_report, writes_an_interval_only_where_a_figure_is_one) {
  // V(S) and the rows are opened independently, with an exact row on either side of an open one.
  // In the second case the ends of e0 are crossed: 4 - 3.5 = 0.5 and 5 - 3 = 2 for the loss, 0.5 /
  // 5 = 10 % and 2 / 4 = 50 % for its share.
  const struct {
    const char* what;
    value_interval v_set;
    std::vector<row> rows;
    const char* text;
  } cases[] = {
      {"every figure exact",
       {4, 4, true},
       {{3, 3, 1, 1, 25, 25}, {2, 2, 2, 2, 50, 50}},
       "V(S)  \t4.000000\n"
       "e0\t3.000000\t1.000000\t25.00\n"
       "e1\t2.000000\t2.000000\t50.00\n"},
      {"an exact row after one between two ends",
       {4, 5, false},
       {{3, 3.5, 0.5, 2, 10, 50}, {2, 2, 2, 2, 50, 50}},
       "V(S)  \t4.000000..5.000000\n"
       "e0\t3.000000..3.500000\t0.500000..2.000000\t10.00..50.00\n"
       "e1\t2.000000\t2.000000\t50.00\n"},
      {"an exact row before one between two ends",
       {4, 4, true},
       {{2, 2, 2, 2, 50, 50}, {3, 3.5, 0.5, 1, 12.5, 25}},
       "V(S)  \t4.000000\n"
       "e0\t2.000000\t2.000000\t50.00\n"
       "e1\t3.000000..3.500000\t0.500000..1.000000\t12.50..25.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory per case, so that no case can read the file of the one before.
    temp_dir dir;
    const std::string name = dir.file("m_output.txt");
    // The report points into `name`, which therefore has to outlive the call.
    const contribution_report report{name.c_str(), "header\n", "V(S)  ",
                                     [](int32_t index) { return "e" + std::to_string(index); }};
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_contribution_report(report, table_of(c.rows), c.v_set), 0);
    // The message has to be the whole output: the figures go to the file alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The results were saved to the file " + name + "\n\n");
    EXPECT_EQ(dir.read("m_output.txt"), std::string("header\n") + c.text);
  }
}

// Over the replicates, the same row by row: a row every replicate proved
// keeps its numbers beside one that some left between two ends.
TEST(write_contribution_replicates, writes_an_interval_only_where_a_figure_is_one) {
  // Mean, sd, low point and high point, in that order, with the points one below and one above the
  // mean, so that swapped columns would show.
  const auto figures = [](double low, double high, size_t proven) {
    interval_summary s;
    s.lower = {low, 0.5, low - 1, low + 1};
    s.upper = {high, 0.5, high - 1, high + 1};
    s.proven = proven;
    return s;
  };
  contribution_summary summary;
  summary.replicates = 2;
  summary.v_set = figures(4, 4, 2);
  // Only the first row's loss is short of the 2 replicates, yet this alone gives every row, V(S)
  // included, a `proven` field.
  summary.loss = {figures(2, 3, 1), figures(1, 1, 2)};
  summary.percent = {figures(50, 75, 1), figures(25, 25, 2)};
  summary.rank = {1, 2};
  summary.ranks = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  // The table itself is exact: the `loss` column is taken from it and stays one number, while the
  // mean beside it comes from the summary and is an interval.
  const contribution_table table = table_of({{2, 2, 2, 2, 50, 50}, {3, 3, 1, 1, 25, 25}});
  temp_dir dir;
  const std::string name = dir.file("r.tsv");
  testing::internal::CaptureStdout();
  EXPECT_EQ(
      write_contribution_replicates(name.c_str(), "element", summary, table, 4,
                                    [](int32_t index) { return "e" + std::to_string(index); }),
      0);
  // Ends the capture and drops the message, which is not checked here.
  testing::internal::GetCapturedStdout();
  // For e0 the percent means 50 and 75 give the low points 49..74 and the high points 51..76: like
  // ends are paired, lower with upper, for each figure.
  EXPECT_EQ(dir.read("r.tsv"),
            "element\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\tpercent_mean\tpercent_low\t"
            "percent_high\trank\trank_best\trank_worst\tproven\n"
            "V(S)\t4.000000\t4.000000\t0.500000\t3.000000\t5.000000\tNA\tNA\tNA\tNA\tNA\tNA\t2\n"
            "e0\t2.000000\t2.000000..3.000000\t0.500000\t1.000000..2.000000\t3.000000..4.000000\t"
            "50.000000..75.000000\t49.000000..74.000000\t51.000000..76.000000\t1\t1\t1\t1\n"
            "e1\t1.000000\t1.000000\t0.500000\t0.000000\t2.000000\t25.000000\t24.000000\t"
            "26.000000\t2\t2\t2\t2\n");
}

// The table: every digit of each double, NA where a figure has no number,
// and two columns per figure throughout once V(S) or one row is known only
// between two ends.
TEST(write_contribution_table, writes_each_figure_whole_and_its_ends_where_one_is_open) {
  // A third has no exact double, so its 17 digits, and those of 0.1, show that nothing is rounded
  // away; whole numbers such as 4 still come out short.
  const double third = 1.0 / 3.0;
  const double nan = std::nan("");
  // The cases run through the three states of `estimated` (unset, yes, no) and the two ways to get
  // double columns: an open V(S) over exact rows, and one open row under an exact V(S). The NaN
  // percentage stands for a loss of 0 out of V(S) = 0 and has to become NA.
  const struct {
    const char* what;
    value_interval v_set;
    std::vector<row> rows;
    std::optional<bool> estimated;
    const char* text;
  } cases[] = {
      {"every figure exact",
       {4, 4, true},
       {{3, 3, 1, 1, 25, 25}, {4 - third, 4 - third, third, third, 0.1, 0.1}},
       std::nullopt,
       "element\tv_without\tloss\tloss_percent\n"
       "V(S)\t4\tNA\tNA\n"
       "e0\t3\t1\t25\n"
       "e1\t3.6666666666666665\t0.33333333333333331\t0.10000000000000001\n"},
      {"a percentage of V(S) = 0, estimated",
       {0, 0, true},
       {{0, 0, 0, 0, nan, nan}},
       true,
       "element\tv_without\tloss\tloss_percent\testimated\n"
       "V(S)\t0\tNA\tNA\tyes\n"
       "e0\t0\t0\tNA\tyes\n"},
      {"V(S) between two ends",
       {4, 5, false},
       {{3, 3, 1, 1, 25, 25}},
       false,
       "element\tv_without_low\tv_without_high\tloss_low\tloss_high\tloss_percent_low\t"
       "loss_percent_high\testimated\n"
       "V(S)\t4\t5\tNA\tNA\tNA\tNA\tno\n"
       "e0\t3\t3\t1\t1\t25\t25\tno\n"},
      {"an exact row beside one between two ends",
       {4, 4, true},
       {{2, 2, 2, 2, 50, 50}, {3, 3.5, 0.5, 1, 12.5, 25}},
       std::nullopt,
       "element\tv_without_low\tv_without_high\tloss_low\tloss_high\tloss_percent_low\t"
       "loss_percent_high\n"
       "V(S)\t4\t4\tNA\tNA\tNA\tNA\n"
       "e0\t2\t2\t2\t2\t50\t50\n"
       "e1\t3\t3.5\t0.5\t1\t12.5\t25\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir dir;
    const std::string name = dir.file("m_table.tsv");
    const contribution_table_file file{
        name, "element", [](int32_t index) { return "e" + std::to_string(index); }, c.estimated};
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_contribution_table(file, table_of(c.rows), c.v_set), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The table was saved to the file " + name + "\n");
    EXPECT_EQ(dir.read("m_table.tsv"), std::string(c.text));
  }
}

// A name that holds a blank or a quote stays one field.
TEST(write_contribution_table, quotes_a_name_that_would_not_stay_one_field) {
  temp_dir dir;
  const std::string name = dir.file("m_table.tsv");
  const std::vector<std::string> names = {"Red Poll", "it\"s", "Angus"};
  // The last member is left out, so `estimated` is unset and the file has no such column. The
  // label function refers to `names`, which must live until the table is written.
  const contribution_table_file file{
      name, "element", [&](int32_t index) { return names[static_cast<size_t>(index)]; }};
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_contribution_table(
                file, table_of({{3, 3, 1, 1, 25, 25}, {2, 2, 2, 2, 50, 50}, {1, 1, 3, 3, 75, 75}}),
                {4, 4, true}),
            0);
  testing::internal::GetCapturedStdout();
  // Quotes are put only where needed: "Angus" stays bare, a blank calls for quotes, and a quote
  // inside a name is doubled as well.
  EXPECT_EQ(dir.read("m_table.tsv"),
            "element\tv_without\tloss\tloss_percent\n"
            "V(S)\t4\tNA\tNA\n"
            "\"Red Poll\"\t3\t1\t25\n"
            "\"it\"\"s\"\t2\t2\t50\n"
            "Angus\t1\t3\t75\n");
}

// A name that holds a blank stands in quotes, as in the other files, which
// read.delim and pandas take back as the bare name.
TEST(write_contribution_replicates, quotes_a_name_that_holds_a_blank) {
  // All points equal the mean and the sd is 0, to keep the expected rows simple.
  const auto figures = [](double value) {
    interval_summary s;
    s.lower = s.upper = {value, 0.0, value, value};
    // Equal to summary.replicates below, so nothing is partial and the rows end with the ranks.
    s.proven = 2;
    return s;
  };
  contribution_summary summary;
  summary.replicates = 2;
  summary.v_set = figures(4);
  summary.loss = {figures(2), figures(1)};
  summary.percent = {figures(50), figures(25)};
  summary.rank = {1, 2};
  summary.ranks = {{1, 1, 1, 1}, {2, 2, 2, 2}};
  const contribution_table table = table_of({{2, 2, 2, 2, 50, 50}, {3, 3, 1, 1, 25, 25}});
  const std::vector<std::string> labels = {"Red Poll", "say \"hi\""};
  temp_dir dir;
  const std::string name = dir.file("r.tsv");
  testing::internal::CaptureStdout();
  EXPECT_EQ(write_contribution_replicates(name.c_str(), "element", summary, table, 4,
                                          [&](int32_t index) { return labels[index]; }),
            0);
  testing::internal::GetCapturedStdout();
  // A file that could not be read gives an empty text, and the comparison below then fails instead
  // of the test stopping on a missing value.
  const std::string text = dir.read("r.tsv").value_or("");
  // Skips the header and the row of V(S): from "V(S)" to the end of its line, then one character
  // on. The header holds no "V(S)", so the first hit is the row.
  const std::string rows = text.substr(text.find("\n", text.find("V(S)")) + 1);
  EXPECT_EQ(rows,
            "\"Red Poll\"\t2.000000\t2.000000\t0.000000\t2.000000\t2.000000\t50.000000\t"
            "50.000000\t50.000000\t1\t1\t1\n"
            "\"say \"\"hi\"\"\"\t1.000000\t1.000000\t0.000000\t1.000000\t1.000000\t25.000000\t"
            "25.000000\t25.000000\t2\t2\t2\n");
}

}  // namespace
