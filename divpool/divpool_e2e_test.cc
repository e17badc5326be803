// divpool run as a user runs it: console, error stream, exit status and
// "g_output.txt".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "console_frame.h"
#include "e2e.h"
#include "group_losses.h"
#include "groups.h"
#include "matrix_file.h"
#include "reference.h"

namespace {

// Starts the divpool binary on small matrices and groups files and compares its console, error
// stream, status and files with texts worked out beforehand. Rows built by row or groups_failure
// go one by one to check_case; where a time limit, a signal or random paths leave the figures
// open, a test calls run_program or run_held in a temp_dir and checks the shape instead. The
// shared texts are joined in the order the program prints: prompts, results, the line about the
// saved report, then the line about a table or chart. A change to a printed text therefore has to
// be made in the constants here.
const std::string binary = program_binary("DIVPOOL_BINARY", DIVPOOL_BINARY);

// V = 1 + max(V(BCD) = 2 + 5, V(ACD) = 3 + 6) = 10.
const std::string m4 =
    "4\n"
    "A\t0\t1\t4\t6\n"
    "B\t1\t0\t2\t5\n"
    "C\t4\t2\t0\t3\n"
    "D\t6\t5\t3\t0\n";

// V = 1 + max(V(BC) = 3, V(AC) = 5) = 6.
const std::string m3 =
    "3\n"
    "A\t0\t1\t5\n"
    "B\t1\t0\t3\n"
    "C\t5\t3\t0\n";

// V = -1 exactly.
const std::string m2_negative = "2\nA 0 -1\nB -1 0\n";

// n elements e1..en at one distance 1: every elimination path totals
// n - 1, so even estimates are exact.
std::string equal_matrix(int n) {
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    // Names count from 1 and the diagonal is 0, so row 2 of a matrix of 3 reads e2, 1, 0, 1.
    text += "e" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j) text += i == j ? "\t0" : "\t1";
    text += "\n";
  }
  return text;
}

// Gives the first `count` names of an equal_matrix as one line of a groups file, each name
// followed by a blank. With the matrix's own dimension it makes a group of every element, which
// leaves nothing to compute a diversity from.
std::string first_names(int count) {
  std::string names;
  for (int i = 0; i < count; ++i) names += "e" + std::to_string(i + 1) + " ";
  return names + "\n";
}

// 30 and 31 elements lie on the two sides of a limit: without --exact the program computes up to
// 30 exactly and estimates from 31 on, asking for a number of paths if none was given.
const std::string m30 = equal_matrix(30);
const std::string m31 = equal_matrix(31);

// Groups of m4: overlapping (2 and 4 share C), one of size 0.
const std::string g4 = "4\n1\t2\t0\t2\nA\nB\tC\n\nC D\n";
// Each loss is V(S) = 10 less the diversity of what is left. Without A, B C D keep 7, a loss of 3;
// without B and C, the pair A D keeps its distance 6, a loss of 4; without C and D, the pair A B
// keeps 1, a loss of 9. The group of size 0 removes nothing.
const std::string g4_out =
    "Diversity of ensemble: 10.000000\n"
    "Marginal diversity of group 1: 3.000000 or 30.00 p.c.\n"
    "Marginal diversity of group 2: 4.000000 or 40.00 p.c.\n"
    "Marginal diversity of group 3: 0.000000 or 0.00 p.c.\n"
    "Marginal diversity of group 4: 9.000000 or 90.00 p.c.\n";
// Follows the last group's line once the report is written. It is missing from the expected
// console of a run whose report could not be opened or written.
const std::string saved = "The results were saved to the file g_output.txt\n\n";
// The blanks before the tabs are part of the report's bytes. Rows pad a one-digit group number
// with seven blanks in the same way, so padding changed in one place must be changed in the
// expected rows too.
const std::string header = "Group i  \tV(S-i)    \tdV(i)     \tdV(i) percent\n";
// The same figures as g4_out with V(S-i) added: 7 = 10 - 3 for group 1, 1 = 10 - 9 for group 4.
const std::string g4_report = header +
                              "Set V(S)\t10.000000\n"
                              "1       \t7.000000\t3.000000\t30.00\n"
                              "2       \t6.000000\t4.000000\t40.00\n"
                              "3       \t10.000000\t0.000000\t0.00\n"
                              "4       \t1.000000\t9.000000\t90.00\n";

// Groups of the equal matrices: V(S-g) = n - 1 - size.
const std::string g_equal = "3\n1\t2\t0\ne1\ne2 e3\n";
// Estimated results say "ou" where exact ones say "or", and tests rely on the word to tell the two
// apart. With V(S) = 30, losing 1 is 3.33 percent and losing 2 is 6.67.
const std::string g31_out =
    "Diversity of ensemble: 30.000000\n"
    "Marginal diversity of group 1: 1.000000 ou 3.33 p.c.\n"
    "Marginal diversity of group 2: 2.000000 ou 6.67 p.c.\n"
    "Marginal diversity of group 3: 0.000000 ou 0.00 p.c.\n";
// The report has no "or" or "ou", so for these matrices an estimated and an exact run give it the
// same bytes.
const std::string g31_report = header +
                               "Set V(S)\t30.000000\n"
                               "1       \t29.000000\t1.000000\t3.33\n"
                               "2       \t28.000000\t2.000000\t6.67\n"
                               "3       \t30.000000\t0.000000\t0.00\n";

// Without a single path V(S) and each loss are 0, and the percentage is 0 divided by 0. C
// libraries differ in how they print a value that is not a number, so its text comes from nan_text
// and is not written out here. The losses still print as 0.000000.
std::string no_paths_out() {
  const std::string nan = nan_text();
  return "Diversity of ensemble: 0.000000\n"
         "Marginal diversity of group 1: 0.000000 ou " +
         nan +
         " p.c.\n"
         "Marginal diversity of group 2: 0.000000 ou " +
         nan +
         " p.c.\n"
         "Marginal diversity of group 3: 0.000000 ou " +
         nan + " p.c.\n";
}

// The report of the same run: V(S), V(S-i) and the loss are 0, and only the percent column is not
// a number.
std::string no_paths_report() {
  const std::string nan = nan_text();
  return header + "Set V(S)\t0.000000\n" + "1       \t0.000000\t0.000000\t" + nan + "\n" +
         "2       \t0.000000\t0.000000\t" + nan + "\n" + "3       \t0.000000\t0.000000\t" + nan +
         "\n";
}

// What is typed reaches the program through standard input and is not echoed, so expected consoles
// hold the prompts alone, one directly after the other.
const std::string enter_name = "Enter the name of inputfile:\n";
const std::string enter_count = "Enter the number of simulations:\n";
// Ends a run that had to ask for the file's name, after a failure as well as after a result. It
// has no line break, so nothing can follow it on a line of its own.
const std::string press_enter = "Press enter to quit...";
// Placed in g_output.txt before a run. A failed case that expects it afterwards shows that the old
// report was left as it was.
const std::string earlier = "an earlier report\n";

using file_list = std::vector<std::pair<std::string, std::string>>;
using after_list = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Builds a case from its parts so that a table row can leave out the last two. In `after`, a text
// is what the file must hold once the program has ended, and nullopt means that it must not exist.
// A name in `directories` is made a directory, which is how a report that cannot be opened is
// produced.
e2e_case row(std::string name, std::vector<std::string> args, std::string input, file_list files,
             std::string out, std::string err, int status, after_list after = {},
             std::vector<std::string> directories = {}) {
  e2e_case c;
  c.name = std::move(name);
  c.args = std::move(args);
  c.input = std::move(input);
  c.files = std::move(files);
  c.out = std::move(out);
  c.err = std::move(err);
  c.status = status;
  c.after = std::move(after);
  c.directories = std::move(directories);
  return c;
}

// A failure of the groups file: m4, its message, status 1, no report.
e2e_case groups_failure(const std::string& name, const std::string& groups,
                        const std::string& out) {
  // m4 is small enough to be exact, so no number of paths is asked and `out` is the whole console.
  // These messages belong to the console, hence the empty error stream; the error stream is used
  // when the file itself cannot be opened.
  return row(name, {"m.txt"}, "", {{"m.txt", m4}, {"groups.txt", groups}}, out, "", 1,
             {{"g_output.txt", std::nullopt}});
}

