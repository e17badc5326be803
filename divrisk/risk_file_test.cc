/*
 * Feeds small risk texts to read_risks and checks the status, the printed message, the losses and
 * the ranges. Most tests go through read_text, which writes the text as risks.txt in a temporary
 * directory and gathers the results in a read_outcome. Losses are expected in the order of the
 * matrix's names, whatever the order of the file's lines. Messages are compared whole, so a change
 * of wording or of line counting in the reader shows up here.
 */
#include "risk_file.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "matrix_file.h"

namespace {

// A name's position in the list is its element index, and so its index in `loss`. Repeated names
// are kept as separate slots.
element_names names_of(std::initializer_list<const char*> list) {
  element_names names;
  for (const char* name : list) names.slots.push_back(name);
  return names;
}

// The status starts at -1, which is neither the 0 of a file that was read nor the 1 of an error,
// so a status left unset matches no expectation.
struct read_outcome {
  int32_t status = -1;
  std::string out;
  std::vector<double> loss;
  std::vector<risk_range> ranges;
};

// With `ranged`, a line may give a range.
read_outcome read_text(const element_names& names, const std::string& text, bool ranged = false) {
  temp_dir dir;
  dir.write("risks.txt", text);
  read_outcome outcome;
  outcome.out = printed_in(dir, [&] {
    // The null pointer selects the plain form, in which a second number on a line is an error.
    // With a vector, the same line gives the ends of a range.
    outcome.status =
        read_risks(dir.file("risks.txt"), names, outcome.loss, ranged ? &outcome.ranges : nullptr);
  });
  return outcome;
}

TEST(read_risks, accepts_comments_blank_lines_and_any_separator) {
  const element_names abc = names_of({"A", "B", "C"});
  // In the rows with a byte-order mark the literal is split after \xBF, because the A that follows
  // is itself a hexadecimal digit and would be taken into the escape.
  struct row {
    const char* name;
    std::string text;
    std::vector<double> loss;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"plain", "A 0.5\nB 0\nC 1\n", {0.5, 0.0, 1.0}},
      {"any order, tabs, no final line feed", "C\t0.25\nA  \t 1e-3\nB 0.75", {1e-3, 0.75, 0.25}},
      {"comments and blank lines", "# risks\n\n   \nA .5\n  # B 0.9\nB 0.1\n\t\nC 0\n",
       {0.5, 0.1, 0.0}},
      {"Windows line ends", "A 0.5\r\nB 0.25\r\nC 0\r\n", {0.5, 0.25, 0.0}},
      {"a byte-order mark", "\xEF\xBB\xBF" "A 0.5\nB 0.25\nC 0\n", {0.5, 0.25, 0.0}},
      {"a byte-order mark before a comment", "\xEF\xBB\xBF" "# z\r\nA 0.5\r\nB 0.25\r\nC 0\r\n",
       {0.5, 0.25, 0.0}},
      {"form feeds and vertical tabs separate", "A\f0.5\nB\v0.25\n\fC 0\n", {0.5, 0.25, 0.0}},
      {"comments without a blank after the hash", "#risks\nA 0.5\n#B 0.9\nB 0.1\nC 0\n",
       {0.5, 0.1, 0.0}},
  };
  // clang-format on
  for (const row& r : rows) {
    // The losses are compared exactly, without a tolerance, so each number must be read as the
    // same double the compiler makes of the literal. An accepted file must also print nothing.
    const read_outcome outcome = read_text(abc, r.text);
    EXPECT_EQ(outcome.status, 0) << r.name << ": " << outcome.out;
    EXPECT_EQ(outcome.out, "") << r.name;
    EXPECT_EQ(outcome.loss, r.loss) << r.name;
  }
}

