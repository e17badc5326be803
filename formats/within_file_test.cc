/*
 * Runs read_within on small texts for the elements A, B and C and compares its status, its printed
 * output and, on success, the values. read_text writes the text to a file in a temporary directory
 * and gathers the three results in a read_outcome, which the tests compare with their rows.
 */
#include "within_file.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "matrix_file.h"

namespace {

struct read_outcome {
  // Neither 0 nor 1, the two results of read_within, so a call that did not happen fails both
  // tests.
  int32_t status = -1;
  std::string out;
  std::vector<double> within;
};

read_outcome read_text(const element_names& names, const std::string& text) {
  temp_dir dir;
  dir.write("w.txt", text);
  read_outcome outcome;
  // The lambda fills status and within by reference while what it prints is returned as out.
  outcome.out = printed_in(
      dir, [&] { outcome.status = read_within(dir.file("w.txt"), names, outcome.within); });
  return outcome;
}

element_names names_of(std::vector<std::string> list) {
  element_names names;
  names.slots = std::move(list);
  return names;
}

TEST(read_within, reads_a_value_per_element) {
  const element_names abc = names_of({"A", "B", "C"});
  struct row {
    const char* name;
    std::string text;
    std::vector<double> within;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"heterozygosities", "A 0.61\nB 0.7\nC .55\n", {0.61, 0.7, 0.55}},
      {"any order, comments, a mark, CR LF", "\xEF\xBB\xBF# He\r\nC 0.5\r\n\nB 0\r\nA 1e-2\r\n",
       {0.01, 0, 0.5}},
      {"allelic richness: any scale", "A 7.25\nB 12\nC 3\n", {7.25, 12, 3}},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const read_outcome outcome = read_text(abc, r.text);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    // Values stand in the order of the names, not of the lines: C 0.5, B 0, A 1e-2 gives {0.01, 0,
    // 0.5}.
    EXPECT_EQ(outcome.within, r.within);
  }
}

TEST(read_within, names_the_line_and_the_defect) {
  const element_names abc = names_of({"A", "B", "C"});
  const std::string at = "Error in the within file w.txt, line ";
  const std::string not_written =
      " is not a number written as digits with an optional point and exponent!\n";
  struct row {
    std::string text;
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"A 0.5\nC 0.5\n", "Error in the within file w.txt: element B has no line!\n"},
      {"A 0.5\nD 0.5\n", at + "2: D is not an element of the matrix!\n"},
      {"A 0.5\nB 0.5\nA 0.6\n", at + "3: A is listed twice (first in line 1)!\n"},
      {"A 0.5\nB -0.1\nC 0.5\n", at + "2: the value -0.1 is below 0!\n"},
      {"A high\n", at + "1: the value high" + not_written},
      {"A 0,6\n", at + "1: the value 0,6" + not_written},
      {"A nan\n", at + "1: the value nan" + not_written},
      {"A inf\n", at + "1: the value inf" + not_written},
      {"A 1e999\n", at + "1: the value 1e999 is too large to be held as a number, beyond 1.7e308!\n"},
      {"A 1e308\nB 1e308\n",
       at + "2: the value 1e308 takes the sum of the values beyond the largest number (1.7e308)!\n"},
      {"A\n", at + "1: a name and a value were expected!\n"},
      {"A 0.5 0.6\n", at + "1: unexpected text after the value!\n"},
      {"A 0\nB 0\nC 0.0\n",
       "Error in the within file w.txt: every value is 0, so their mean is 0 and no element's "
       "share of it can be taken!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const read_outcome outcome = read_text(abc, r.text);
    EXPECT_EQ(outcome.status, 1);
    // The whole output is compared, so a second message after the first would fail too.
    EXPECT_EQ(outcome.out, r.out);
  }
}

}  // namespace