// Covers results first, then faults of the matrix, the number of paths and the groups file, in the
// order the program meets them. Two rows need working out. In m3 without C, A and B keep the
// distance 1, so the loss is 5 of 6, or 83.33 percent. With V(S) = -1, a loss of 0 divided by it
// is a negative zero, printed as -0.00. A group that leaves one element stops the run at its line:
// the groups before it are already on the console, but no report is written and an earlier one
// stays.
TEST(divpool, runs_end_to_end) {
  // clang-format off
  const std::vector<e2e_case> cases = {
      // Results.
      row("exact: overlapping groups and a group of size 0", {"m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}}),
      row("the report replaces an earlier one", {"m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}, {"g_output.txt", earlier + earlier}}, g4_out + saved,
          "", 0, {{"g_output.txt", g4_report}}),
      row("three elements, a group that leaves one pair", {"m.txt"}, "",
          {{"m.txt", m3}, {"groups.txt", "1\n1\nC\n"}},
          "Diversity of ensemble: 6.000000\n"
          "Marginal diversity of group 1: 5.000000 or 83.33 p.c.\n" +
              saved,
          "", 0,
          {{"g_output.txt", header + "Set V(S)\t6.000000\n1       \t1.000000\t5.000000\t83.33\n"}}),
      row("a diversity of -1 is a result", {"m.txt"}, "",
          {{"m.txt", m2_negative}, {"groups.txt", "1\n0\n"}},
          "Diversity of ensemble: -1.000000\n"
          "Marginal diversity of group 1: 0.000000 or -0.00 p.c.\n" +
              saved,
          "", 0,
          {{"g_output.txt",
            header + "Set V(S)\t-1.000000\n1       \t-1.000000\t0.000000\t-0.00\n"}}),
      row("30 elements are exact, nothing is asked", {"m.txt"}, "",
          {{"m.txt", m30}, {"groups.txt", g_equal}},
          "Diversity of ensemble: 29.000000\n"
          "Marginal diversity of group 1: 1.000000 or 3.45 p.c.\n"
          "Marginal diversity of group 2: 2.000000 or 6.90 p.c.\n"
          "Marginal diversity of group 3: 0.000000 or 0.00 p.c.\n" +
              saved,
          "", 0,
          {{"g_output.txt", header + "Set V(S)\t29.000000\n"
                                     "1       \t28.000000\t1.000000\t3.45\n"
                                     "2       \t27.000000\t2.000000\t6.90\n"
                                     "3       \t29.000000\t0.000000\t0.00\n"}}),
      row("up to 30 elements a second argument is ignored", {"m.txt", "many", "more"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}}),
      row("31 elements are estimated", {"m.txt", "1000"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, g31_out + saved, "", 0,
          {{"g_output.txt", g31_report}}),
      row("a second argument read as far as it is a number", {"m.txt", "12abc"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, g31_out + saved, "", 0,
          {{"g_output.txt", g31_report}}),
      row("no paths: all values 0, percentages not a number", {"m.txt", "0"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, no_paths_out() + saved, "", 0,
          {{"g_output.txt", no_paths_report()}}),
      row("a negative number of paths is as none", {"m.txt", "-4"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, no_paths_out() + saved, "", 0,
          {{"g_output.txt", no_paths_report()}}),
      row("one argument: the number is typed, after empty lines", {"m.txt"}, "\n\n  5\n",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, enter_count + g31_out + saved, "", 0,
          {{"g_output.txt", g31_report}}),
      row("byte-order marks in both files", {"m.txt"}, "",
          {{"m.txt", "\xEF\xBB\xBF" + m4}, {"groups.txt", "\xEF\xBB\xBF" + g4}}, g4_out + saved, "",
          0, {{"g_output.txt", g4_report}}),
      row("interactive", {}, "m.txt\n\n", {{"m.txt", m4}, {"groups.txt", g4}},
          enter_name + g4_out + saved + press_enter, "", 0, {{"g_output.txt", g4_report}}),
      row("interactive, 31 elements", {}, "m.txt\n3\n\n", {{"m.txt", m31}, {"groups.txt", g_equal}},
          enter_name + enter_count + g31_out + saved + press_enter, "", 0,
          {{"g_output.txt", g31_report}}),
      row("interactive, the number on the name's line", {}, "m.txt 3\n\n",
          {{"m.txt", m31}, {"groups.txt", g_equal}},
          enter_name + enter_count + g31_out + saved + press_enter, "", 0,
          {{"g_output.txt", g31_report}}),
      row("interactive, a name with a blank", {}, "my m31.txt\n3\n\n",
          {{"my m31.txt", m31}, {"groups.txt", g_equal}},
          enter_name + enter_count + g31_out + saved + press_enter, "", 0,
          {{"g_output.txt", g31_report}}),
      row("a name with a blank, then the number", {"my m31.txt", "1000"}, "",
          {{"my m31.txt", m31}, {"groups.txt", g_equal}}, g31_out + saved, "", 0,
          {{"g_output.txt", g31_report}}),

      // The matrix and the number of paths.
      row("no matrix file", {"none.txt"}, "", {{"groups.txt", g4}}, "",
          "none.txt: " + missing_file_text() + "\n", 1, {{"g_output.txt", std::nullopt}}),
      row("interactive, no matrix file", {}, "none.txt\n\n", {}, enter_name + press_enter,
          "none.txt: " + missing_file_text() + "\n", 1),
      row("a rejected matrix", {"m.txt"}, "", {{"m.txt", "four\n"}, {"groups.txt", g4}},
          "Error: the matrix dimension is not correct!\n", "", 1, {{"g_output.txt", std::nullopt}}),
      row("31 elements, a second argument that is not a number", {"m.txt", "x12"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, "Second argument is not correct!\n", "", 1,
          {{"g_output.txt", std::nullopt}}),
      row("31 elements, a typed answer that is not a number", {"m.txt"}, "many\n",
          {{"m.txt", m31}, {"groups.txt", g_equal}},
          enter_count + "Error: an integer was expected!\n", "", 1,
          {{"g_output.txt", std::nullopt}}),
      row("31 elements, standard input ends before the number", {"m.txt"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}},
          enter_count + "Error: an integer was expected!\n", "", 1),
      row("the number is asked before the groups are read", {"m.txt"}, "5\n", {{"m.txt", m31}},
          enter_count, "groups.txt: " + missing_file_text() + "\n", 1),

      // The groups file.
      row("no groups file", {"m.txt"}, "", {{"m.txt", m4}}, "",
          "groups.txt: " + missing_file_text() + "\n", 1, {{"g_output.txt", std::nullopt}}),
      groups_failure("an empty groups file", "", "The group number is not correct!\n"),
      groups_failure("a group count of 0", "0\n1\nA\n", "The group number is not correct!\n"),
      groups_failure("a group count below 0", "-1\n", "The group number is not correct!\n"),
      groups_failure("a size that is not a number", "2\nx\t1\nA\nB\n",
                     "The size of one of the groups is not correct!\n"),
      groups_failure("a negative size", "2\n-2\t1\nA\nB\n",
                     "The size of one of the groups is not correct!\n"),
      groups_failure("the last size missing", "2\n1\nA\nB\n",
                     "The size of the last group is not correct!\n"),
      groups_failure("a negative last size", "2\n1\t-1\nA\n",
                     "The size of the last group is not correct!\n"),
      groups_failure("an unknown name", "2\n1\t1\nA\nE\n", "E was not found!\n"),
      groups_failure("a long unknown name", "1\n1\nABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ was not found!\n"),
      groups_failure("the file ends before the names", "1\n2\nA\n", " was not found!\n"),
      groups_failure("a name twice in a group", "2\n1\t2\nA\nD D\n",
                     "The name D stands twice in group 2!\n"),

      // The contributions and the report.
      row("a group that leaves one element", {"m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", "3\n1\t3\t0\nA\nA B C\n"}, {"g_output.txt", earlier}},
          "Diversity of ensemble: 10.000000\n"
          "Marginal diversity of group 1: 3.000000 or 30.00 p.c.\n"
          "Impossible to compute the marginal diversity for the group 2\n",
          "", 1, {{"g_output.txt", earlier}}),
      row("estimated, a group of every element", {"m.txt", "10"}, "",
          {{"m.txt", m31}, {"groups.txt", "1\n31\n" + first_names(31)}},
          "Diversity of ensemble: 30.000000\n"
          "Impossible to compute the marginal diversity for the group 1\n",
          "", 1, {{"g_output.txt", std::nullopt}}),
      row("the report cannot be opened", {"m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}}, g4_out,
          "g_output.txt: " + directory_text() + "\n", 1, {}, {"g_output.txt"}),
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Options stand before the file name, as the rows with an option after it confirm. The same text
// serves the help check and bad_option.
const std::string usage = "Usage: divpool [OPTION]... [MATRIX_FILE [RANDOM_PATHS]]\n";

// A bad option's message, then the usage line, on the error stream.
std::string bad_option(const std::string& message) {
  // The program's name goes in front of the message and the usage line after it. Cases built on
  // this expect an empty console and status 1, since a bad option is refused before any prompt or
  // file.
  return "divpool: " + message + "\n" + usage + "Try 'divpool --help' for more information.\n";
}

// The exact results of g_equal's three groups on equal_matrix(n).
std::string exact_equal_out(int n) {
  // On equal distances V(S) is n - 1. It is a double because it is printed with %lf and divides
  // the losses below.
  const double v = n - 1;
  char text[400];
  // The percentages follow from n: for n = 45, V(S) is 44, and the losses 1 and 2 are 2.27 and
  // 4.55 percent. snprintf would cut a text that is too long instead of writing past the buffer,
  // and these four lines stay well within 400 characters.
  std::snprintf(text, sizeof text,
                "Diversity of ensemble: %lf\n"
                "Marginal diversity of group 1: 1.000000 or %.2lf p.c.\n"
                "Marginal diversity of group 2: 2.000000 or %.2lf p.c.\n"
                "Marginal diversity of group 3: 0.000000 or 0.00 p.c.\n",
                v, 1.0 / v * 100.0, 2.0 / v * 100.0);
  // The line about the saved report is included, so a caller must not add it again.
  return text + saved;
}

std::string exact_equal_report(int n) {
  const double v = n - 1;
  char text[400];
  // V(S-i) is V(S) less the group's size: for n = 45 the three rows hold 43, 42 and 44. The
  // arguments have to follow the order of the format's fields, because v turns up in several of
  // them.
  std::snprintf(text, sizeof text,
                "Set V(S)\t%lf\n"
                "1       \t%lf\t1.000000\t%.2lf\n"
                "2       \t%lf\t2.000000\t%.2lf\n"
                "3       \t%lf\t0.000000\t0.00\n",
                v, v - 1, 1.0 / v * 100.0, v - 2, 2.0 / v * 100.0, v);
  return header + text;
}

// The engine options may change how the values are found but not the bytes, so m4 gives the same
// console and report with and without them. The sizes are chosen at edges: 30 and 31 around the
// limit for exact values without --exact, 64 and 65 around the largest set the memo takes, and
// 1025 just past what --exact accepts. With --exact no number of paths is asked, and a second
// argument is not even checked: "x12" passes there, though an estimated run refuses it.
TEST(divpool, options) {
  check_help_and_version(binary, "divpool", usage);
  // Past 30 elements and run with 1 and with 8 threads, against the same expected texts.
  const std::string m45 = equal_matrix(45);
  // Used twice: once computed with the default memory, once refused because 1M is less than the
  // 32M that the message names.
  const std::string m64 = equal_matrix(64);
  // Printed on the console, unlike a bad option's message, since the size is known only after the
  // matrix was read. In interactive use it therefore comes after the prompt for the name and
  // before the final wait.
  const std::string refused =
      "Error: --exact computes sets of up to 1024 elements; this matrix has 1025!\n";
  // clang-format off
  const std::vector<e2e_case> cases = {
      row("--exact: the same bytes", {"--exact", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}}),
      row("every option: the same bytes", {"--exact", "--memory=64M", "--threads=3", "m.txt"},
          "", {{"m.txt", m4}, {"groups.txt", g4}}, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}}),
      row("-- ends the options", {"--", "--m.txt", "5"}, "",
          {{"--m.txt", m4}, {"groups.txt", g4}}, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}}),
      row("30 elements with --exact", {"--exact", "m.txt"}, "",
          {{"m.txt", m30}, {"groups.txt", g_equal}}, exact_equal_out(30), "", 0,
          {{"g_output.txt", exact_equal_report(30)}}),
      row("31 elements without --exact are still estimated", {"--threads=2", "m.txt", "1000"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, g31_out + saved, "", 0,
          {{"g_output.txt", g31_report}}),
      row("31 elements with --exact: exact, no number asked", {"--exact", "m.txt"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, exact_equal_out(31), "", 0,
          {{"g_output.txt", exact_equal_report(31)}}),
      row("31 elements with --exact: a second argument is not read", {"--exact", "m.txt", "x12"},
          "", {{"m.txt", m31}, {"groups.txt", g_equal}}, exact_equal_out(31), "", 0,
          {{"g_output.txt", exact_equal_report(31)}}),
      row("--exact alone: prompt for the file only, and final wait", {"--exact"}, "m.txt\n\n",
          {{"m.txt", m31}, {"groups.txt", g_equal}},
          enter_name + exact_equal_out(31) + press_enter, "", 0,
          {{"g_output.txt", exact_equal_report(31)}}),
      row("45 elements with --exact --threads=1", {"--exact", "--threads=1", "m.txt", "7"}, "",
          {{"m.txt", m45}, {"groups.txt", g_equal}}, exact_equal_out(45), "", 0,
          {{"g_output.txt", exact_equal_report(45)}}),
      row("45 elements with --exact --threads=8", {"--exact", "--threads=8", "m.txt"}, "",
          {{"m.txt", m45}, {"groups.txt", g_equal}}, exact_equal_out(45), "", 0,
          {{"g_output.txt", exact_equal_report(45)}}),
      row("64 elements with --exact", {"--exact", "m.txt"}, "",
          {{"m.txt", m64}, {"groups.txt", g_equal}}, exact_equal_out(64), "", 0,
          {{"g_output.txt", exact_equal_report(64)}}),
      row("65 elements with --exact", {"--exact", "m.txt"}, "",
          {{"m.txt", equal_matrix(65)}, {"groups.txt", g_equal}}, exact_equal_out(65), "", 0,
          {{"g_output.txt", exact_equal_report(65)}}),
      row("1025 elements with --exact", {"--exact", "m.txt", "100"}, "",
          {{"m.txt", equal_matrix(1025)}, {"groups.txt", g_equal}, {"g_output.txt", earlier}},
          refused, "", 1, {{"g_output.txt", earlier}}),
      row("1025 elements with --exact, interactive", {"--exact"}, "m.txt\n\n",
          {{"m.txt", equal_matrix(1025)}, {"groups.txt", g_equal}},
          enter_name + refused + press_enter, "", 1, {{"g_output.txt", std::nullopt}}),
      row("a memory limit too small at 64 elements", {"--exact", "--memory=1M", "m.txt"}, "",
          {{"m.txt", m64}, {"groups.txt", g_equal}, {"g_output.txt", earlier}},
          memory_message("1M", "32M"),
          "", 1, {{"g_output.txt", earlier}}),
      row("--time-limit on a set done in time: the same bytes",
          {"--exact", "--time-limit=10m", "m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}},
          g4_out + saved, "", 0, {{"g_output.txt", g4_report}}),
      row("a bad duration", {"--exact", "--time-limit=-3", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, "",
          bad_option("invalid duration '-3' for --time-limit (a number of seconds, or with s, m or h)"),
          1, {{"g_output.txt", std::nullopt}}),
      row("--time-limit without --exact, which would do nothing", {"--time-limit=10m", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, "", bad_option("--time-limit needs --exact"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("--exact twice", {"--exact", "--exact", "m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}},
          "", bad_option("option '--exact' given twice: it is taken once"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("a bad duration of each replicate", {"--exact", "--replicate-time-limit=2d", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, "",
          bad_option("invalid duration '2d' for --replicate-time-limit (a number of seconds, or with s, m or h)"),
          1, {{"g_output.txt", std::nullopt}}),
      row("an unknown option, before anything is read", {"--bogus", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}, {"g_output.txt", earlier}}, "",
          bad_option("unknown option '--bogus'"), 1, {{"g_output.txt", earlier}}),
      row("an unknown option alone: no prompt, no wait", {"--bogus"}, "m.txt\n\n",
          {{"m.txt", m4}, {"groups.txt", g4}}, "", bad_option("unknown option '--bogus'"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("a bad size", {"--memory=-1", "m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}}, "",
          bad_option("invalid size '-1' for --memory (a number of bytes, or with K, M, G or T)"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("a bad thread count", {"--threads=", "m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}},
          "", bad_option("invalid number of threads '' for --threads (1 to 1024)"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("an option after the number of paths", {"m.txt", "100", "--exact"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, "", bad_option("option '--exact' after the file name: options come before the file name"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("an option as the number of paths", {"m.txt", "--threads=2"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}}, "", bad_option("option '--threads' after the file name: options come before the file name"), 1,
          {{"g_output.txt", std::nullopt}}),
      row("the chart's file as a word of its own", {"--svg", "c.svg", "m.txt", "100"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}}, "",
          bad_option("option '--svg' takes its file as --svg=FILE"), 1,
          {{"g_output.txt", std::nullopt}}),
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Exact values need no coin: every byte is the same whatever the threads.
// Stopped at once, a run prints V(S) and each group's loss as the two ends
// of their intervals, keeps the report's columns with both ends, draws no
// chart and ends with status 2.
TEST(divpool, a_run_stopped_by_its_time_limit_gives_intervals) {
  // The fixed seed gives the same matrix on each run, so a failure can be repeated.
  std::mt19937_64 random(23);
  temp_dir dir;
  // 40 elements are more than the program computes exactly without --exact, and the calculation
  // has to be long enough for the tiny time limit below to cut it short.
  dir.write("m.txt", matrix_text(noisy_tree_matrix(40, 0.05, random)));
  dir.write("groups.txt", "2\n3\t1\ne1\te2\te3\ne4\n");
  // A limit of a millionth of a second has passed before the values can be found. --svg is given
  // so that the refusal to draw a chart can be checked as well.
  const program_run run =
      run_program(binary, {"--exact", "--threads=1", "--time-limit=0.000001", "--svg", "m.txt"}, "",
                  dir.path());
  EXPECT_EQ(run.status, 2);
  double low = 0.0;
  double high = 0.0;
  // sscanf returns the number of fields it stored, so 2 means that the word "between" and both
  // ends were there; a single value would store none. The test stops here on failure because the
  // next check needs both ends.
  ASSERT_EQ(std::sscanf(run.out.c_str(), "Diversity of ensemble: between %lf and %lf", &low, &high),
            2)
      << run.out;
  // Strictly less: equal ends would mean that V(S) had been found after all and that the limit had
  // stopped nothing.
  EXPECT_LT(low, high);
  EXPECT_NE(run.out.find("Marginal diversity of group 2: between "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("No chart was drawn: the results are partial.\n"), std::string::npos);
  EXPECT_FALSE(dir.read("g_output.svg").has_value());
  const std::string report = dir.read("g_output.txt").value_or("");
  EXPECT_NE(report.find("Set V(S)\t"), std::string::npos);
  EXPECT_NE(report.find("\n2       \t"), std::string::npos);
  // Counts the tabs to show that intervals add no column: 3 tabs are in the header, 1 in the line
  // of V(S) and 3 in each of the two group lines, 10 in all. An interval has to fit in the one
  // cell its value would have had.
  EXPECT_EQ(std::count(report.begin(), report.end(), '\t'), 1 + 3 + 2 * 3) << report;
}

// Signals as the matrix file's calculation begins (held there by the test
// hold): with --exact the first Ctrl-C or SIGTERM stops it as the time
// limit does, with intervals and status 2; a second one ends the program at
// once, as does the first without --exact, leaving an earlier report as it
// was and no temporary file.
TEST(divpool, signals_as_the_calculation_begins) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  std::mt19937_64 random(23);
  const std::string matrix = matrix_text(noisy_tree_matrix(40, 0.05, random));
  // One way of interrupting the program: the options in front of the common ones, the hold handed
  // to run_held, the signals to send in order, and the exit status they must lead to.
  struct signal_case {
    const char* name;
    std::vector<std::string> args;
    const char* hold;
    std::vector<int> signals;
    // 2 stands for partial results that were still reported. A program ended by a signal gives 128
    // plus the signal's number: 143 for SIGTERM (15), 130 for SIGINT (2).
    int status;
  };
  const signal_case cases[] = {
      {"Ctrl-C stops --exact", {"--exact"}, "main", {SIGINT}, 2},
      {"SIGTERM stops --exact", {"--exact"}, "main", {SIGTERM}, 2},
      {"a second SIGTERM ends it", {"--exact"}, "main until killed", {SIGTERM, SIGTERM}, 143},
      {"Ctrl-C without --exact", {}, "main", {SIGINT}, 130},
  };
  for (const signal_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    dir.write("m.txt", matrix);
    dir.write("groups.txt", "2\n3\t1\ne1\te2\te3\ne4\n");
    dir.write("g_output.txt", "earlier\n");
    std::vector<std::string> args = c.args;
    // The common arguments go last because the matrix file has to follow the options.
    args.insert(args.end(), {"--threads=1", "m.txt"});
    const program_run run = run_held(binary, args, dir.path(), c.hold, c.signals);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Checked for each case, whether the run could finish its report or was ended at once.
    EXPECT_TRUE(temporaries_left(dir.path()).empty());
    // Any status but 2 here means that the program was ended without reporting: it must have
    // printed nothing and must not have touched the earlier report. The checks for intervals below
    // do not apply to it.
    if (c.status != 2) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(dir.read("g_output.txt"), "earlier\n");
      continue;
    }
    // Searching backwards from position 0 can match only at the very start, so this asks for the
    // console to begin with the interval of V(S).
    EXPECT_EQ(run.out.rfind("Diversity of ensemble: between ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("The calculation stopped before its end: the values between two bounds "
                           "are partial.\n"),
              std::string::npos)
        << run.out;
    // In the report the two ends of an interval are joined by "..", where the console says
    // "between". A missing report counts as an empty text and fails the check.
    EXPECT_NE(dir.read("g_output.txt").value_or("").find(".."), std::string::npos);
  }
}

TEST(divpool, the_same_bytes_whatever_the_threads) {
  // The seed fixes the matrix, and 36 elements make the run depend on --exact. The groups cover a
  // pair, a group of size 0 and one that includes the last element, e36.
  std::mt19937_64 random(36);
  temp_dir dir;
  dir.write("m.txt", matrix_text(random_matrix(matrix_kind::plane_points, 36, random)));
  dir.write("groups.txt", "3\n2\t0\t5\ne1 e2\n\ne3 e4 e5 e6 e36\n");
  const program_run one = run_program(binary, {"--exact", "--threads=1", "m.txt"}, "", dir.path());
  // The run on one thread supplies the expected texts for the others, so it has to succeed before
  // anything can be compared with it.
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  const std::optional<std::string> report = dir.read("g_output.txt");
  ASSERT_TRUE(report.has_value());
  // "or" marks exact results. Without this check, a run that had fallen back to estimates could
  // only be noticed by its random differences.
  EXPECT_NE(one.out.find(" or "), std::string::npos) << one.out;
  for (const char* threads : {"--threads=8", "--threads=3"}) {
    // The inputs are read back from the first directory, so each run gets the very bytes the first
    // one had. Its console and report must then equal those of the one-thread run.
    check_case(binary, row(threads, {"--exact", threads, "m.txt"}, "",
                           {{"m.txt", *dir.read("m.txt")}, {"groups.txt", *dir.read("groups.txt")}},
                           one.out, "", 0, {{"g_output.txt", *report}}));
  }
}

// A write that fails is a failure, not a saved report.
TEST(divpool, write_errors_on_dev_full) {
  // The results are on the console before the report is written, so they are expected here, but
  // without the line that says the report was saved.
  e2e_case full_report =
      row("report on a full disk", {"m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}}, g4_out,
          "g_output.txt: " + full_device_text() + "\n", 1);
  // Opening /dev/full works and writing to it fails for lack of space, so this tests the write and
  // not the opening.
  full_report.links = {{"g_output.txt", "/dev/full"}};
  // The expected console is empty because it goes to the full device. The report must still be
  // complete: a console that cannot be written makes the status 1 but does not cost the user the
  // report.
  e2e_case full_console =
      row("console on a full disk", {"m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}}, "",
          "Error: the console output could not be written: " + full_device_text() + "\n", 1,
          {{"g_output.txt", g4_report}});
  full_console.stdout_path = "/dev/full";
  // The braces copy both cases, so their links and stdout_path have to be set before this line.
  for (const e2e_case& c : {full_report, full_console}) check_case(binary, c);
}

// A disk that fills leaves the earlier report whole, and no partial file.
TEST(divpool, a_full_disk_leaves_the_earlier_report) {
  check_full_disk(binary, {"m.txt"}, {{"m.txt", m4}, {"groups.txt", g4}, {"g_output.txt", earlier}},
                  "g_output.txt");
}

// Groups files far larger than their sets: a message, never a crash or
// unbounded memory.
TEST(divpool, large_groups_files) {
  std::string million_names;
  // 250,000 lines of four names make the million the group promises. The set has only four
  // elements, so the fifth name read is already a repeat, and the program can stop there instead
  // of storing them all.
  for (int i = 0; i < 250000; ++i) million_names += "A B C D\n";
  // clang-format off
  const std::vector<e2e_case> cases = {
      groups_failure("a group of a million members", "1\n1000000\n" + million_names,
                     "The name A stands twice in group 1!\n"),
      groups_failure("a billion groups promised", "1000000000\n1\t2\n",
                     "The size of one of the groups is not correct!\n"),
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Counts beyond 32 bits, which "%d" could not store, are refused with the
// message of their place. A count of 2^31 - 1 is read: the paths count is
// shown accepted by a run that then stops at the missing groups file.
TEST(divpool, refuses_counts_beyond_32_bits) {
  // Getting this message means that the number of paths was accepted, because it is read before
  // the groups file is opened. With no groups file the run ends there, and two thousand million
  // paths need not be walked.
  const std::string no_groups = "groups.txt: No such file or directory\n";
  // The largest count that fits passes its own check, and the run fails at the next thing it
  // reads. With 2^31 - 1 groups promised, the sizes run into the name A, which is not a number.
  // With a size of 2^31 - 1, the names run out at the file's end, and the empty name is reported
  // as not found.
  std::vector<e2e_case> cases = {
      row("2^31 - 1 paths as the argument", {"m.txt", "2147483647"}, "", {{"m.txt", m31}}, "",
          no_groups, 1),
      row("2^31 - 1 paths typed", {"m.txt"}, "2147483647\n", {{"m.txt", m31}}, enter_count,
          no_groups, 1),
      groups_failure("2^31 - 1 groups", "2147483647\n1\t1\nA\nB\n",
                     "The size of one of the groups is not correct!\n"),
      groups_failure("a size of 2^31 - 1", "2\n2147483647\t1\nA\nB\n", " was not found!\n"),
      groups_failure("a last size of 2^31 - 1", "2\n1\t2147483647\nA\nB\n", " was not found!\n"),
  };
  // 2147483648 is one above the largest 32-bit value and -2147483649 one below the smallest.
  // 4294967297 is 2^32 + 1, which would look like a valid 1 if only its low 32 bits were kept. The
  // last one is too large even for a signed 64-bit integer.
  for (const std::string count :
       {"2147483648", "4294967297", "-2147483649", "12345678901234567890"}) {
    cases.push_back(row(count + " paths as the argument", {"m.txt", count}, "",
                        {{"m.txt", m31}, {"groups.txt", g_equal}},
                        "Second argument is not correct!\n", "", 1,
                        {{"g_output.txt", std::nullopt}}));
    // Typed in a fully interactive run, so the input holds the file's name, the count and an empty
    // line for the final wait, which comes after the error too.
    cases.push_back(
        row(count + " paths typed", {}, "m.txt\n" + count + "\n\n",
            {{"m.txt", m31}, {"groups.txt", g_equal}},
            enter_name + enter_count + "Error: an integer was expected!\n" + press_enter, "", 1,
            {{"g_output.txt", std::nullopt}}));
    cases.push_back(groups_failure(count + " groups", count + "\n1\t1\nA\nB\n",
                                   "The group number is not correct!\n"));
    cases.push_back(groups_failure("a size of " + count, "2\n" + count + "\t1\nA\nB\n",
                                   "The size of one of the groups is not correct!\n"));
    // The last size has a message of its own, so the same count is tried in both places: as the
    // first of two sizes above, as the last one here.
    cases.push_back(groups_failure("a last size of " + count, "2\n1\t" + count + "\nA\nB\n",
                                   "The size of the last group is not correct!\n"));
  }
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Random values: only the shape of the results is fixed, and each report
// row must agree with V(S) and the console.
TEST(divpool, estimates_a_random_set) {
  // The seed fixes the matrix but not the paths the program draws, so two runs may print different
  // estimates.
  std::mt19937_64 random(40);
  temp_dir dir;
  dir.write("m.txt", matrix_text(random_matrix(matrix_kind::plane_points, 40, random)));
  dir.write("groups.txt", "3\n2\t0\t5\ne1 e2\n\ne3 e4 e5 e6 e40\n");
  // 40 elements without --exact are estimated, here from 50 paths given as the second argument, so
  // nothing is asked.
  const program_run run = run_program(binary, {"m.txt", "50"}, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::optional<std::string> report = dir.read("g_output.txt");
  ASSERT_TRUE(report.has_value());

  std::istringstream lines(*report);
  std::string line;
  std::getline(lines, line);
  // getline drops the line break, which is put back to compare with the whole header.
  EXPECT_EQ(line + "\n", header);
  double v = 0.0;
  std::getline(lines, line);
  ASSERT_EQ(std::sscanf(line.c_str(), "Set V(S)\t%lf", &v), 1) << line;
  EXPECT_GT(v, 0.0);
  char expected_out[200];
  std::snprintf(expected_out, sizeof expected_out, "Diversity of ensemble: %lf\n", v);
  // The expected console is built from the numbers in the report, so the comparison at the end
  // fails if the two ever print different figures for the same run.
  std::string console = expected_out;
  for (int g = 1; g <= 3; ++g) {
    ASSERT_TRUE(std::getline(lines, line));
    int number = 0;
    double v_without = 0.0;
    double dv = 0.0;
    double percent = 0.0;
    // A blank in a sscanf format matches white space of any length, so this reads the four figures
    // without testing the padding.
    ASSERT_EQ(
        std::sscanf(line.c_str(), "%d       \t%lf\t%lf\t%lf", &number, &v_without, &dv, &percent),
        4)
        << line;
    EXPECT_EQ(number, g);
    if (g == 2) {  // the group of size 0 is the whole set: V(S) itself
      EXPECT_EQ(v_without, v);
      EXPECT_EQ(dv, 0.0);
    }
    // Each of the three figures is rounded to six decimals and can be off by half a millionth, so
    // the difference can be off by 1.5e-6. The bound is just above that.
    EXPECT_NEAR(dv, v - v_without, 2e-6);
    // The percentage has two decimals, an error of up to 0.005, and the rounded loss and V(S) add
    // a little more.
    EXPECT_NEAR(percent, dv / v * 100.0, 0.01);
    // The wording of estimated results, with "ou".
    std::snprintf(expected_out, sizeof expected_out,
                  "Marginal diversity of group %d: %lf ou %.2lf p.c.\n", g, dv, percent);
    console += expected_out;
  }
  // Nothing may follow the row of the third group.
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_EQ(run.out, console + saved);
}

// --table: the report's figures with every digit; whether they came from
// random paths in the column `estimated`.
TEST(divpool, table_file) {
  // --table without a file writes g_table.tsv. With a file it writes that one alone, and the
  // estimated case checks that the default name was not used as well.
  const std::string table_saved = "The table was saved to the file g_table.tsv\n";
  // The line of V(S) has NA for loss and percentage, which only a group can have. Here the figures
  // are not cut to two or six decimals: what the report shows as 3.33 is 3.3333333333333335.
  const std::string columns = "group\tv_without\tloss\tloss_percent\testimated\n";
  // groups.txt is an input although it is not on the command line, so a table written over it must
  // be refused before anything is computed.
  const file_list m4_files = {{"m.txt", m4}, {"groups.txt", g4}};
  // clang-format off
  const std::vector<e2e_case> cases = {
      row("exact", {"--table", "m.txt"}, "", m4_files, g4_out + saved + table_saved, "", 0,
          {{"g_output.txt", g4_report},
           {"g_table.tsv", columns +
                           "V(S)\t10\tNA\tNA\tno\n"
                           "1\t7\t3\t30\tno\n"
                           "2\t6\t4\t40\tno\n"
                           "3\t10\t0\t0\tno\n"
                           "4\t1\t9\t90\tno\n"}}),
      row("estimated", {"--table=t.tsv", "m.txt", "10"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}},
          g31_out + saved + "The table was saved to the file t.tsv\n", "", 0,
          {{"g_output.txt", g31_report},
           {"t.tsv", columns +
                     "V(S)\t30\tNA\tNA\tyes\n"
                     "1\t29\t1\t3.3333333333333335\tyes\n"
                     "2\t28\t2\t6.666666666666667\tyes\n"
                     "3\t30\t0\t0\tyes\n"},
           {"g_table.tsv", std::nullopt}}),
      row("--table over the groups file", {"--table=groups.txt", "m.txt"}, "", m4_files,
          "Error: --table would overwrite the input file groups.txt!\n", "", 1,
          {{"groups.txt", g4}, {"g_output.txt", std::nullopt}}),
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// The bundled example's table: the report's figures, exact ones the very
// doubles the figures give, estimated ones marked.
TEST(divpool, the_table_of_the_bundled_example) {
  const std::string examples = DIV_EXAMPLES;
  temp_dir dir;
  // The example is copied because the program writes its report and table into the directory it
  // runs in.
  dir.copy_in(examples, {"pool40.txt", "groups.txt"});
  distance_matrix matrix;
  element_names names;
  ASSERT_EQ(read_matrix(matrix, examples + "/pool40.txt", names), 0);
  const pair_list list = build_pair_list(matrix);
  group_list groups;
  // read_groups takes an open file. It is closed before the result is checked, because a failed
  // ASSERT leaves the test at once and would leave the file open.
  std::FILE* file = std::fopen((examples + "/groups.txt").c_str(), "r");
  ASSERT_NE(file, nullptr);
  const int32_t read = read_groups(file, names, groups, matrix.dimension);
  std::fclose(file);
  ASSERT_EQ(read, 0);
  contribution_table table;
  // The same exact calculation as the program's, done in this process: the groups' values are
  // asked from this object by group_losses, which fills the table of losses and returns V(S).
  // std::ref passes the object itself and not a copy of it.
  exact_group_values values(list, groups, engine_settings{});
  const std::optional<value_interval> v = group_losses(list, groups, table, std::ref(values));
  ASSERT_TRUE(v.has_value());
  // Both runs share the directory, and the second replaces the files of the first, so the files
  // are read straight after each run.
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "--exact" : "100 paths");
    const std::vector<std::string> args =
        exact ? std::vector<std::string>{"--exact", "--table", "pool40.txt"}
              : std::vector<std::string>{"--table", "pool40.txt", "100"};
    ASSERT_EQ(run_program(binary, args, "", dir.path()).status, 0);
    const std::vector<std::vector<std::string>> rows = check_table_against_report(
        dir.read("g_table.tsv").value_or(""), dir.read("g_output.txt").value_or(""));
    // Two rows come before the groups: the column names and the line of V(S). That is why group k,
    // counted from 0, is found at row 2 + k below.
    ASSERT_EQ(rows.size(), 2 + static_cast<size_t>(table.count));
    EXPECT_EQ(rows[0].back(), "estimated");
    for (size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(rows[r].back(), exact ? "no" : "yes");
    // Estimates differ from run to run, so only their mark and their agreement with the report are
    // checked, not their values.
    if (!exact) continue;
    // Doubles are compared for equality on purpose here and below: the text in the table must read
    // back as exactly the value computed above, which a figure shortened to six decimals could not
    // do.
    EXPECT_EQ(std::stod(rows[1][1]), v->low);
    for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
      const std::vector<std::string>& row = rows[2 + k];
      // The table holds group numbers from 0, the file from 1.
      EXPECT_EQ(row[0], std::to_string(table.index[k] + 1));
      EXPECT_EQ(std::stod(row[1]), table.v_without[k]) << row[0];
      EXPECT_EQ(std::stod(row[2]), table.dv[k]) << row[0];
      EXPECT_EQ(std::stod(row[3]), table.dv_percent[k]) << row[0];
    }
  }
}

// --svg: the bar chart beside the report, only when asked for; estimates
// say so in its title.
std::vector<e2e_case> chart_file_cases() {
  const std::string svg = "g_output.svg";
  const std::string chart_saved = "The chart was saved to the file g_output.svg\n";
  const file_list m4_files = {{"m.txt", m4}, {"groups.txt", g4}};
  const file_list m31_files = {{"m.txt", m31}, {"groups.txt", g_equal}};
  // Pieces that the chart must contain, since the whole SVG is not compared. They cover the title
  // with V(S), a label, the largest and the smallest percentage, and the closing tag, which shows
  // that the file was written to its end.
  const std::vector<std::string> g4_chart = {
      "viewBox=\"0 0 ",  "<title>Loss of diversity without each group, V(S) = 10.000000</title>",
      ">Group 4</text>", ">90.00%</text>",
      ">0.00%</text>",   "</svg>\n"};
  // Adds to a case the pieces its chart must hold and returns it, so that it can wrap a row inside
  // the table. The file is the default chart name unless a case gave --svg a name of its own.
  auto with_chart = [](e2e_case c, std::vector<std::string> pieces,
                       std::string file = "g_output.svg") {
    c.holds = {{std::move(file), std::move(pieces)}};
    return c;
  };
  std::vector<e2e_case> cases = {
      row("no option, no chart", {"m.txt"}, "", m4_files, g4_out + saved, "", 0,
          {{"g_output.txt", g4_report}, {svg, std::nullopt}}),
      with_chart(row("--svg", {"--svg", "m.txt"}, "", m4_files, g4_out + saved + chart_saved, "", 0,
                     {{"g_output.txt", g4_report}}),
                 g4_chart),
      with_chart(row("31 elements, estimated", {"--svg", "m.txt", "1000"}, "", m31_files,
                     g31_out + saved + chart_saved, "", 0),
                 {"V(S) = 30.000000 (estimated values)</title>", ">3.33%</text>"}),
      with_chart(row("31 elements with --exact", {"--exact", "--svg=c.svg", "m.txt"}, "", m31_files,
                     "Diversity of ensemble: 30.000000\n"
                     "Marginal diversity of group 1: 1.000000 or 3.33 p.c.\n"
                     "Marginal diversity of group 2: 2.000000 or 6.67 p.c.\n"
                     "Marginal diversity of group 3: 0.000000 or 0.00 p.c.\n" +
                         saved + "The chart was saved to the file c.svg\n",
                     "", 0, {{svg, std::nullopt}}),
                 {"V(S) = 30.000000</title>"}, "c.svg"),
      // Percentages of a V(S) of 0 draw no bar.
      with_chart(row("no paths", {"--svg", "m.txt", "0"}, "", m31_files,
                     no_paths_out() + saved + chart_saved, "", 0),
                 {">undefined</text>"}),
      // Refused before the matrix is read.
      row("--svg over the groups file", {"--svg=groups.txt", "m.txt"}, "", m4_files,
          "Error: --svg would overwrite the input file groups.txt!\n", "", 1,
          {{"groups.txt", g4}, {"g_output.txt", std::nullopt}}),
      row("the report over the input", {"g_output.txt"}, "",
          {{"g_output.txt", m4}, {"groups.txt", g4}},
          "Error: the report g_output.txt would overwrite the input file g_output.txt!\n", "", 1,
          {{"g_output.txt", m4}}),
      row("chart on a full disk", {"--svg", "m.txt"}, "", m4_files, g4_out + saved,
          "g_output.svg: " + full_device_text() + "\n", 1, {{"g_output.txt", g4_report}}),
  };
  // Makes the chart of the last row a link to /dev/full, so "chart on a full disk" must stay the
  // last row. The report is written before the chart, which is why that case still expects it
  // whole, with status 1.
  cases.back().links = {{svg, "/dev/full"}};
  return cases;
}

// --replicates: the groups' figures over several matrices of the set.
TEST(divpool, replicates) {
  // Comes after the first report's own line of this kind: the set's results are printed and saved
  // before the summary of the replicates.
  const std::string saved_replicates = "The results were saved to the file g_replicates.txt\n\n";
  // One line per group under twelve columns. The line of V(S) fills the first six and has NA for
  // percentages and ranks.
  const std::string replicates_header =
      "group\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\tpercent_mean\tpercent_low\t"
      "percent_high\trank\trank_best\trank_worst\n";
  // Every replicate the same: intervals of width zero; the group of size 0
  // ranks last.
  const std::string same_out =
      "\nOver 2 replicates: mean, standard deviation and the 2.5-97.5 % points\n"
      "Diversity of ensemble: 10.000000, sd 0.000000, 10.000000 to 10.000000\n"
      "Marginal diversity of group 1: 3.000000, sd 0.000000, 3.000000 to 3.000000; 30.00 percent, "
      "30.00 to 30.00; rank 3 (best 3, worst 3, 3.00 to 3.00)\n"
      "Marginal diversity of group 2: 4.000000, sd 0.000000, 4.000000 to 4.000000; 40.00 percent, "
      "40.00 to 40.00; rank 2 (best 2, worst 2, 2.00 to 2.00)\n"
      "Marginal diversity of group 3: 0.000000, sd 0.000000, 0.000000 to 0.000000; 0.00 percent, "
      "0.00 to 0.00; rank 4 (best 4, worst 4, 4.00 to 4.00)\n"
      "Marginal diversity of group 4: 9.000000, sd 0.000000, 9.000000 to 9.000000; 90.00 percent, "
      "90.00 to 90.00; rank 1 (best 1, worst 1, 1.00 to 1.00)\n" +
      saved_replicates;
  // Both replicates equal the set's own matrix, so each mean and both ends repeat the set's figure
  // and the deviation is 0. Ranks go by loss, the largest first: 9 for group 4, 4 for group 2, 3
  // for group 1, and 0 for group 3.
  const std::string same_report =
      replicates_header +
      "V(S)\t10.000000\t10.000000\t0.000000\t10.000000\t10.000000\tNA\tNA\tNA\tNA\tNA\tNA\n"
      "1\t3.000000\t3.000000\t0.000000\t3.000000\t3.000000\t30.000000\t30.000000\t30."
      "000000\t3\t3\t3\n"
      "2\t4.000000\t4.000000\t0.000000\t4.000000\t4.000000\t40.000000\t40.000000\t40."
      "000000\t2\t2\t2\n"
      "3\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t4\t4\t4\n"
      "4\t9.000000\t9.000000\t0.000000\t9.000000\t9.000000\t90.000000\t90.000000\t90."
      "000000\t1\t1\t1\n";
  // Estimated values of the equal matrix: every path totals n - 1.
  const std::string estimated_out =
      "\nOver 2 replicates: mean, standard deviation and the 2.5-97.5 % points\n"
      "Diversity of ensemble: 30.000000, sd 0.000000, 30.000000 to 30.000000\n"
      "Marginal diversity of group 1: 1.000000, sd 0.000000, 1.000000 to 1.000000; 3.33 percent, "
      "3.33 to 3.33; rank 2 (best 2, worst 2, 2.00 to 2.00)\n"
      "Marginal diversity of group 2: 2.000000, sd 0.000000, 2.000000 to 2.000000; 6.67 percent, "
      "6.67 to 6.67; rank 1 (best 1, worst 1, 1.00 to 1.00)\n"
      "Marginal diversity of group 3: 0.000000, sd 0.000000, 0.000000 to 0.000000; 0.00 percent, "
      "0.00 to 0.00; rank 3 (best 3, worst 3, 3.00 to 3.00)\n" +
      saved_replicates;
  // clang-format off
  const std::vector<e2e_case> cases = {
      row("identical replicates", {"--replicates=r.txt", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}, {"r.txt", m4 + "\n" + m4}},
          g4_out + saved + same_out, "", 0,
          {{"g_output.txt", g4_report}, {"g_replicates.txt", same_report}}),
      row("estimated replicates", {"--replicates=r.txt", "--threads=4", "m.txt", "50"}, "",
          {{"m.txt", m31}, {"groups.txt", g_equal}, {"r.txt", m31 + m31}},
          g31_out + saved + estimated_out, "", 0, {{"g_output.txt", g31_report}}),
      row("without the option nothing new", {"m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}, {"r.txt", m4 + m4}}, g4_out + saved, "", 0,
          {{"g_replicates.txt", std::nullopt}}),
      row("a replicate that cannot be read", {"--replicates=r.txt", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}, {"r.txt", m4 + "4\nA 0 1\n"}},
          "replicate 2: Problems by reading the matrix: line 1 column 3!\n", "", 1,
          {{"g_output.txt", std::nullopt}}),
      row("--long-names in the groups file", {"--long-names", "m.txt"}, "",
          {{"m.txt", "4\n" + std::string(40, 'a') + m4.substr(3)},
           {"groups.txt", "1\n1\n" + std::string(40, 'a') + "\n"}},
          "Diversity of ensemble: 10.000000\nMarginal diversity of group 1: 3.000000 or 30.00 "
          "p.c.\n" + saved,
          "", 0, {}),
      row("the new report over the replicates", {"--replicates=g_replicates.txt", "m.txt"}, "",
          {{"m.txt", m4}, {"groups.txt", g4}},
          "Error: the report g_replicates.txt would overwrite the input file g_replicates.txt!\n",
          "", 1, {}),
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
  // A whisker per bar, of width zero here, and the note under the axis.
  e2e_case chart = cases.front();
  // Put in front because an option after the file name is refused. The case is a copy of the first
  // row, so that row has to stay the one with identical replicates.
  chart.args.insert(chart.args.begin(), "--svg");
  // The chart is drawn last, so its line follows the summary of the replicates.
  chart.out += "The chart was saved to the file g_output.svg\n";
  chart.holds = {{"g_output.svg", {">whiskers: 2.5-97.5 % of 2 replicates</text>", "<path d=\"M"}}};
  check_case(binary, chart);
}

// --exact replicates stopped by their time limit, against the same run
// without limits: the set's own values all equal, proven at once by the
// bounds whatever the limit, and so is the replicate like it; the two of
// random distances leave every value between two ends at the memo's first
// level.
TEST(divpool, replicates_stopped_by_their_time_limit) {
  std::mt19937_64 random(45);
  // Used both as the set itself and as one of the replicates, so the set's own results are
  // complete even in the run whose replicates are stopped.
  const std::string equal = matrix_text(random_matrix(matrix_kind::all_equal, 26, random));
  // The equal matrix stands second, between two random ones. A stopped run must therefore prove
  // exactly one replicate of three.
  const std::string replicates =
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random)) + equal +
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random));
  // Writes the same three inputs into the given directory and runs the program there, with
  // --replicates in front and the matrix file last. The caller owns the directory, so it can read
  // the reports after the run.
  const auto run_with = [&](std::vector<std::string> args, temp_dir& dir) {
    dir.write("m.txt", equal);
    dir.write("r.txt", replicates);
    dir.write("groups.txt", "2\n3\t1\ne1\te2\te3\ne4\n");
    args.insert(args.begin(), "--replicates=r.txt");
    args.push_back("m.txt");
    return run_program(binary, args, "", dir.path());
  };
  temp_dir whole_dir;
  const program_run whole = run_with({"--exact"}, whole_dir);
  ASSERT_EQ(whole.status, 0) << whole.out;
  const std::string whole_report = whole_dir.read("g_replicates.txt").value_or("");
  // Only a report with partial figures has a column "proven". Its absence shows that the run used
  // for comparison was not itself cut short.
  ASSERT_EQ(whole_report.find("\tproven"), std::string::npos) << whole_report;
  // A set of options and whether they are expected to leave some replicate without its exact
  // values.
  struct limit_case {
    const char* name;
    std::vector<std::string> args;
    bool partial;
  };
  const limit_case cases[] = {
      {"each replicate stopped at once",
       {"--exact", "--replicate-time-limit=0.000001", "--svg"},
       true},
      {"a replicate limit not reached: the same bytes",
       {"--exact", "--replicate-time-limit=1h"},
       false},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const program_run run = run_with(c.args, dir);
    // A limit on the replicates must not change the report of the set itself, whether it was
    // reached or not.
    EXPECT_EQ(dir.read("g_output.txt"), whole_dir.read("g_output.txt"));
    const std::string report = dir.read("g_replicates.txt").value_or("");
    if (!c.partial) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, whole.out);
      // A limit that is not reached leaves no trace: status, console and report are those of the
      // run without one.
      EXPECT_EQ(report, whole_report);
      continue;
    }
    EXPECT_EQ(run.status, 2);
    // 1 of 3 replicates is proven. The complete report is passed along so that the partial figures
    // can be held against the true ones.
    check_partial_replicates(report, whole_report, 1, 3);
    EXPECT_NE(run.out.find("Diversity of ensemble: between "), std::string::npos) << run.out;
    // The search runs across the line break, so it also shows that the count of proven replicates
    // ends the line of V(S) and that group 1 comes right after it.
    EXPECT_NE(
        run.out.find("; proven in 1 of 3 replicates\nMarginal diversity of group 1: between "),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("No chart was drawn: the results are partial.\n"
                           "The calculation stopped before the replicates' end: the figures "
                           "between two bounds are partial.\n"),
              std::string::npos)
        << run.out;
    // The chart was asked for in this case, but partial figures are not drawn.
    EXPECT_FALSE(dir.read("g_output.svg").has_value());
  }
}

// A stop during the replicates: check_stops_during_replicates.
TEST(divpool, a_stop_during_the_replicates_keeps_the_ones_done) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  check_stops_during_replicates(binary, {"--exact"}, {}, 47,
                                {{"groups.txt", "2\n3\t1\ne1\te2\te3\ne4\n"}}, "g_replicates.txt");
}

TEST(divpool, chart_file) {
  for (const e2e_case& c : chart_file_cases()) {
    // Leaves out the row that needs /dev/full; the next test runs that one from the same list, so
    // no row is lost between them.
    if (!writes_to_full_device(c)) check_case(binary, c);
  }
}

// Apart, so that a system without /dev/full skips these rows alone.
TEST(divpool, chart_file_on_dev_full) {
  for (const e2e_case& c : chart_file_cases()) {
    if (writes_to_full_device(c)) check_case(binary, c);
  }
}

}  // namespace

namespace {

// --within and --fst on m4's groups, worked by hand: He 0.65, 0.35, 0.575
// and 0.425 have the mean 0.5; group 1 (A) leaves the mean 0.45, group 2 (B
// and C) 0.5375, group 4 (C and D) 0.5, and group 3 removes nothing.
const std::string m4_within = "A 0.65\nB 0.35\nC 0.575\nD 0.425\n";
// With F_ST 0.5: aggregate (between + within) / 2, 5:1 (5 between + within) / 6.
const std::string g4_combined =
    "group\tbetween_percent\twithin_percent\taggregate_percent\tfive_to_one_percent\t"
    "rank_between\trank_aggregate\trank_five_to_one\n"
    "1\t30.000000\t10.000000\t20.000000\t26.666667\t3\t2\t3\n"
    "2\t40.000000\t-7.500000\t16.250000\t32.083333\t2\t3\t2\n"
    "3\t0.000000\t0.000000\t0.000000\t0.000000\t4\t4\t4\n"
    "4\t90.000000\t0.000000\t45.000000\t75.000000\t1\t1\t1\n";
// The figures of g4_combined with two decimals. For group 1, with 30 between and 10 within, the
// aggregate is 40 / 2 = 20 and five to one gives (150 + 10) / 6 = 26.67. For group 2, with 40 and
// -7.5, they are 16.25 and 32.08. So group 1 is ahead in the aggregate and group 2 in five to one,
// and the rank columns cannot be mixed up unnoticed.
const std::string g4_table =
    "Within and between, in percent:\n"
    "group  between  within  aggregate  five_to_one  rank_between  rank_aggregate  "
    "rank_five_to_one\n"
    "1        30.00   10.00      20.00        26.67             3               2"
    "                 3\n"
    "2        40.00   -7.50      16.25        32.08             2               3"
    "                 2\n"
    "3         0.00    0.00       0.00         0.00             4               4"
    "                 4\n"
    "4        90.00    0.00      45.00        75.00             1               1"
    "                 1\n";

TEST(divpool, within_and_between) {
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"overlapping groups and a group of size 0", {"--within=w.txt", "--fst=0.5", "m.txt"}, "",
       {{"m.txt", m4}, {"groups.txt", g4}, {"w.txt", m4_within}},
       g4_out + saved + g4_table + "The results were saved to the file g_combined.txt\n\n", "", 0,
       {{"g_output.txt", g4_report}, {"g_combined.txt", g4_combined}}},
      {"--fst alone", {"--fst=0.5", "m.txt"}, "", {{"m.txt", m4}, {"groups.txt", g4}}, "",
       bad_option("--fst needs --within"), 1, {{"g_output.txt", std::nullopt}}},
      // The groups first, then the within file, both before the calculation.
      {"a within file with an element twice", {"--within=w.txt", "m.txt"}, "",
       {{"m.txt", m4}, {"groups.txt", g4}, {"w.txt", m4_within + "B 0.5\n"}},
       "Error in the within file w.txt, line 5: B is listed twice (first in line 2)!\n", "", 1,
       {{"g_output.txt", std::nullopt}, {"g_combined.txt", std::nullopt}}},
      {"a groups file at fault as well", {"--within=w.txt", "m.txt"}, "",
       {{"m.txt", m4}, {"groups.txt", "x\n"}, {"w.txt", "A\n"}},
       "The group number is not correct!\n", "", 1, {{"g_output.txt", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

#ifdef DIV_ELEMENT_COMBINED
// Each breed of the bundled example a group of its own: divdrop's combined
// file, the groups numbered.
TEST(divpool, a_group_of_one_scores_as_its_element) {
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"breeds12.txt", "breeds12_within.txt"});
  // Twelve groups of one breed each. Their order has to be that of the rows in divdrop's file,
  // because the comparison below pairs group k with row k.
  dir.write("groups.txt",
            "12\n1 1 1 1 1 1 1 1 1 1 1 1\nAngus Hereford Limousin Charolais Jersey Holstein "
            "Simmental Brahman Highland Galloway Dexter Salers\n");
  const program_run run = run_program(
      binary, {"--within=breeds12_within.txt", "--fst=0.1", "breeds12.txt"}, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  std::istringstream element_file(file_bytes(DIV_ELEMENT_COMBINED));
  std::string expected;
  int row = 0;
  for (std::string line; std::getline(element_file, line); ++row) {
    // Only the first column may differ: the header says "group" and a row has its number where
    // divdrop has the breed's name. Everything from the first tab on is taken over unchanged, so
    // each line of that file needs a tab.
    const std::string first = row == 0 ? "group" : std::to_string(row);
    expected += first + line.substr(line.find('\t')) + "\n";
  }
  // The header and twelve breeds. This also catches a file that is empty or cut short before its
  // text is compared.
  EXPECT_EQ(row, 13);
  EXPECT_EQ(dir.read("g_combined.txt"), expected);
}
#endif

// A groups file names a name with a blank in double quotes when the matrix
// is of another format: the losses of the same set whose name has none.
TEST(divpool, a_name_with_a_blank) {
  // The same distances as m4 with the first element renamed. A comma ends a cell here, so a name
  // may contain a blank.
  const std::string csv = ",Red Poll,B,C,D\nRed Poll,0,1,4,6\nB,1,0,2,5\nC,4,2,0,3\nD,6,5,3,0\n";
  // In this format a blank ends a name, so the element is written without one.
  const std::string square = "4\nRedPoll 0 1 4 6\nB 1 0 2 5\nC 4 2 0 3\nD 6 5 3 0\n";
  // Groups 1 and 2 lose what they lose in m4. Group 3 takes away C and the renamed element and
  // leaves B and D at distance 5, a loss of 5 of 10.
  const std::string out =
      "Diversity of ensemble: 10.000000\n"
      "Marginal diversity of group 1: 3.000000 or 30.00 p.c.\n"
      "Marginal diversity of group 2: 4.000000 or 40.00 p.c.\n"
      "Marginal diversity of group 3: 5.000000 or 50.00 p.c.\n" +
      saved;
  const std::string losses = header +
                             "Set V(S)\t10.000000\n"
                             "1       \t7.000000\t3.000000\t30.00\n"
                             "2       \t6.000000\t4.000000\t40.00\n"
                             "3       \t5.000000\t5.000000\t50.00\n";
  // Quotes join the two words only when the matrix is of a format whose names may have blanks.
  // Beside a square matrix the same file is read word by word, so the program looks for a name
  // that begins with the quote and does not find it.
  const std::string quoted = "3\n1\t2\t2\n\"Red Poll\"\nB\tC\nC \"Red Poll\"\n";
  const std::vector<e2e_case> cases = {
      row("quoted in the groups file", {"--format=csv", "m.csv"}, "",
          {{"m.csv", csv}, {"groups.txt", quoted}}, out, "", 0, {{"g_output.txt", losses}}),
      row("the same set, its name without a blank", {"m.txt"}, "",
          {{"m.txt", square}, {"groups.txt", "3\n1\t2\t2\nRedPoll\nB\tC\nC RedPoll\n"}}, out, "", 0,
          {{"g_output.txt", losses}}),
      row("an unclosed quote", {"--format=csv", "m.csv"}, "",
          {{"m.csv", csv}, {"groups.txt", "2\n1\t1\nB\n\"Red Poll\n"}},
          "In group 2, the quote of \"Red Poll is not closed!\n", "", 1,
          {{"g_output.txt", std::nullopt}}),
      row("a square matrix reads no quotes", {"m.txt"}, "",
          {{"m.txt", square}, {"groups.txt", quoted}}, "\"Red was not found!\n", "", 1,
          {{"g_output.txt", std::nullopt}}),
  };
  for (const e2e_case& c : cases) check_case(binary, c);
}

// The bundled example, its rows under a header of its names as a
// spreadsheet writes them (each distance's text as it is), gives the square
// file's console and report.
TEST(divpool, the_bundled_example_as_csv) {
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"pool40.txt", "groups.txt"});
  std::istringstream square(file_bytes(std::string(DIV_EXAMPLES) + "/pool40.txt"));
  std::string line;
  // Skips the first line, the number of elements, which the CSV form does not have.
  std::getline(square, line);
  std::string names;
  std::string rows;
  // Each row of the square file gives its name to both the header and the start of its own line.
  // The header begins with a comma, an empty cell above the column of names.
  while (std::getline(square, line)) {
    std::istringstream cells(line);
    std::string cell;
    // Cells are moved as text and not read as numbers, so no distance can change by being rounded
    // and printed again.
    cells >> cell;
    names += "," + cell;
    rows += cell;
    while (cells >> cell) rows += "," + cell;
    rows += "\n";
  }
  dir.write("pool40.csv", names + "\n" + rows);
  // The square file's run gives the texts to compare with.
  const program_run expected = run_program(binary, {"--exact", "pool40.txt"}, "", dir.path());
  ASSERT_EQ(expected.status, 0) << expected.out;
  // Read now because the runs below write their report to the same file.
  const std::optional<std::string> report = dir.read("g_output.txt");
  // "auto" has to recognise the format from the file and then give the same results as when it is
  // named.
  for (const char* format : {"--format=csv", "--format=auto"}) {
    SCOPED_TRACE(format);
    const program_run run = run_program(binary, {"--exact", format, "pool40.csv"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Lines with the calculation time differ between any two runs, so they are taken out of both
    // consoles.
    EXPECT_EQ(without_lines_starting(run.out, {"calculation time"}),
              without_lines_starting(expected.out, {"calculation time"}));
    EXPECT_EQ(dir.read("g_output.txt"), report);
  }
}

}  // namespace