// A first word that names an element is its line, whatever it begins with;
// one that begins with '#' and names none is a comment.
TEST(read_risks, a_name_that_begins_with_a_hash_is_a_name) {
  // Besides a name with a hash, the matrix holds one that begins with EF, the first byte of the
  // UTF-8 byte-order mark, and one that ends in FF, a byte that never occurs in UTF-8. The reader
  // has to take names as plain bytes.
  const element_names names = names_of({"#1", "A",
                                        "\xEF"
                                        "le",
                                        "x\xff"});
  // In the second row `#2 0.9` and the lone `#` are skipped, since no element has those names,
  // while `#1 0.5` counts. In the third the EF name comes first in the file, yet its 0.25 lands in
  // slot 2.
  struct row {
    const char* name;
    std::string text;
    std::vector<double> loss;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"its own line", "#1 0.5\nA 0.2\n\xEF" "le 0\nx\xff 1\n", {0.5, 0.2, 0.0, 1.0}},
      {"among comments", "# risks\n#1 0.5\n#2 0.9\nA 0.2\n#\n\xEF" "le 0\nx\xff 1\n",
       {0.5, 0.2, 0.0, 1.0}},
      {"a name beginning with byte EF first is no mark", "\xEF" "le 0.25\n#1 0\nA 0\nx\xff 0\n",
       {0.0, 0.0, 0.25, 0.0}},
  };
  // clang-format on
  for (const row& r : rows) {
    const read_outcome outcome = read_text(names, r.text);
    EXPECT_EQ(outcome.status, 0) << r.name << ": " << outcome.out;
    EXPECT_EQ(outcome.loss, r.loss) << r.name;
  }
  // Since #1 names an element, its line without a number is an error and not a comment to skip.
  EXPECT_EQ(read_text(names, "#1\n").out,
            "Error in the risk file risks.txt, line 1: a name and a probability of loss were "
            "expected!\n");
}

TEST(read_risks, a_name_the_matrix_holds_twice_takes_two_lines) {
  const element_names names = names_of({"A", "B", "A"});
  const read_outcome two = read_text(names, "A 0.1\nB 0.2\nA 0.3\n");
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.loss, (std::vector<double>{0.1, 0.2, 0.3}));
  const read_outcome three = read_text(names, "A 0.1\nB 0.2\nA 0.3\nA 0.4\n");
  EXPECT_EQ(three.out,
            "Error in the risk file risks.txt, line 4: A is listed twice (first in line 1)!\n");
}

TEST(read_risks, names_the_line_and_the_defect) {
  const element_names abc = names_of({"A", "B", "C"});
  const std::string at = "Error in the risk file risks.txt, line ";
  // Where a line has two defects, the rows fix which one is told: an unknown name before trailing
  // text, and a bad number before the text after it. The row with a zero byte gives its length, 8,
  // because a string made from a bare literal would end at that byte.
  struct row {
    std::string text;
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"A 0.5\nD 0.5\n", at + "2: D is not an element of the matrix!\n"},
      {"A 0.5\na 0.5\n", at + "2: a is not an element of the matrix!\n"},
      {"A 0.5\nB 0.5\n", "Error in the risk file risks.txt: element C has no line!\n"},
      {"", "Error in the risk file risks.txt: element A has no line!\n"},
      {"A 0.5\n\nB 0.1\nA 0.5\nC 0\n", at + "4: A is listed twice (first in line 1)!\n"},
      {"A 0.5\nB x\nC 0\n", at + "2: the probability x is not a number!\n"},
      {"A 0.5x\n", at + "1: the probability 0.5x is not a number!\n"},
      {"A 0,5\n", at + "1: the probability 0,5 is not a number!\n"},
      // A zero byte inside the word: shown as \0.
      {std::string("A 0.5\0x\n", 8), at + "1: the probability 0.5\\0x is not a number!\n"},
      {"A -0.1\n", at + "1: the probability -0.1 lies outside [0, 1]!\n"},
      {"A 1.0000001\n", at + "1: the probability 1.0000001 lies outside [0, 1]!\n"},
      {"A nan\n", at + "1: the probability nan lies outside [0, 1]!\n"},
      {"A inf\n", at + "1: the probability inf lies outside [0, 1]!\n"},
      {"A\n", at + "1: a name and a probability of loss were expected!\n"},
      {"A 0.5 0.5\n", at + "1: unexpected text after the probability!\n"},
      {"A 0.5\nB 0.5 # likely\n", at + "2: unexpected text after the probability!\n"},
      {"A 0.5\nD 0.5 x\n", at + "2: D is not an element of the matrix!\n"},
      {"A x 0.5\n", at + "1: the probability x is not a number!\n"},
      {"#1 0.5\nA 0.5\n", "Error in the risk file risks.txt: element B has no line!\n"},
      {"\xEF\xBB\xBF" "D 0.5\n", at + "1: D is not an element of the matrix!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    const read_outcome outcome = read_text(abc, r.text);
    EXPECT_EQ(outcome.status, 1) << r.text;
    EXPECT_EQ(outcome.out, r.out) << r.text;
  }
}

