/*
 * Runs read_costs on small files and pins down both of its outcomes: the costs it fills with
 * status 0 and nothing printed, and the exact message it prints with status 1. Each row of a table
 * goes through read_text, which writes the row's text into a directory of its own, calls
 * read_costs and hands back status, printed text and costs together. An element's place in the
 * list given to names_of is its index in the loss and cost vectors too. The rows with bad input
 * compare status and message alone, so what the costs hold after a failure is not fixed here.
 */
#include "costs_file.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "matrix_file.h"

namespace {

using namespace std::string_literals;

// What one call left behind. The status starts at -1, a value read_costs does not return, so a
// call that did not happen cannot pass for a success (0) or a refusal (1).
struct read_outcome {
  int32_t status = -1;
  std::string out;
  std::vector<double> cost;
};

read_outcome read_text(const element_names& names, const std::vector<double>& loss,
                       const std::string& text) {
  temp_dir dir;
  dir.write("costs.txt", text);
  read_outcome outcome;
  outcome.out = printed_in(
      dir, [&] { outcome.status = read_costs(dir.file("costs.txt"), names, loss, outcome.cost); });
  return outcome;
}

// Fills the slots directly, without reading a matrix; the order of the list becomes the order of
// the indices.
element_names names_of(std::vector<std::string> list) {
  element_names names;
  names.slots = std::move(list);
  return names;
}

// Rows whose file is accepted. With losses 0.5, 0 and 1 and lines for A and C alone, B keeps the 0
// that read_costs assigns before it reads, so the costs are 1, 0 and 3.
TEST(read_costs, reads_a_cost_per_element_at_risk) {
  const element_names abc = names_of({"A", "B", "C"});
  const element_names hashes = names_of({"#1", "A", "#"});
  const std::vector<double> at_risk = {0.5, 0.5, 0.5};
  struct row {
    const char* name;
    // A reference: the element_names above must outlive the rows.
    const element_names& names;
    std::vector<double> loss;
    std::string text;
    std::vector<double> cost;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"plain", abc, at_risk, "A 1\nB 2.5\nC 1e-3\n", {1, 2.5, 1e-3}},
      {"comments, blank lines, a mark", abc, at_risk,
       "\xEF\xBB\xBF" "# costs\n\nC 3\r\n  # B 9\nB 2\nA 1\n", {1, 2, 3}},
      {"an element safe for sure needs no line", abc, {0.5, 0.0, 1.0}, "A 1\nC 3\n", {1, 0, 3}},
      {"and may have one", abc, {0.5, 0.0, 1.0}, "A 1\nB 2\nC 3\n", {1, 2, 3}},
      // A first word that names an element is its line, whatever it begins
      // with; one that begins with '#' and names none is a comment.
      {"names that begin with a hash", hashes, at_risk, "#2 9\n#1 1\n  # 3\nA 2\n", {1, 2, 3}},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const read_outcome outcome = read_text(r.names, r.loss, r.text);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    // Compared with ==, without a tolerance: the text 1e-3 must give the same double as the
    // literal 1e-3.
    EXPECT_EQ(outcome.cost, r.cost);
  }
}

TEST(read_costs, names_the_line_and_the_defect) {
  const element_names abc = names_of({"A", "B", "C"});
  const std::vector<double> at_risk = {0.5, 0.5, 0.5};
  const std::string at = "Error in the costs file costs.txt, line ";
  const std::string not_written =
      " is not a number written as digits with an optional point and exponent!\n";
  struct row {
    std::vector<double> loss;
    // A std::string, since some rows hold a zero byte: they are built with a length or the s
    // suffix, where a plain literal would end at the zero.
    std::string text;
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {at_risk, "A\n", at + "1: a name and a cost were expected!\n"},
      {at_risk, "A 1\nD 1\n", at + "2: D is not an element of the matrix!\n"},
      {at_risk, "A 1\nB 1\nA 2\n", at + "3: A is listed twice (first in line 1)!\n"},
      {at_risk, "A x\n", at + "1: the cost x" + not_written},
      {at_risk, "A 1,5\n", at + "1: the cost 1,5" + not_written},
      {at_risk, "A 0x10\n", at + "1: the cost 0x10" + not_written},
      {at_risk, std::string("A 1\0x\n", 6), at + "1: the cost 1\\0x holds a zero byte!\n"},
      {at_risk, std::string("A 3\0\n", 5), at + "1: the cost 3\\0 holds a zero byte!\n"},
      {at_risk, "A inf\n", at + "1: the cost inf" + not_written},
      {at_risk, "A nan\n", at + "1: the cost nan" + not_written},
      {at_risk, "A 1e999\n",
       at + "1: the cost 1e999 is too large to be held as a number, beyond 1.7e308!\n"},
      {at_risk, "A 1e-999\n", at + "1: the cost 1e-999 is too close to 0 to be held as a number!\n"},
      // Every cumulated cost is a sum of costs: the line whose cost takes
      // their sum past the largest number is named.
      {at_risk, "A 1e308\nB 1e308\nC 1\n",
       at + "2: the cost 1e308 takes the sum of the costs beyond the largest number (1.7e308)!\n"},
      {at_risk, "A 1e308\nB 7e307\nC 1e308\n",
       at + "3: the cost 1e308 takes the sum of the costs beyond the largest number (1.7e308)!\n"},
      {at_risk, "A 0\n", at + "1: the cost 0 is not above 0!\n"},
      {at_risk, "A -1\n", at + "1: the cost -1 is not above 0!\n"},
      {at_risk, "A 1 2\n", at + "1: unexpected text after the cost!\n"},
      {at_risk, "A 1\nC 1\n", "Error in the costs file costs.txt: element B has no line!\n"},
      {{0.0, 0.5, 1.0}, "B 1\n", "Error in the costs file costs.txt: element C has no line!\n"},
      // The whole name, its zero byte shown, and the rest of the message.
      {at_risk, "A\0x 1\n"s, at + "1: A\\0x is not an element of the matrix!\n"},
      {at_risk, "#A 1\nB 1\nC 1\n",
       "Error in the costs file costs.txt: element A has no line!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const read_outcome outcome = read_text(abc, r.loss, r.text);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, r.out);
  }
  std::vector<double> cost;
  // No directory is needed for a file that does not exist, so this call is captured without
  // read_text.
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_costs("no-such-costs.txt", abc, at_risk, cost), 1);
  // Brings what is still in stdout's buffer into the captured text before it is read.
  std::fflush(stdout);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "Error: the costs file no-such-costs.txt cannot be opened: No such file or directory!\n");
}

}  // namespace