// Two numbers on a line: the ends of a range, whose middle is the
// probability of the run.
TEST(read_risks, ranges) {
  const element_names abc = names_of({"A", "B", "C"});
  // The expected middle is written as low + (high - low) / 2 instead of 0.3 because the comparison
  // is exact and rounding could differ in the last bit. Equal ends are a valid range, and 0 to 1
  // gives 0.5.
  const read_outcome read = read_text(abc, "A 0.2 0.4\nB 0.5\t0.5\nC 0 1\n", true);
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.loss, (std::vector<double>{0.2 + (0.4 - 0.2) / 2, 0.5, 0.5}));
  // Stops the test on a wrong size, since the lines below index the vector.
  ASSERT_EQ(read.ranges.size(), 3u);
  EXPECT_TRUE(read.ranges[0].given);
  EXPECT_EQ(read.ranges[0].low, 0.2);
  EXPECT_EQ(read.ranges[0].high, 0.4);
  EXPECT_EQ(read.ranges[1].low, read.ranges[1].high);
  // A line with one number still has its entry in `ranges`, with `given` false, so the vector
  // stays indexed by element.
  const read_outcome plain = read_text(abc, "A 0.2\nB 0.5 0.6\nC 1\n", true);
  EXPECT_FALSE(plain.ranges[0].given);
  EXPECT_TRUE(plain.ranges[1].given);

  const std::string at = "Error in the risk file risks.txt, line ";
  // The ends of a range follow a stricter form than a single probability: a plain `nan` is read as
  // a number and found outside [0, 1], while here it is refused as text.
  const std::string not_written =
      " is not a number written as digits with an optional point and exponent!\n";
  // 1e-999 lies below the smallest positive double, about 4.9e-324, and is refused instead of
  // silently becoming 0.
  struct row {
    std::string text;
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"A 0.4 0.2\n", at + "1: the range 0.4 0.2 is reversed!\n"},
      {"A 0.2 1.5\n", at + "1: the probability 1.5 lies outside [0, 1]!\n"},
      {"A -0.2 0.5\n", at + "1: the probability -0.2 lies outside [0, 1]!\n"},
      // The ends of a range are numbers of the suite's own form.
      {"A 0.2 x\n", at + "1: the probability x" + not_written},
      {"A 0.2 nan\n", at + "1: the probability nan" + not_written},
      {"A 0x0.1 0.5\n", at + "1: the probability 0x0.1" + not_written},
      {"A 0.1 0.5e\n", at + "1: the probability 0.5e" + not_written},
      {"A 1e-999 0.5\n", at + "1: the probability 1e-999 is too close to 0 to be held as a number!\n"},
      {"A 0.5\nB 0.1 0.2 0.3\n", at + "2: unexpected text after the probability!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    const read_outcome outcome = read_text(abc, r.text, true);
    EXPECT_EQ(outcome.status, 1) << r.text;
    EXPECT_EQ(outcome.out, r.out) << r.text;
  }
}

// Calls read_risks directly, since read_text always creates its file first. The end of the message
// is the system's own text for a missing file.
TEST(read_risks, a_file_that_cannot_be_opened) {
  std::vector<double> loss;
  testing::internal::CaptureStdout();
  const int32_t status = read_risks("no-such-risks.txt", names_of({"A", "B"}), loss);
  std::fflush(stdout);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "Error: the risk file no-such-risks.txt cannot be opened: No such file or directory!\n");
}

}  // namespace
