// divdrop run as a user runs it, on small matrix files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "console_frame.h"
#include "e2e.h"
#include "element_losses.h"
#include "matrix_file.h"
#include "reference.h"

namespace {

// Each test in this file starts this one program. The anonymous namespaces reopened further down
// are the same namespace within one source file, so the constant and the helpers defined here stay
// visible to the tests at the end.
const std::string binary = program_binary("DIVDROP_BINARY", DIVDROP_BINARY);

// The set worked by hand throughout: A-B is 1, A-C is 2, B-C is 3. The closest pair is A-B, so
// V(S) is the larger of V without A (B-C, 3) and V without B (A-C, 2), plus 1, which gives 4.
// Without A 3 remains, without B 2, and without C 1, so the losses are 1, 2 and 3, or 25, 50 and
// 75 percent of 4.
const std::string abc = "3\nA\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n";

// The console's whole text for abc, up to the point where the report is confirmed. The timing line
// is spelled out as 0 s., which holds while the run takes less than a second; tests with longer
// runs strip such lines instead of comparing them.
const std::string abc_out =
    "\nDiversity of set: 4.000000 \n"
    "Marginal diversity of A: 1.000000 or 25.00 percent\n"
    "Marginal diversity of B: 2.000000 or 50.00 percent\n"
    "Marginal diversity of C: 3.000000 or 75.00 percent\n"
    "calculation time: 0 s.\n";
// Kept apart from abc_out because the two do not always come together: when the report cannot be
// written, the figures are still expected on the console but this line is not. The blank line at
// its end is part of the text.
const std::string saved = "The results were saved to the file m_output.txt\n\n";
// The report's columns are V(S-i), the loss and the loss in percent, so A's row is 3, 4 - 3 = 1
// and 1 / 4 = 25.00. The padding blanks in the header and after V(S) belong to the expected bytes
// and must stay if these strings are reformatted.
const std::string abc_report =
    "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n"
    "V(S)  \t4.000000\n"
    "A\t3.000000\t1.000000\t25.00\n"
    "B\t2.000000\t2.000000\t50.00\n"
    "C\t1.000000\t3.000000\t75.00\n";
const std::string prompt = "Enter the name of inputfile:\n";
// No line end follows this text, so it stands last in the expected output of interactive cases. It
// is expected when no argument remains after the options; a run given two arguments prompts for
// the name but is expected to end without it.
const std::string quit = "Press enter to quit...";
// Planted as the report before a run. A case that must fail expects it back unchanged, and a case
// that succeeds expects it gone, so its words must not occur in a real report.
const std::string earlier = "an earlier report\n";

// n elements e1..en at one common distance.
std::string uniform(int n, const char* d) {
  // With one common distance d every step of the recursion adds d, down to the last pair, so V(S)
  // is (n - 1) * d and each element's loss is d. For n = 30 and d = 1 that is 29, 28 without an
  // element, and 1 / 29 = 3.45 percent.
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    text += "e" + std::to_string(i + 1);
    // The distance is passed as text and goes into the file as given, so a caller can write "-0.5"
    // or "0" without any formatting in between. The diagonal gets 0.
    for (int j = 0; j < n; ++j) text += std::string(" ") + (i == j ? "0" : d);
    text += "\n";
  }
  return text;
}

// The figures come in as finished text, not as numbers: the caller states the rounded result, so
// the test does not repeat the program's own arithmetic or formatting. For uniform(64, "0.5") they
// are 31.500000, 0.500000 and 1.59, since 0.5 / 31.5 is 1.587 percent.
std::string uniform_out(int n, const char* v, const char* dv, const char* percent) {
  std::string out = std::string("\nDiversity of set: ") + v + " \n";
  for (int i = 0; i < n; ++i) {
    out += "Marginal diversity of e" + std::to_string(i + 1) + ": " + dv + " or " + percent +
           " percent\n";
  }
  return out + "calculation time: 0 s.\n";
}

// Takes one figure more than uniform_out: vw is V without the element, which the report shows and
// the console does not. For 30 elements at distance 1 the row of e1 reads 28.000000, 1.000000 and
// 3.45 under a V(S) of 29.000000.
std::string uniform_report(int n, const char* v, const char* vw, const char* dv,
                           const char* percent) {
  std::string report =
      "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\nV(S)  \t" + std::string(v) + "\n";
  for (int i = 0; i < n; ++i) {
    report += "e" + std::to_string(i + 1) + "\t" + vw + "\t" + dv + "\t" + percent + "\n";
  }
  return report;
}

// Each row gives a name, the arguments, the text typed on standard input, the files present
// before, then the expected output, error text and status, and the files expected afterwards,
// where std::nullopt stands for no file. Further fields name directories and symbolic links to
// make first. The order of the fields matters, as the rows are filled by position.
TEST(divdrop, end_to_end) {
  // Percentages of a set with V(S) = 0 divide zero by zero. In the row with -0, all distances
  // compare equal, so A-B is taken first; without A the pair B-C gives 0, without B the pair A-C
  // gives -0, and larger_of returns its second argument on a tie. V(S) is then -0 + -0 = -0, A's
  // loss is -0 - 0 = -0, and B's is -0 - -0 = 0.
  const std::string nan = nan_text();
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"one argument", {"m.txt"}, "", {{"m.txt", abc}}, abc_out + saved, "", 0,
       {{"m_output.txt", abc_report}}},
      {"no argument: prompt and final wait", {}, "m.txt\n\n", {{"m.txt", abc}},
       prompt + abc_out + saved + quit, "", 0, {{"m_output.txt", abc_report}}},
      {"typed name with more words", {}, "  m.txt more words\nx\n", {{"m.txt", abc}},
       prompt + abc_out + saved + quit, "", 0, {{"m_output.txt", abc_report}}},
      {"two arguments: both ignored, no final wait", {"x.txt", "y.txt"}, "m.txt\n",
       {{"m.txt", abc}}, prompt + abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"an argument with a blank", {"m.txt ignored"}, "", {{"m.txt", abc}}, abc_out + saved,
       "", 0, {{"m_output.txt", abc_report}}},
      {"a file name with a blank", {"my matrix.txt"}, "", {{"my matrix.txt", abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a file name with a blank, white space around it", {" my matrix.txt\t"}, "",
       {{"my matrix.txt", abc}, {"my", "x\n"}}, abc_out + saved, "", 0,
       {{"m_output.txt", abc_report}}},
      {"no file of the whole argument: its first word", {"my matrix.txt"}, "", {{"my", abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a typed name with a blank", {}, "my matrix.txt\r\n\n", {{"my matrix.txt", abc}},
       prompt + abc_out + saved + quit, "", 0, {{"m_output.txt", abc_report}}},
      {"a long file name", {"a-matrix-file-whose-name-is-far-longer-than-twenty-bytes.txt"}, "",
       {{"a-matrix-file-whose-name-is-far-longer-than-twenty-bytes.txt", abc}}, abc_out + saved,
       "", 0, {{"m_output.txt", abc_report}}},
      {"an earlier report is replaced", {"m.txt"}, "",
       {{"m.txt", abc}, {"m_output.txt", earlier + earlier + earlier + earlier}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"missing file", {"none.txt"}, "", {{"m_output.txt", earlier}}, "",
       "none.txt: " + missing_file_text() + "\n", 1, {{"m_output.txt", earlier}}},
      {"missing file, interactive", {}, "none.txt\n\n", {}, prompt + quit,
       "none.txt: " + missing_file_text() + "\n", 1, {{"m_output.txt", std::nullopt}}},
      {"empty argument", {""}, "", {}, "Error: no input file name was given!\n", "", 1, {}},
      {"input ends before a name", {}, " \n", {},
       prompt + "Error: no input file name was given!\n" + quit, "", 1, {}},
      {"bad dimension", {"m.txt"}, "", {{"m.txt", "x\n"}, {"m_output.txt", earlier}},
       "Error: the matrix dimension is not correct!\n", "", 1, {{"m_output.txt", earlier}}},
      {"dimension below 2", {"m.txt"}, "", {{"m.txt", "1\nA 0\n"}},
       "Error: the matrix dimension is less then 2\n", "", 1, {{"m_output.txt", std::nullopt}}},
      {"a value that is not a number", {"m.txt"}, "",
       {{"m.txt", "3\nA 0 1 2\nB 1 0 x\nC 2 3 0\n"}},
       "Problems by reading the matrix: line 2 column 3!\n", "", 1,
       {{"m_output.txt", std::nullopt}}},
      {"two elements", {"m.txt"}, "", {{"m.txt", "2\nA 0 1\nB 1 0\n"}, {"m_output.txt", earlier}},
       "Impossible to compute the marginal divercity:\n the matrix dimension is less then 3\n",
       "", 1, {{"m_output.txt", earlier}}},
      {"two elements, interactive", {}, "m.txt\n\n", {{"m.txt", "2\nA 0 1\nB 1 0\n"}},
       prompt +
           "Impossible to compute the marginal divercity:\n the matrix dimension is less then "
           "3\n" +
           quit,
       "", 1, {}},
      {"31 elements are refused with status 0", {"m.txt"}, "",
       {{"m.txt", uniform(31, "1")}}, "Error: the matrix dimension exceeds 30!\n", "", 0,
       {{"m_output.txt", std::nullopt}}},
      {"30 elements", {"m.txt"}, "", {{"m.txt", uniform(30, "1")}},
       uniform_out(30, "29.000000", "1.000000", "3.45") + saved, "", 0,
       {{"m_output.txt", uniform_report(30, "29.000000", "28.000000", "1.000000", "3.45")}}},
      {"all distances zero", {"m.txt"}, "", {{"m.txt", uniform(3, "0")}},
       uniform_out(3, "0.000000", "0.000000", nan.c_str()) + saved, "", 0,
       {{"m_output.txt", uniform_report(3, "0.000000", "0.000000", "0.000000", nan.c_str())}}},
      {"the larger of 0 and -0 is the second: V is -0", {"m.txt"}, "",
       {{"m.txt", "3\nA 0 -0 -0\nB -0 0 0\nC -0 0 0\n"}},
       "\nDiversity of set: -0.000000 \n"
       "Marginal diversity of A: -0.000000 or " + nan + " percent\n"
       "Marginal diversity of B: 0.000000 or " + nan + " percent\n"
       "Marginal diversity of C: 0.000000 or " + nan + " percent\n"
       "calculation time: 0 s.\n" + saved, "", 0,
       {{"m_output.txt",
         "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n"
         "V(S)  \t-0.000000\n"
         "A\t0.000000\t-0.000000\t" + nan + "\n"
         "B\t-0.000000\t0.000000\t" + nan + "\n"
         "C\t-0.000000\t0.000000\t" + nan + "\n"}}},
      {"a set whose diversity is -1 is a result", {"m.txt"}, "",
       {{"m.txt", uniform(3, "-0.5")}},
       uniform_out(3, "-1.000000", "-0.500000", "50.00") + saved, "", 0,
       {{"m_output.txt", uniform_report(3, "-1.000000", "-0.500000", "-0.500000", "50.00")}}},
      {"report cannot be opened", {"m.txt"}, "", {{"m.txt", abc}}, abc_out,
       "m_output.txt: " + directory_text() + "\n", 1, {}, {"m_output.txt"}},
      {"a byte-order mark is passed over", {"m.txt"}, "", {{"m.txt", "\xEF\xBB\xBF" + abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"byte 255 belongs to a name", {"m.txt"}, "",
       {{"m.txt", "3\n\xff\t0\t1\t2\nB\xff" "b\t1\t0\t3\nC\t2\t3\t0\n"}},
       "\nDiversity of set: 4.000000 \n"
       "Marginal diversity of \xff: 1.000000 or 25.00 percent\n"
       "Marginal diversity of B\xff" "b: 2.000000 or 50.00 percent\n"
       "Marginal diversity of C: 3.000000 or 75.00 percent\n"
       "calculation time: 0 s.\n" + saved, "", 0,
       {{"m_output.txt",
         "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n"
         "V(S)  \t4.000000\n"
         "\xff\t3.000000\t1.000000\t25.00\n"
         "B\xff" "b\t2.000000\t2.000000\t50.00\n"
         "C\t1.000000\t3.000000\t75.00\n"}}},
      {"distances too large to be added up", {"m.txt"}, "",
       {{"m.txt", "3\nA 0 1e308 1e308\nB 1e308 0 1e308\nC 1e308 1e308 0\n"},
        {"m_output.txt", earlier}},
       "Error: the distances are too large to be added up: the largest is 1e+308!\n", "", 1,
       {{"m_output.txt", earlier}}},
      // Refused before the matrix is read.
      {"the report over the input", {"m_output.txt"}, "", {{"m_output.txt", abc}},
       "Error: the report m_output.txt would overwrite the input file m_output.txt!\n", "", 1,
       {{"m_output.txt", abc}}},
      {"the report over the input, another spelling, interactive", {}, "./m_output.txt\n\n",
       {{"m_output.txt", abc}},
       prompt + "Error: the report m_output.txt would overwrite the input file ./m_output.txt!\n" +
           quit,
       "", 1, {{"m_output.txt", abc}}},
      // Written through the link, which stays: the file it names changes.
      {"a report that is a symbolic link", {"m.txt"}, "", {{"m.txt", abc}, {"real.txt", earlier}},
       abc_out + saved, "", 0, {{"real.txt", abc_report}}, {}, {{"m_output.txt", "real.txt"}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
  // Refused as a plain write would refuse it, where this user cannot write
  // it; replaced otherwise.
  e2e_case read_only{"a read-only earlier report",
                     {"m.txt"},
                     "",
                     {{"m.txt", abc}, {"m_output.txt", earlier}},
                     abc_out + saved,
                     "",
                     0,
                     {{"m_output.txt", abc_report}}};
  // Set by name because the positional list above stops at the files expected afterwards; the
  // other fields keep their defaults. The report is planted with its earlier text and then made
  // read-only.
  read_only.read_only = {"m_output.txt"};
  // An empty text means this user can write such a file anyway, and the expectations set above, a
  // replaced report, stand. Otherwise the figures are still expected on the console, without the
  // confirmation, and the refusal goes to the error stream with status 1.
  if (!read_only_text().empty()) {
    read_only.out = abc_out;
    read_only.err = "m_output.txt: " + read_only_text() + "\n";
    read_only.status = 1;
    read_only.after = {{"m_output.txt", earlier}};
  }
  check_case(binary, read_only);
}

// A disk that fills leaves the earlier report whole, and no partial file.
TEST(divdrop, a_full_disk_leaves_the_earlier_report) {
  // The property rests on how report_file works: it writes to a new file beside the target and
  // moves it into place in close(), once it is whole. Writing straight over the target would lose
  // the earlier report as soon as the disk filled.
  check_full_disk(binary, {"m.txt"}, {{"m.txt", abc}, {"m_output.txt", earlier}}, "m_output.txt");
}

// A write that fails is a failure, not a saved report.
TEST(divdrop, write_errors_on_dev_full) {
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"report on a full disk", {"m.txt"}, "", {{"m.txt", abc}}, abc_out,
       "m_output.txt: " + full_device_text() + "\n", 1, {}, {}, {{"m_output.txt", "/dev/full"}}},
      {"console on a full disk", {"m.txt"}, "", {{"m.txt", abc}}, "",
       "Error: the console output could not be written: " + full_device_text() + "\n", 1,
       {{"m_output.txt", abc_report}}, {}, {}, "/dev/full"},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Shared by the messages for bad options and by the check of --help, so a change in the program's
// usage line has to be made here once. The test of an empty replicates file name further down
// spells the line out again.
const std::string usage = "Usage: divdrop [OPTION]... [MATRIX_FILE]\n";

// A bad option's message, then the usage line, on the error stream.
std::string bad_option(const std::string& message) {
  // Three lines in a fixed order: the program's name with the message, the usage line, and the
  // pointer to --help. The rows below expect them on the error stream with nothing on standard
  // output, which also shows that no prompt was printed before the option was refused.
  return "divdrop: " + message + "\n" + usage + "Try 'divdrop --help' for more information.\n";
}

// The rows fall into three groups: options that must not change a byte of the result, options
// refused before anything is read, and sizes or memory limits that end a run with an error.
// Refused rows often plant an earlier report or expect none, to show that the run stopped before
// it touched the file.
TEST(divdrop, options) {
  check_help_and_version(binary, "divdrop", usage);
  // An option too wide for the column has its help on the next line.
  EXPECT_NE(run_program(binary, {"--help"}, "", ".")
                .out.find("\n  --replicate-time-limit=DURATION\n"
                          "                         with --exact and --replicates, stop each"),
            std::string::npos);
  // A fixed seed, so every run of the test works on the same matrix.
  std::mt19937_64 random(30);
  // Random distances are needed where the memory limit is the point. In a uniform matrix the pairs
  // tie, so the closest pair is the set's two lowest elements and diversity_memo meets just one
  // element plus a tail of the others: for 30 elements 2 subsets of size 29, 3 of size 28, and 435
  // in all. Random distances lead to far more distinct subsets.
  const std::string random30 = matrix_text(random_matrix(matrix_kind::random_doubles, 30, random));
  // Not run by itself, hence the empty name and arguments. Its files, output and expected report
  // are reused by the rows that compute 30 elements with --exact or with 1 or 8 threads, so all of
  // them are held to the very same bytes.
  const e2e_case thirty = {
      "",
      {},
      "",
      {{"m.txt", uniform(30, "1")}},
      uniform_out(30, "29.000000", "1.000000", "3.45") + saved,
      "",
      0,
      {{"m_output.txt", uniform_report(30, "29.000000", "28.000000", "1.000000", "3.45")}}};
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"--exact: the same bytes", {"--exact", "m.txt"}, "", {{"m.txt", abc}}, abc_out + saved, "",
       0, {{"m_output.txt", abc_report}}},
      {"every option: the same bytes", {"--exact", "--memory=64M", "--threads=3", "m.txt"}, "",
       {{"m.txt", abc}}, abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a value as the next argument", {"--memory", "64M", "--threads", "2", "m.txt"}, "",
       {{"m.txt", abc}}, abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"-- ends the options", {"--exact", "--", "--m.txt"}, "", {{"--m.txt", abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"an option after the file name", {"m.txt", "--exact"}, "m.txt\n",
       {{"m.txt", abc}, {"m_output.txt", earlier}}, "",
       bad_option("option '--exact' after the file name: options come before the file name"), 1, {{"m_output.txt", earlier}}},
      {"an option and its value after the file name", {"--exact", "m.txt", "--threads=4"}, "",
       {{"m.txt", abc}}, "", bad_option("option '--threads' after the file name: options come before the file name"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"an unknown option after the file name is an argument", {"m.txt", "--bogus"}, "m.txt\n",
       {{"m.txt", abc}}, prompt + abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"after --, an option is an argument", {"--", "m.txt", "--exact"}, "m.txt\n",
       {{"m.txt", abc}}, prompt + abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"the chart's file as a word of its own", {"--svg", "c.svg", "m.txt"}, "", {{"m.txt", abc}},
       "", bad_option("option '--svg' takes its file as --svg=FILE"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"--exact alone: prompt and final wait", {"--exact"}, "m.txt\n\n", {{"m.txt", abc}},
       prompt + abc_out + saved + quit, "", 0, {{"m_output.txt", abc_report}}},
      {"--exact and two arguments: prompt, no final wait", {"--exact", "x.txt", "y.txt"},
       "m.txt\n", {{"m.txt", abc}}, prompt + abc_out + saved, "", 0,
       {{"m_output.txt", abc_report}}},
      {"an unknown option, before anything is read", {"--bogus", "m.txt"}, "",
       {{"m.txt", abc}, {"m_output.txt", earlier}}, "", bad_option("unknown option '--bogus'"), 1,
       {{"m_output.txt", earlier}}},
      {"an unknown option alone: no prompt, no wait", {"--bogus"}, "m.txt\n\n", {{"m.txt", abc}},
       "", bad_option("unknown option '--bogus'"), 1, {{"m_output.txt", std::nullopt}}},
      {"a value for --exact", {"--exact=yes", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("option '--exact' takes no value"), 1, {{"m_output.txt", std::nullopt}}},
      {"--memory without its value", {"--memory"}, "", {}, "",
       bad_option("option '--memory' needs a value (--memory=SIZE)"), 1, {}},
      {"a bad size", {"--memory=12X", "m.txt"}, "", {{"m.txt", abc}, {"m_output.txt", earlier}},
       "", bad_option("invalid size '12X' for --memory (a number of bytes, or with K, M, G or T)"),
       1, {{"m_output.txt", earlier}}},
      {"a size of zero", {"--memory=0", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("invalid size '0' for --memory (a number of bytes, or with K, M, G or T)"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"a bad thread count, interactive", {"--threads=0"}, "m.txt\n\n", {{"m.txt", abc}}, "",
       bad_option("invalid number of threads '0' for --threads (1 to 1024)"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"a thread count that is not a number", {"--threads=2x", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("invalid number of threads '2x' for --threads (1 to 1024)"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"30 elements with --exact", {"--exact", "m.txt"}, "", thirty.files, thirty.out, "", 0,
       thirty.after},
      {"30 elements with --threads=1", {"--threads=1", "m.txt"}, "", thirty.files, thirty.out, "",
       0, thirty.after},
      {"30 elements with --threads=8", {"--exact", "--threads=8", "m.txt"}, "", thirty.files,
       thirty.out, "", 0, thirty.after},
      {"31 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", uniform(31, "1")}},
       uniform_out(31, "30.000000", "1.000000", "3.33") + saved, "", 0,
       {{"m_output.txt", uniform_report(31, "30.000000", "29.000000", "1.000000", "3.33")}}},
      {"45 elements with --exact --threads=1", {"--exact", "--threads=1", "m.txt"}, "",
       {{"m.txt", uniform(45, "1")}}, uniform_out(45, "44.000000", "1.000000", "2.27") + saved,
       "", 0,
       {{"m_output.txt", uniform_report(45, "44.000000", "43.000000", "1.000000", "2.27")}}},
      {"45 elements with --exact --threads=8", {"--exact", "--threads=8", "m.txt"}, "",
       {{"m.txt", uniform(45, "1")}}, uniform_out(45, "44.000000", "1.000000", "2.27") + saved,
       "", 0,
       {{"m_output.txt", uniform_report(45, "44.000000", "43.000000", "1.000000", "2.27")}}},
      {"64 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", uniform(64, "0.5")}},
       uniform_out(64, "31.500000", "0.500000", "1.59") + saved, "", 0,
       {{"m_output.txt", uniform_report(64, "31.500000", "31.000000", "0.500000", "1.59")}}},
      {"65 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", uniform(65, "1")}},
       uniform_out(65, "64.000000", "1.000000", "1.56") + saved, "", 0,
       {{"m_output.txt", uniform_report(65, "64.000000", "63.000000", "1.000000", "1.56")}}},
      {"1025 elements with --exact", {"--exact", "m.txt"}, "",
       {{"m.txt", uniform(1025, "1")}, {"m_output.txt", earlier}},
       "Error: --exact computes sets of up to 1024 elements; this matrix has 1025!\n", "", 1,
       {{"m_output.txt", earlier}}},
      {"1025 elements with --exact, interactive", {"--exact"}, "m.txt\n\n",
       {{"m.txt", uniform(1025, "1")}},
       prompt + "Error: --exact computes sets of up to 1024 elements; this matrix has 1025!\n" +
           quit,
       "", 1, {{"m_output.txt", std::nullopt}}},
      {"a memory limit too small at 64 elements", {"--exact", "--memory=1M", "m.txt"}, "",
       {{"m.txt", uniform(64, "1")}, {"m_output.txt", earlier}}, memory_message("1M", "32M"), "",
       1, {{"m_output.txt", earlier}}},
      {"a memory limit too small without --exact", {"--memory=1536K", "m.txt"}, "",
       {{"m.txt", random30}, {"m_output.txt", earlier}}, memory_message("1536K", "32M"), "", 1,
       {{"m_output.txt", earlier}}},
      {"--time-limit on a set done in time: the same bytes", {"--exact", "--time-limit=1h", "m.txt"},
       "", {{"m.txt", abc}}, abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a bad duration", {"--exact", "--time-limit=5x", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("invalid duration '5x' for --time-limit (a number of seconds, or with s, m or h)"),
       1, {{"m_output.txt", std::nullopt}}},
      {"a bad duration of each replicate", {"--replicate-time-limit=0", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("invalid duration '0' for --replicate-time-limit (a number of seconds, or with s, m or h)"),
       1, {{"m_output.txt", std::nullopt}}},
      {"a duration of the options' number form", {"--exact", "--time-limit=2.5e1s", "m.txt"}, "",
       {{"m.txt", abc}}, abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a hexadecimal duration", {"--exact", "--time-limit=0x10", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("invalid duration '0x10' for --time-limit (a number of seconds, or with s, m or h)"),
       1, {{"m_output.txt", std::nullopt}}},
      // An option that would do nothing is refused, with what it needs.
      {"--time-limit without --exact", {"--time-limit=1", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("--time-limit needs --exact"), 1, {{"m_output.txt", std::nullopt}}},
      {"--replicate-time-limit without --exact", {"--replicates=m.txt", "--replicate-time-limit=1", "m.txt"},
       "", {{"m.txt", abc}}, "", bad_option("--replicate-time-limit needs --exact"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"--replicate-time-limit without --replicates", {"--exact", "--replicate-time-limit=1", "m.txt"},
       "", {{"m.txt", abc}}, "", bad_option("--replicate-time-limit needs --replicates"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"--replicate-time-limit alone", {"--replicate-time-limit=1", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("--replicate-time-limit needs --exact and --replicates"), 1,
       {{"m_output.txt", std::nullopt}}},
      // Wrappers add --threads and --memory: their last counts.
      {"--threads and --memory twice: the last counts",
       {"--threads=1", "--memory=1K", "--threads=2", "--memory=1G", "m.txt"}, "", {{"m.txt", abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"any other option twice is refused", {"--svg=a.svg", "--svg=b.svg", "m.txt"}, "",
       {{"m.txt", abc}}, "", bad_option("option '--svg' given twice: it is taken once"), 1,
       {{"m_output.txt", std::nullopt}, {"a.svg", std::nullopt}, {"b.svg", std::nullopt}}},
      {"a memory limit too small, interactive", {"--memory=1M"}, "m.txt\n\n",
       {{"m.txt", random30}}, prompt + memory_message("1M", "32M") + quit, "", 1,
       {{"m_output.txt", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Inputs far beyond what a matrix file normally holds: a message or a
// normal result, never a crash or unbounded memory.
TEST(divdrop, large_and_degenerate_inputs) {
  // A million line ends, used once as a whole file, where no dimension is ever found, and once
  // before, between and after the rows of abc, where the result must be that of plain abc.
  const std::string blank_lines(1000000, '\n');
  const std::string long_name(255, 'n');
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"a dimension in the billions", {"m.txt"}, "", {{"m.txt", "5000000000\nA 0 1\n"}},
       "Error: not enough memory for a matrix of dimension 5000000000!\n", "", 1, {}},
      {"a dimension beyond 64 bits is quoted as written", {"m.txt"}, "",
       {{"m.txt", "000099999999999999999999\nA 0 1\n"}},
       "Error: not enough memory for a matrix of dimension 000099999999999999999999!\n", "", 1,
       {}},
      {"a header that promises more rows than the file holds", {"m.txt"}, "",
       {{"m.txt", "1000000000\nA 0 1\nB 1 0\n"}},
       "Problems by reading the matrix: line 1 column 3!\n", "", 1, {}},
      {"a million blank lines", {"m.txt"}, "", {{"m.txt", blank_lines}},
       "Error: the matrix dimension is not correct!\n", "", 1, {}},
      {"a million blank lines between rows", {"m.txt"}, "",
       {{"m.txt", "3\n" + blank_lines + "A\t0\t1\t2\n" + blank_lines + "B\t1\t0\t3\nC\t2\t3\t0\n" +
                      blank_lines}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}}},
      {"a name of 255 bytes", {"m.txt"}, "",
       {{"m.txt", "3\nA 0 1 2\n" + long_name + " 1 0 3\nC 2 3 0\n"}},
       "Error: the name in line 2 is longer than 10 characters!\n", "", 1,
       {{"m_output.txt", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// --svg: the bar chart beside the report, only when asked for.
std::vector<e2e_case> chart_file_cases() {
  // The chart's default name, taken when --svg has no value. The first row also expects that this
  // file does not exist when the option is not given.
  const std::string svg = "m_output.svg";
  const std::string chart_saved = "The chart was saved to the file m_output.svg\n";
  // Pieces that the chart must contain, not the whole file, so its layout can change without
  // touching this list. The three percentages are the losses of C, B and A from abc, and the
  // closing tag with its line end shows that the file was written to its end.
  const std::vector<std::string> abc_chart = {
      "viewBox=\"0 0 ",
      "<title>Loss of diversity without each element, V(S) = 4.000000</title>",
      ">75.00%</text>",
      ">50.00%</text>",
      ">25.00%</text>",
      ">C</text>",
      ">dV(i) in percent of V(S)</text>",
      "</svg>\n"};
  // abc with an ampersand, a quote, an underscore and a Latin-1 e acute.
  const std::string odd = "3\nR&D\t0\t1\t2\nit's\t1\t0\t3\nx_y\xe9\t2\t3\t0\n";
  // V(S) = -1 + 5 = 4, V(S-A) = 5: dropping A gains 1.
  const std::string gain = "3\nA 0 -1 5\nB -1 0 5\nC 5 5 0\n";
  // Builds one row from the parts that differ between cases. The last parameter, the pieces a file
  // must contain, defaults to none. The strings are taken by value and moved into the case, so
  // callers can pass literals and sums alike.
  auto row = [&](std::string name, std::vector<std::string> args, std::string out, std::string err,
                 int status, std::vector<std::pair<std::string, std::optional<std::string>>> after,
                 std::vector<std::pair<std::string, std::vector<std::string>>> holds = {}) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    // Every row gets all three inputs, whichever one its arguments name. In gain.txt, dropping C
    // leaves A-B at -1, so C's loss is 4 - -1 = 5, or 125 percent, while A and B each have a loss
    // of 4 - 5 = -1, or -25 percent.
    c.files = {{"m.txt", abc}, {"odd.txt", odd}, {"gain.txt", gain}};
    c.out = std::move(out);
    c.err = std::move(err);
    c.status = status;
    c.after = std::move(after);
    c.holds = std::move(holds);
    return c;
  };
  // Not const, as three rows are completed with their links after the list is built.
  std::vector<e2e_case> cases = {
      row("no option, no chart", {"m.txt"}, abc_out + saved, "", 0,
          {{"m_output.txt", abc_report}, {svg, std::nullopt}}),
      row("--svg", {"--svg", "m.txt"}, abc_out + saved + chart_saved, "", 0,
          {{"m_output.txt", abc_report}}, {{svg, abc_chart}}),
      row("a file of the user's name, with --exact", {"--exact", "--svg=c.svg", "m.txt"},
          abc_out + saved + "The chart was saved to the file c.svg\n", "", 0, {{svg, std::nullopt}},
          {{"c.svg", abc_chart}}),
      row("names escaped, Latin-1 read", {"--svg", "odd.txt"},
          "\nDiversity of set: 4.000000 \n"
          "Marginal diversity of R&D: 1.000000 or 25.00 percent\n"
          "Marginal diversity of it's: 2.000000 or 50.00 percent\n"
          "Marginal diversity of x_y\xe9: 3.000000 or 75.00 percent\n"
          "calculation time: 0 s.\n" +
              saved + chart_saved,
          "", 0, {}, {{svg, {">R&amp;D</text>", ">it&apos;s</text>", ">x_y\xc3\xa9</text>"}}}),
      row("a negative loss", {"--svg", "gain.txt"},
          "\nDiversity of set: 4.000000 \n"
          "Marginal diversity of A: -1.000000 or -25.00 percent\n"
          "Marginal diversity of B: -1.000000 or -25.00 percent\n"
          "Marginal diversity of C: 5.000000 or 125.00 percent\n"
          "calculation time: 0 s.\n" +
              saved + chart_saved,
          "", 0, {}, {{svg, {">-25.00%</text>", ">125.00%</text>", "fill=\"#c0504d\""}}}),
      // Refused before the matrix is read, whatever the name the file is given.
      row("--svg over the input", {"--svg=m.txt", "m.txt"},
          "Error: --svg would overwrite the input file m.txt!\n", "", 1,
          {{"m.txt", abc}, {"m_output.txt", std::nullopt}}),
      row("--svg over the input by a hard link", {"--svg=h.txt", "m.txt"},
          "Error: --svg would overwrite the input file m.txt!\n", "", 1, {{"m.txt", abc}}),
      row("--svg over the input by a symbolic link", {"--svg=s.svg", "./m.txt"},
          "Error: --svg would overwrite the input file ./m.txt!\n", "", 1, {{"m.txt", abc}}),
      row("--svg over the report", {"--svg=m_output.txt", "m.txt"},
          "Error: --svg would overwrite the report m_output.txt!\n", "", 1,
          {{"m_output.txt", std::nullopt}}),
      row("chart on a full disk", {"--svg", "m.txt"}, abc_out + saved,
          "m_output.svg: " + full_device_text() + "\n", 1, {{"m_output.txt", abc_report}}),
  };
  // These three statements find their rows by position from the end: the last is the full disk,
  // the fourth from the end the hard link, the third from the end the symbolic link. A row added
  // or moved among the last four shifts them, and the links would then land on the wrong cases
  // without a compile error.
  cases.back().links = {{svg, "/dev/full"}};
  // The pair holds the new name first and the existing file second, as in the symbolic links:
  // h.txt becomes another name of m.txt. The two names differ as text, so the refusal cannot come
  // from comparing the names.
  cases[cases.size() - 4].hard_links = {{"h.txt", "m.txt"}};
  cases[cases.size() - 3].links = {{"s.svg", "m.txt"}};
  return cases;
}

TEST(divdrop, chart_file) {
  for (const e2e_case& c : chart_file_cases()) {
    // This test and the next walk the same list with opposite conditions, so each row runs in
    // exactly one of them.
    if (!writes_to_full_device(c)) check_case(binary, c);
  }
}

// Apart, so that a system without /dev/full skips these rows alone.
TEST(divdrop, chart_file_on_dev_full) {
  for (const e2e_case& c : chart_file_cases()) {
    if (writes_to_full_device(c)) check_case(binary, c);
  }
}

// --replicates: the figures over several matrices of the same set, worked
// by hand on abc (A, B, C lose 1, 2, 3 of V(S) = 4).
TEST(divdrop, replicates) {
  // The summary over the replicates has a file of its own beside the report, so m_output.txt is
  // expected to hold the same bytes as in a run without --replicates.
  const std::string saved_replicates = "The results were saved to the file m_replicates.txt\n\n";
  // Twelve columns. The loss comes from the matrix file itself, while the mean, deviation and
  // points come from the replicates. The rank counts from 1 for the largest loss. The row of V(S)
  // fills the first six and has NA in the other six, since a set has no percentage of itself and
  // no rank.
  const std::string header =
      "element\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\tpercent_mean\tpercent_low\t"
      "percent_high\trank\trank_best\trank_worst\n";
  // Holds the count 2 in its text, so it serves the cases with two replicates; the case with three
  // writes its own heading.
  const std::string heading =
      "\nOver 2 replicates: mean, standard deviation and the 2.5-97.5 % points\n";
  // abc again, its rows in another order: the same set.
  const std::string cab = "3\nC 0 2 3\nA 2 0 1\nB 3 1 0\n";
  // B and C change places: A-C 1, A-B 2, B-C 3; C loses 2 and B 3.
  const std::string swapped = "3\nA 0 2 1\nB 2 0 3\nC 1 3 0\n";
  // Both replicates equal the matrix, so each deviation is 0 and both ends of every interval equal
  // the mean. The second replicate lists its rows as C, A, B: the expected order A, B, C shows
  // that elements are matched by name and printed in the matrix file's order.
  const std::string same_out =
      heading +
      "Diversity of set: 4.000000, sd 0.000000, 4.000000 to 4.000000\n"
      "Marginal diversity of A: 1.000000, sd 0.000000, 1.000000 to 1.000000; 25.00 percent, 25.00 "
      "to 25.00; rank 3 (best 3, worst 3, 3.00 to 3.00)\n"
      "Marginal diversity of B: 2.000000, sd 0.000000, 2.000000 to 2.000000; 50.00 percent, 50.00 "
      "to 50.00; rank 2 (best 2, worst 2, 2.00 to 2.00)\n"
      "Marginal diversity of C: 3.000000, sd 0.000000, 3.000000 to 3.000000; 75.00 percent, 75.00 "
      "to 75.00; rank 1 (best 1, worst 1, 1.00 to 1.00)\n" +
      saved_replicates;
  // The same figures as same_out with six decimals for the percentages, and without the points of
  // the ranks, which the console alone shows.
  const std::string same_report =
      header +
      "V(S)\t4.000000\t4.000000\t0.000000\t4.000000\t4.000000\tNA\tNA\tNA\tNA\tNA\tNA\n"
      "A\t1.000000\t1.000000\t0.000000\t1.000000\t1.000000\t25.000000\t25.000000\t25."
      "000000\t3\t3\t3\n"
      "B\t2.000000\t2.000000\t0.000000\t2.000000\t2.000000\t50.000000\t50.000000\t50."
      "000000\t2\t2\t2\n"
      "C\t3.000000\t3.000000\t0.000000\t3.000000\t3.000000\t75.000000\t75.000000\t75."
      "000000\t1\t1\t1\n";
  // Two of abc, then one that swaps B and C: B's losses 2, 2, 3 (mean 7/3,
  // sd sqrt(1/3), points at h = 0.05 and 1.95 of the sorted values), its
  // ranks 2, 2, 1.
  const std::string swapped_out =
      "\nOver 3 replicates: mean, standard deviation and the 2.5-97.5 % points\n"
      "Diversity of set: 4.000000, sd 0.000000, 4.000000 to 4.000000\n"
      "Marginal diversity of A: 1.000000, sd 0.000000, 1.000000 to 1.000000; 25.00 percent, 25.00 "
      "to 25.00; rank 3 (best 3, worst 3, 3.00 to 3.00)\n"
      "Marginal diversity of B: 2.333333, sd 0.577350, 2.000000 to 2.950000; 58.33 percent, 50.00 "
      "to 73.75; rank 2 (best 1, worst 2, 1.05 to 2.00)\n"
      "Marginal diversity of C: 2.666667, sd 0.577350, 2.050000 to 3.000000; 66.67 percent, 51.25 "
      "to 75.00; rank 1 (best 1, worst 2, 1.00 to 1.95)\n" +
      saved_replicates;
  // C's losses are 3, 3 and 2, so the mean is 8 / 3 = 2.666667 and the points of the sorted 2, 3,
  // 3 are 2 + 0.05 * 1 = 2.05 and 3. In percent the values are 50, 75 and 75, with a low point of
  // 50 + 0.05 * 25 = 51.25. The loss and rank columns stay 3 and 1, as they belong to the matrix
  // file, not to the replicates.
  const std::string swapped_report =
      header +
      "V(S)\t4.000000\t4.000000\t0.000000\t4.000000\t4.000000\tNA\tNA\tNA\tNA\tNA\tNA\n"
      "A\t1.000000\t1.000000\t0.000000\t1.000000\t1.000000\t25.000000\t25.000000\t25."
      "000000\t3\t3\t3\n"
      "B\t2.000000\t2.333333\t0.577350\t2.000000\t2.950000\t58.333333\t50.000000\t73."
      "750000\t2\t1\t2\n"
      "C\t3.000000\t2.666667\t0.577350\t2.050000\t3.000000\t66.666667\t51.250000\t75."
      "000000\t1\t1\t2\n";
  // Three tied at the top in one replicate: each takes rank 1.
  const std::string tied = "3\nA 0 1 1\nB 1 0 1\nC 1 1 0\n";
  // Three times the length a name may have without --long-names, so the same file serves the
  // refused row and the accepted one.
  const std::string long_name(30, 'L');
  // This is abc with A renamed, so every figure worked for abc still holds, and the expected texts
  // are made from the earlier ones by replacing the name.
  const std::string long_abc = "3\n" + long_name + "\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n";
  // Here the third parameter is the text of the replicates file. The error stream is left empty,
  // so every row made this way expects its message, if any, on standard output; the cases that
  // speak on the error stream fill that field afterwards.
  auto row = [&](std::string name, std::vector<std::string> args, std::string replicates,
                 std::string out, int status,
                 std::vector<std::pair<std::string, std::optional<std::string>>> after) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    // All rows share these three files. Rows that do not pass --replicates=r.txt still have the
    // file beside them, which shows that it is ignored unless it is asked for.
    c.files = {{"m.txt", abc}, {"r.txt", replicates}, {"long.txt", long_abc}};
    c.out = std::move(out);
    c.status = status;
    c.after = std::move(after);
    return c;
  };
  const std::string rep = "--replicates=r.txt";
  // In the row of ties each element loses 1 of 2 in both replicates, so best and worst rank are 1
  // for all, while the ranks 3, 2, 1 still come from m.txt. In the row of zeros V(S) is 4 and 0:
  // mean 2, deviation sqrt(8) = 2.828427, points 0.025 * 4 = 0.1 and 3.9. The name with a zero
  // byte needs the explicit length 28, as a string built from a plain literal would end at that
  // byte.
  const std::vector<e2e_case> cases = {
      row("identical replicates: intervals of width zero", {rep, "m.txt"}, abc + "\n\n" + cab,
          abc_out + saved + same_out, 0,
          {{"m_output.txt", abc_report}, {"m_replicates.txt", same_report}}),
      row("a replicate that swaps two ranks", {rep, "m.txt"}, abc + abc + swapped,
          abc_out + saved + swapped_out, 0, {{"m_replicates.txt", swapped_report}}),
      row("ties share the best rank", {rep, "--threads=2", "m.txt"}, tied + tied,
          abc_out + saved + heading +
              "Diversity of set: 2.000000, sd 0.000000, 2.000000 to 2.000000\n"
              "Marginal diversity of A: 1.000000, sd 0.000000, 1.000000 to 1.000000; 50.00 "
              "percent, "
              "50.00 to 50.00; rank 3 (best 1, worst 1, 1.00 to 1.00)\n"
              "Marginal diversity of B: 1.000000, sd 0.000000, 1.000000 to 1.000000; 50.00 "
              "percent, "
              "50.00 to 50.00; rank 2 (best 1, worst 1, 1.00 to 1.00)\n"
              "Marginal diversity of C: 1.000000, sd 0.000000, 1.000000 to 1.000000; 50.00 "
              "percent, "
              "50.00 to 50.00; rank 1 (best 1, worst 1, 1.00 to 1.00)\n" +
              saved_replicates,
          0, {}),
      row("without the option nothing new", {"m.txt"}, abc + abc, abc_out + saved, 0,
          {{"m_replicates.txt", std::nullopt}}),
      row("a replicate that cannot be read", {rep, "m.txt"}, abc + "3\nA 0 1 2\nB 1 0 x\n",
          "replicate 2: Problems by reading the matrix: line 2 column 3!\n", 1,
          {{"m_output.txt", std::nullopt}, {"m_replicates.txt", std::nullopt}}),
      row("one matrix alone", {rep, "m.txt"}, abc,
          "Error: the replicates file r.txt holds 1 matrix; at least 2 are needed!\n", 1,
          {{"m_output.txt", std::nullopt}}),
      row("another dimension", {rep, "m.txt"}, abc + "2\nA 0 1\nB 1 0\n",
          "replicate 2: Error: the matrix dimension is 2, not 3 as in the matrix file!\n", 1,
          {{"m_output.txt", std::nullopt}}),
      row("a name that does not match", {rep, "m.txt"}, "3\nA 0 1 2\nB 1 0 3\nD 2 3 0\n" + abc,
          "replicate 1: Error: the name D in line 3 is not one of the matrix file's names!\n", 1,
          {{"m_output.txt", std::nullopt}}),
      row("a name with a zero byte: the whole name", {rep, "m.txt"},
          abc + std::string("3\nA 0 1 2\nB\0x 1 0 3\nC 2 3 0\n", 28),
          "replicate 2: Error: the name B\\0x in line 2 is not one of the matrix file's names!\n",
          1, {{"m_output.txt", std::nullopt}}),
      row("a name of 10 characters in 11 bytes, counted in bytes", {rep, "m.txt"},
          abc + "3\nA 0 1 2\nMontb\xC3\xA9liar 1 0 3\nC 2 3 0\n",
          "replicate 2: Error: the name in line 2 is 11 bytes long, more than 10 bytes!\n", 1,
          {{"m_output.txt", std::nullopt}}),
      row("a huge dimension: the wrong one, not too much memory", {rep, "m.txt"},
          abc + "99999999999999999999\nA 0\n",
          "replicate 2: Error: the matrix dimension is 99999999999999999999, not 3 as in the "
          "matrix file!\n",
          1, {{"m_output.txt", std::nullopt}}),
      row("files joined with cat, each with its byte-order mark", {rep, "m.txt"},
          "\xEF\xBB\xBF" + abc + "\xEF\xBB\xBF" + cab, abc_out + saved + same_out, 0,
          {{"m_replicates.txt", same_report}}),
      // Its V(S) of 0 makes every percentage over the replicates NA, as the
      // report writes it.
      row("a replicate of zeros", {rep, "m.txt"}, abc + "3\nA 0 0 0\nB 0 0 0\nC 0 0 0\n",
          abc_out + saved + heading +
              "Diversity of set: 2.000000, sd 2.828427, 0.100000 to 3.900000\n"
              "Marginal diversity of A: 0.500000, sd 0.707107, 0.025000 to 0.975000; NA percent, "
              "NA to NA; rank 3 (best 1, worst 3, 1.05 to 2.95)\n"
              "Marginal diversity of B: 1.000000, sd 1.414214, 0.050000 to 1.950000; NA percent, "
              "NA to NA; rank 2 (best 1, worst 2, 1.02 to 1.98)\n"
              "Marginal diversity of C: 1.500000, sd 2.121320, 0.075000 to 2.925000; NA percent, "
              "NA to NA; rank 1 (best 1, worst 1, 1.00 to 1.00)\n" +
              saved_replicates,
          0,
          {{"m_replicates.txt",
            header +
                "V(S)\t4.000000\t2.000000\t2.828427\t0.100000\t3.900000\tNA\tNA\tNA\tNA\tNA\tNA\n"
                "A\t1.000000\t0.500000\t0.707107\t0.025000\t0.975000\tNA\tNA\tNA\t3\t1\t3\n"
                "B\t2.000000\t1.000000\t1.414214\t0.050000\t1.950000\tNA\tNA\tNA\t2\t1\t2\n"
                "C\t3.000000\t1.500000\t2.121320\t0.075000\t2.925000\tNA\tNA\tNA\t1\t1\t1\n"}}),
      row("the replicates file is an input", {"--replicates=m_output.txt", "m.txt"}, "",
          "Error: the report m_output.txt would overwrite the input file m_output.txt!\n", 1, {}),
      row("the new report over the replicates", {"--replicates=m_replicates.txt", "m.txt"}, "",
          "Error: the report m_replicates.txt would overwrite the input file m_replicates.txt!\n",
          1, {}),
      row("--svg over the replicates", {rep, "--svg=r.txt", "m.txt"}, abc + abc,
          "Error: --svg would overwrite the input file r.txt!\n", 1, {}),
      row("a long name is refused without --long-names", {"long.txt"}, "",
          "Error: the name in line 1 is longer than 10 characters!\n", 1, {}),
      row("--long-names: the name whole", {"--long-names", rep, "long.txt"}, long_abc + long_abc,
          "\nDiversity of set: 4.000000 \nMarginal diversity of " + long_name +
              ": 1.000000 or 25.00 percent\n"
              "Marginal diversity of B: 2.000000 or 50.00 percent\n"
              "Marginal diversity of C: 3.000000 or 75.00 percent\n"
              "calculation time: 0 s.\n" +
              saved + same_out.substr(0, same_out.find("Marginal diversity of A")) +
              "Marginal diversity of " + long_name +
              same_out.substr(same_out.find(": 1.000000, sd")),
          0,
          {{"m_output.txt", "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\nV(S)  \t4.000000\n" +
                                long_name +
                                "\t3.000000\t1.000000\t25.00\nB\t2.000000\t2.000000\t50.00\n"
                                "C\t1.000000\t3.000000\t75.00\n"},
           {"m_replicates.txt", same_report.substr(0, same_report.find("\nA\t") + 1) + long_name +
                                    same_report.substr(same_report.find("\nA\t") + 2)}}),
      row("--replicates-format: replicates from a spreadsheet",
          {rep, "--replicates-format=csv", "m.txt"},
          ",A,B,C\nA,0,1,2\nB,1,0,3\nC,2,3,0\n\n,C,A,B\nC,,,\nA,2,,\nB,3,1,\n",
          abc_out + saved + same_out, 0, {{"m_replicates.txt", same_report}}),
      row("the replicates in the matrix's --format", {"--format=phylip", rep, "m.txt"},
          "3\nA\nB\t1\nC\t2 3\n3\nC\nA\t2\nB\t3 1\n", abc_out + saved + same_out, 0,
          {{"m_replicates.txt", same_report}}),
      row("a defect of a replicate named by its line",
          {rep, "--replicates-format=relaxed", "m.txt"}, "3\nA\nB 1\nC 2 3\n3\nC\nA 2\nB 3 NA\n",
          "Error in the replicates file r.txt, line 8, field 2: the distance NA is a missing "
          "value: every distance is needed!\n",
          1, {{"m_output.txt", std::nullopt}}),
      row("a replicate of another dimension", {rep, "--replicates-format=relaxed", "m.txt"},
          "3\nA\nB 1\nC 2 3\n2\nA\nB 1\n",
          "Error in the replicates file r.txt, line 5: the matrix dimension is 2, not 3 as in the "
          "matrix file!\n",
          1, {{"m_output.txt", std::nullopt}}),
  };
  for (const e2e_case& c : cases) check_case(binary, c);
  // A directory: the C library of a POSIX system opens it and fails to read
  // it; Windows' refuses to open it, as it refuses to write there.
  // Windows' refusal is the system's error text on the error stream.
  const bool opened = directory_text() == "Is a directory";
  // Built apart from the list, as the expectation depends on the platform and a directory has to
  // be made. Where the open succeeds, the failed read is reported on standard output in the
  // program's own words.
  e2e_case folder =
      row("a replicates file that is a directory", {"--replicates=d", "m.txt"}, "",
          opened ? "Error: the replicates file d could not be read: Is a directory!\n" : "", 1,
          {{"m_output.txt", std::nullopt}});
  // When the open itself is refused, standard output is expected to be empty and the system's text
  // follows the name on the error stream.
  if (!opened) folder.err = "d: " + directory_text() + "\n";
  // The directory must exist before the run; without it the program would report a missing file,
  // which is a different case.
  folder.directories = {"d"};
  check_case(binary, folder);
  // An option given with an equals sign and nothing after it counts as a mistake in the command
  // line: the refusal carries the usage lines and is expected on the error stream, with no report
  // made.
  e2e_case empty = row("an empty file name", {"--replicates=", "m.txt"}, "", "", 1,
                       {{"m_output.txt", std::nullopt}});
  empty.err =
      "divdrop: --replicates= needs a file name\n"
      "Usage: divdrop [OPTION]... [MATRIX_FILE]\n"
      "Try 'divdrop --help' for more information.\n";
  check_case(binary, empty);
}

// --format: the matrix file as other programs write it gives the report of
// the square file.
TEST(divdrop, matrix_formats) {
  // A lower triangle without the diagonal: B's row holds A-B = 1, C's row holds A-C = 2 and B-C =
  // 3. These are the distances of abc, so its report is the expected one.
  const std::string phy = "3\nA\nB         1\nC         2 3\n";
  // Fields are separated by semicolons and the comma is the decimal sign, so 1,0 must be read as
  // one value of 1. Taken as a separator, the comma would give that row more fields than the
  // matrix has columns.
  const std::string csv = "breed;A;B;C\nA;0;1,0;2\nB;1,0;0;3\nC;2;3;0\n";
  // An upper triangle: the first data row holds A-B and A-C, the second B-C. The names come first,
  // one to a line, and the distances after them carry none.
  const std::string meg =
      "#mega\n!Format DataType=Distance DataFormat=UpperRight NTaxa=3;\n#A\n#B\n#C\n1 2\n3\n";
  // Gives every case the same four files, one matrix in four spellings, so that only the options
  // and the file name decide what is read.
  auto row = [&](std::string name, std::vector<std::string> args, std::string out, std::string err,
                 int status) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.files = {{"m.txt", abc}, {"m.phy", phy}, {"m.csv", csv}, {"m.meg", meg}};
    c.out = std::move(out);
    c.err = std::move(err);
    c.status = status;
    // The expected files follow from the status alone: a successful run must leave the report of
    // the square file byte for byte, and a failed one must leave no report at all.
    if (status == 0) {
      c.after = {{"m_output.txt", abc_report}};
    } else {
      c.after = {{"m_output.txt", std::nullopt}};
    }
    return c;
  };
  // With auto the line that names the chosen format is expected on the error stream, so standard
  // output stays the same as for the square file. The case that reads the semicolon file as phylip
  // shows that a format named by the user is not replaced by a guess.
  const std::vector<e2e_case> cases = {
      row("phylip", {"--format=phylip", "m.phy"}, abc_out + saved, "", 0),
      row("csv with decimal commas", {"--format=csv", "m.csv"}, abc_out + saved, "", 0),
      row("mega", {"--format=mega", "m.meg"}, abc_out + saved, "", 0),
      row("square, as without the option", {"--format=square", "m.txt"}, abc_out + saved, "", 0),
      row("auto says what it took", {"--format=auto", "m.phy"}, abc_out + saved,
          "Reading m.phy as phylip (lower triangle)\n", 0),
      row("auto on a square file", {"--format=auto", "m.txt"}, abc_out + saved,
          "Reading m.txt as square\n", 0),
      row("auto on a spreadsheet's file", {"--format=auto", "m.csv"}, abc_out + saved,
          "Reading m.csv as csv (square)\n", 0),
      row("the square reader's own message", {"--format=square", "m.phy"},
          "Problems by reading the matrix: line 1 column 1!\n", "", 1),
      row("a defect names the file, the line and the field", {"--format=phylip", "m.csv"},
          "Error in the matrix file m.csv, line 1: the count of the matrix's rows was "
          "expected!\n",
          "", 1),
      row("an unknown format", {"--format=bogus", "m.txt"}, "",
          bad_option("invalid format 'bogus' for --format (square, phylip, relaxed, csv, mega or "
                     "auto)"),
          1),
      row("an unknown replicates format",
          {"--replicates=m.txt", "--replicates-format=tsv", "m.txt"}, "",
          bad_option("invalid format 'tsv' for --replicates-format (square, phylip, relaxed, csv, "
                     "mega or auto)"),
          1),
      row("--replicates-format without --replicates", {"--replicates-format=csv", "m.txt"}, "",
          bad_option("--replicates-format needs --replicates"), 1),
  };
  for (const e2e_case& c : cases) check_case(binary, c);
}

// A name with a blank, from a matrix of another format, stands in double
// quotes in the console's lines and every file, and the within file names
// it so; a square matrix's run reads the same line as it always did.
TEST(divdrop, a_name_with_a_blank) {
  // The distances of abc again, with A renamed to a name of two words, so the hand-worked figures
  // hold and only the quoting is new.
  const std::string csv = ",Red Poll,B,C\nRed Poll,0,1,2\nB,1,0,3\nC,2,3,0\n";
  // Without the quotes the first word alone would be taken as the name. The last two cases show
  // both sides of the rule: a quote left open is reported as such, and beside a square matrix the
  // quote is an ordinary character, so the name read there is the single word with its leading
  // quote.
  const std::string within = "\"Red Poll\" 0.9\nB 0.6\nC 0.3\n";
  const std::string out =
      "\nDiversity of set: 4.000000 \n"
      "Marginal diversity of \"Red Poll\": 1.000000 or 25.00 percent\n"
      "Marginal diversity of B: 2.000000 or 50.00 percent\n"
      "Marginal diversity of C: 3.000000 or 75.00 percent\n"
      "calculation time: 0 s.\n" +
      saved;
  const std::string report =
      "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n"
      "V(S)  \t4.000000\n"
      "\"Red Poll\"\t3.000000\t1.000000\t25.00\n"
      "B\t2.000000\t2.000000\t50.00\n"
      "C\t1.000000\t3.000000\t75.00\n";
  // The table writes its numbers without padding zeros, 4 and not 4.000000. In the row of V(S) the
  // value stands under v_without, and the two loss columns hold NA.
  const std::string table =
      "element\tv_without\tloss\tloss_percent\n"
      "V(S)\t4\tNA\tNA\n"
      "\"Red Poll\"\t3\t1\t25\n"
      "B\t2\t2\t50\n"
      "C\t1\t3\t75\n";
  // The console's table is aligned by blanks, the name as it is.
  const std::string combined_table =
      "Within and between, in percent:\n"
      "element   between  within  five_to_one  rank_between  rank_five_to_one\n"
      "Red Poll    25.00   25.00        25.00             3                 3\n"
      "B           50.00    0.00        41.67             2                 2\n"
      "C           75.00  -25.00        58.33             1                 1\n";
  // The five_to_one column weighs the between score five times: (5 * 25 + 25) / 6 = 25, (5 * 50 +
  // 0) / 6 = 41.666667 and (5 * 75 - 25) / 6 = 58.333333. Unlike the console's table, the file
  // quotes the name, so that a reader that splits at blanks keeps it whole.
  const std::string combined =
      "element\tbetween_percent\twithin_percent\tfive_to_one_percent\trank_between\t"
      "rank_five_to_one\n"
      "\"Red Poll\"\t25.000000\t25.000000\t25.000000\t3\t3\n"
      "B\t50.000000\t0.000000\t41.666667\t2\t2\n"
      "C\t75.000000\t-25.000000\t58.333333\t1\t1\n";
  const std::string table_saved = "The table was saved to the file m_table.tsv\n";
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"csv", {"--format=csv", "m.csv"}, "", {{"m.csv", csv}}, out, "", 0,
       {{"m_output.txt", report}}},
      {"found by auto", {"--format=auto", "m.csv"}, "", {{"m.csv", csv}}, out,
       "Reading m.csv as csv (square)\n", 0, {{"m_output.txt", report}}},
      {"--table and --within naming it in quotes",
       {"--format=csv", "--table", "--within=w.txt", "m.csv"}, "",
       {{"m.csv", csv}, {"w.txt", within}},
       out + table_saved + combined_table +
           "The results were saved to the file m_combined.txt\n\n",
       "", 0,
       {{"m_output.txt", report}, {"m_table.tsv", table}, {"m_combined.txt", combined}}},
      {"an unclosed quote in the within file", {"--format=csv", "--within=w.txt", "m.csv"}, "",
       {{"m.csv", csv}, {"w.txt", "\"Red Poll 0.9\nB 0.6\nC 0.3\n"}},
       "Error in the within file w.txt, line 1: the quote of \"Red Poll 0.9 is not closed!\n", "",
       1, {{"m_output.txt", std::nullopt}, {"m_combined.txt", std::nullopt}}},
      {"a square matrix reads no quotes", {"--within=w.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", within}},
       "Error in the within file w.txt, line 1: \"Red is not an element of the matrix!\n", "", 1,
       {{"m_output.txt", std::nullopt}, {"m_combined.txt", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// --exact replicates stopped by their time limit, against the same run
// without limits: the set's own values all equal, proven at once by the
// bounds whatever the limit, and so is the replicate like it; the two of
// random distances leave every value between two ends at the memo's first
// level.
TEST(divdrop, replicates_stopped_by_their_time_limit) {
  std::mt19937_64 random(44);
  // All distances are 0.7, so V(S) is 25 * 0.7 = 17.5, the figure the check of the complete report
  // below starts with.
  const std::string equal = matrix_text(random_matrix(matrix_kind::all_equal, 26, random));
  // The equal matrix stands between two random ones, so exactly one of the three replicates can be
  // proven at once. The two random matrices may be drawn in either order, as C++ leaves the order
  // of the operands open; this does no harm, since every run below reads the one string made here.
  const std::string replicates =
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random)) + equal +
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random));
  // The option goes in front and the file name last, because options after the file name are
  // refused. The directory is passed in by the caller, which still has to read the files after the
  // run has ended.
  const auto run_with = [&](std::vector<std::string> args, temp_dir& dir) {
    dir.write("m.txt", equal);
    dir.write("r.txt", replicates);
    args.insert(args.begin(), "--replicates=r.txt");
    args.push_back("m.txt");
    return run_program(binary, args, "", dir.path());
  };
  // A whole second may pass between two readings of the clock; two bring
  // an empty line.
  const auto untimed = [](const std::string& out) {
    return without_lines_starting(out, {"calculation time:", "\n"});
  };
  // The run without limits is the model for the others: its directory stays alive to the end of
  // the test because its reports are read again in the loop.
  temp_dir whole_dir;
  const program_run whole = run_with({"--exact"}, whole_dir);
  ASSERT_EQ(whole.status, 0) << whole.out;
  const std::string whole_report = whole_dir.read("m_replicates.txt").value_or("");
  // Searching backwards from position 0 can match at the start of the text alone, so this is a
  // test of the prefix: the header and the value of V(S), with the file's text shown if it fails.
  ASSERT_EQ(whole_report.rfind("element\tloss\tloss_mean\tloss_sd\tloss_low\tloss_high\t"
                               "percent_mean\tpercent_low\tpercent_high\trank\trank_best\t"
                               "rank_worst\nV(S)\t17.500000\t",
                               0),
            0u)
      << whole_report;
  const std::string summary = "\nOver 3 replicates: ";
  // What the console says about the set itself, before the summary over the replicates. A limit on
  // the replicates must not change these lines, so each case below is compared with them.
  const std::string set_lines = untimed(whole.out.substr(0, whole.out.find(summary)));
  const std::string stopped =
      "The calculation stopped before the replicates' end: the figures between two bounds are "
      "partial.\n";
  // The three outcomes a limit can have. Partial: a summary is written with intervals, status 2.
  // Complete: the limit was not reached, status 0 and the bytes of the run without limits. Cut: no
  // replicate was begun, so there is neither a summary nor its file, status 2.
  enum class ending { partial, complete, cut };
  struct limit_case {
    const char* name;
    std::vector<std::string> args;
    ending expected;
  };
  // The third case gives each replicate an hour, so what ends it can be nothing but the limit on
  // the whole run. The last case shows that the option as such leaves the output alone.
  const limit_case cases[] = {
      {"each replicate stopped at once",
       {"--exact", "--replicate-time-limit=0.000001"},
       ending::partial},
      {"a drawing asked for is not drawn",
       {"--exact", "--replicate-time-limit=0.000001", "--svg"},
       ending::partial},
      // The set's bounds meet at once: its run ends before its first check.
      {"--time-limit counts from the run's start: past it no replicate begins",
       {"--exact", "--time-limit=0.000001", "--replicate-time-limit=1h"},
       ending::cut},
      {"a replicate limit not reached: the same bytes",
       {"--exact", "--replicate-time-limit=1h"},
       ending::complete},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const program_run run = run_with(c.args, dir);
    // The set's own report is complete in every case, whatever happened to the replicates.
    EXPECT_EQ(dir.read("m_output.txt"), whole_dir.read("m_output.txt"));
    const std::string report = dir.read("m_replicates.txt").value_or("");
    // No summary may be made from nothing: the console ends with the notice after the set's lines,
    // and the file must be absent, not empty.
    if (c.expected == ending::cut) {
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(untimed(run.out),
                set_lines +
                    "The calculation stopped before the replicates' end: no summary over them "
                    "was made.\n");
      EXPECT_FALSE(dir.read("m_replicates.txt").has_value());
      continue;
    }
    // Console and file are compared in full with the unlimited run, apart from the timing line and
    // empty lines.
    if (c.expected == ending::complete) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(untimed(run.out), untimed(whole.out));
      EXPECT_EQ(report, whole_report);
      continue;
    }
    EXPECT_EQ(run.status, 2);
    // The last two arguments are the number of replicates proven and the number of all: the one of
    // equal distances, out of 3.
    check_partial_replicates(report, whole_report, 1, 3);
    // The set's lines as ever, then each line of the summary with its
    // intervals and how many replicates proved it.
    EXPECT_EQ(untimed(run.out.substr(0, run.out.find(summary))), set_lines);
    EXPECT_NE(run.out.find(summary + "mean, standard deviation and the 2.5-97.5 % points\n"
                                     "Diversity of set: between "),
              std::string::npos)
        << run.out;
    // Counts the lines that say how many replicates proved their figure. Each search starts one
    // character past the last hit, so no hit is counted twice.
    size_t notes = 0;
    for (size_t at = run.out.find("; proven in 1 of 3 replicates\n"); at != std::string::npos;
         at = run.out.find("; proven in 1 of 3 replicates\n", at + 1)) {
      ++notes;
    }
    // One note for the line of V(S) and one for each of the 26 elements. A lower count would mean
    // that a figure was printed without saying how well it is founded.
    EXPECT_EQ(notes, 1u + 26u);
    // Whether this case asked for a drawing. If so, a line of its own is expected that says none
    // was made, placed between the confirmation of the results and the closing notice.
    const bool drawn = std::find(c.args.begin(), c.args.end(), "--svg") != c.args.end();
    const std::string end =
        "The results were saved to the file m_replicates.txt\n\n" +
        std::string(drawn ? "No chart was drawn: the results are partial.\n" : "") + stopped;
    // Must hold before the next line: the subtraction is unsigned, and output shorter than the
    // expected ending would wrap to a huge position, for which substr throws.
    ASSERT_GE(run.out.size(), end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
    // Holds for the cases with and without --svg alike: partial results get no chart.
    EXPECT_FALSE(dir.read("m_output.svg").has_value());
  }
}

// --table: the report's figures with every digit, beside the report.
TEST(divdrop, table_file) {
  const std::string table_saved = "The table was saved to the file m_table.tsv\n";
  // One value per cell and no fixed number of decimals. A failed run, a table over the input and a
  // table over the report are refused or leave the earlier file, by the same rules the report and
  // the chart follow.
  const std::string abc_table =
      "element\tv_without\tloss\tloss_percent\n"
      "V(S)\t4\tNA\tNA\n"
      "A\t3\t1\t25\n"
      "B\t2\t2\t50\n"
      "C\t1\t3\t75\n";
  // clang-format off
  std::vector<e2e_case> cases = {
      {"no option, no table", {"m.txt"}, "", {{"m.txt", abc}}, abc_out + saved, "", 0,
       {{"m_output.txt", abc_report}, {"m_table.tsv", std::nullopt}}},
      {"--table", {"--table", "m.txt"}, "", {{"m.txt", abc}}, abc_out + saved + table_saved, "",
       0, {{"m_output.txt", abc_report}, {"m_table.tsv", abc_table}}},
      {"a file of the user's name, with --exact", {"--exact", "--table=t.tsv", "m.txt"}, "",
       {{"m.txt", abc}}, abc_out + saved + "The table was saved to the file t.tsv\n", "", 0,
       {{"m_output.txt", abc_report}, {"t.tsv", abc_table}, {"m_table.tsv", std::nullopt}}},
      {"a failed run leaves the earlier table", {"--table", "m.txt"}, "",
       {{"m.txt", "x\n"}, {"m_table.tsv", earlier}},
       "Error: the matrix dimension is not correct!\n", "", 1, {{"m_table.tsv", earlier}}},
      {"--table over the input", {"--table=m.txt", "m.txt"}, "", {{"m.txt", abc}},
       "Error: --table would overwrite the input file m.txt!\n", "", 1,
       {{"m.txt", abc}, {"m_output.txt", std::nullopt}}},
      {"--table over the report", {"--table=m_output.txt", "m.txt"}, "", {{"m.txt", abc}},
       "Error: --table would overwrite the report m_output.txt!\n", "", 1,
       {{"m_output.txt", std::nullopt}}},
      {"--table and --svg on one file", {"--svg=x", "--table=x", "m.txt"}, "", {{"m.txt", abc}},
       "Error: --svg and --table name the same file x!\n", "", 1, {{"x", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Stopped at once, every figure of the table is its two ends, each the
// report's to its printed decimals, and V(S)'s ends hold the recursion's
// value.
TEST(divdrop, a_stopped_run_gives_the_ends_of_each_figure_in_its_table) {
  std::mt19937_64 random(21);
  const distance_matrix matrix = random_matrix(matrix_kind::random_doubles, 26, random);
  temp_dir dir;
  dir.write("m.txt", matrix_text(matrix));
  // The limit of a millionth of a second is over practically at once, so the run ends with bounds.
  // One thread keeps the work in a fixed order.
  const program_run run =
      run_program(binary, {"--exact", "--threads=1", "--time-limit=0.000001", "--table", "m.txt"},
                  "", dir.path());
  EXPECT_EQ(run.status, 2) << run.out;
  const std::vector<std::vector<std::string>> table =
      tsv_rows(dir.read("m_table.tsv").value_or(""));
  const std::vector<std::vector<std::string>> report =
      tsv_rows(dir.read("m_output.txt").value_or(""));
  // 28 rows: the header, V(S) and the 26 elements. Both are asserts, since the loop below indexes
  // the two tables with the same row number.
  ASSERT_EQ(table.size(), 28U);
  ASSERT_EQ(report.size(), 28U);
  EXPECT_EQ(table[0],
            (std::vector<std::string>{"element", "v_without_low", "v_without_high", "loss_low",
                                      "loss_high", "loss_percent_low", "loss_percent_high"}));
  // The list needs a name of its own, as hashed_diversity keeps a reference to it and would be
  // left dangling by a temporary.
  const pair_list list = build_pair_list(matrix);
  reference::hashed_diversity plain(list);
  // A mask with the lowest 26 bits set, the whole set. The shift is valid for dimensions below 64.
  const double v = plain.value((uint64_t{1} << matrix.dimension) - 1);
  // The low end may lie above the model's value, and the high end below it, by no more than 1e-9,
  // which leaves room for rounding in sums taken in another order.
  EXPECT_LE(std::stod(table[1][1]), v + 1e-9);
  EXPECT_GE(std::stod(table[1][2]), v - 1e-9);
  EXPECT_EQ(table[1][3], "NA");
  // Makes sure that the report really holds an interval. Without it the comparison below could
  // pass on a run that finished and printed single values.
  EXPECT_NE(report[1][1].find(".."), std::string::npos);
  for (size_t r = 1; r < table.size(); ++r) {
    SCOPED_TRACE(table[r][0]);
    ASSERT_EQ(table[r].size(), 7U);
    // The report's figure in column 1 + f has its two ends in the table's columns 1 + 2f and 2 +
    // 2f, so the loss, f = 1, is found in columns 3 and 4. The bound comes from the report's row:
    // that of V(S) has two fields, so just f = 0 is compared and its NA cells never reach stod,
    // which would throw.
    for (size_t figure = 0; figure + 1 < report[r].size(); ++figure) {
      // The third figure is the percentage, printed with two decimals in the report; the other two
      // have six.
      const char* format = figure == 2 ? "%.2lf" : "%lf";
      const double low = std::stod(table[r][1 + 2 * figure]);
      const double high = std::stod(table[r][2 + 2 * figure]);
      EXPECT_LE(low, high);
      // Large enough for any finite double in this form: the largest has 309 digits before the
      // point, and sign, point and six decimals bring it to 317 characters.
      char ends[400];
      std::snprintf(ends, sizeof ends, format, low);
      std::string text = ends;
      // The report joins the ends with two dots when it shows an interval. A single value there is
      // accepted only if the table's two ends are the same double, not merely the same after
      // rounding.
      if (report[r][1 + figure].find("..") != std::string::npos) {
        std::snprintf(ends, sizeof ends, format, high);
        text += std::string("..") + ends;
      } else {
        EXPECT_EQ(low, high);
      }
      EXPECT_EQ(text, report[r][1 + figure]);
    }
  }
}

// The bundled example's table: the report's figures, each the very double
// the figures give, and the same table with --replicates.
TEST(divdrop, the_table_of_the_bundled_example) {
  const std::string examples = DIV_EXAMPLES;
  temp_dir dir;
  dir.copy_in(examples, {"breeds12.txt", "breeds12_replicates.txt"});
  ASSERT_EQ(run_program(binary, {"--table", "breeds12.txt"}, "", dir.path()).status, 0);
  const std::optional<std::string> text = dir.read("m_table.tsv");
  ASSERT_TRUE(text.has_value());
  // Returns the table's rows split into fields, header first, for the comparison with the computed
  // figures below.
  const std::vector<std::vector<std::string>> rows =
      check_table_against_report(*text, dir.read("m_output.txt").value_or(""));
  // The second half computes the same figures inside the test, from the same matrix file, through
  // the library's own functions.
  distance_matrix matrix;
  element_names names;
  ASSERT_EQ(read_matrix(matrix, examples + "/breeds12.txt", names), 0);
  const pair_list list = build_pair_list(matrix);
  contribution_table table;
  alloc_contribution_table(table, list);
  // The call returns V(S) and fills the table's rows. Default settings mean one thread and a limit
  // of 4G, which does not matter here, as the figures must not depend on either.
  const double v = memo_element_losses(table, list, engine_settings{});
  // Two rows more than there are elements: the header and V(S). It guards the indexing by 2 + k in
  // the loop.
  ASSERT_EQ(rows.size(), 2 + static_cast<size_t>(table.count));
  // Equality without a tolerance, here and in the loop: the text must carry enough digits for stod
  // to give back the very same double. Fewer digits in the table would fail here even though they
  // look right.
  EXPECT_EQ(std::stod(rows[1][1]), v);
  for (size_t k = 0; k < static_cast<size_t>(table.count); ++k) {
    const std::vector<std::string>& row = rows[2 + k];
    EXPECT_EQ(row[0], names.name(table.index[k]));
    EXPECT_EQ(std::stod(row[1]), table.v_without[k]) << row[0];
    EXPECT_EQ(std::stod(row[2]), table.dv[k]) << row[0];
    EXPECT_EQ(std::stod(row[3]), table.dv_percent[k]) << row[0];
  }
  // The second table gets a name of its own, so it cannot be mistaken for the one the first run
  // left in the same directory.
  const program_run replicated =
      run_program(binary, {"--replicates=breeds12_replicates.txt", "--table=r.tsv", "breeds12.txt"},
                  "", dir.path());
  ASSERT_EQ(replicated.status, 0) << replicated.out;
  EXPECT_EQ(dir.read("r.tsv"), text);
}

#ifdef DIV_EXPECTED
// The bundled example and its 100 replicates, byte for byte.
TEST(divdrop, replicates_of_the_bundled_example) {
  temp_dir dir;
  const std::string examples = DIV_EXAMPLES;
  dir.copy_in(examples, {"breeds12.txt", "breeds12_replicates.txt"});
  // The macro is joined to the file name by the compiler, so it has to be defined as a string
  // literal and not as an expression.
  const std::string expected = file_bytes(DIV_EXPECTED "/breeds12_m_replicates.txt");
  // --exact computes each replicate by the engine's own choice: the same bits.
  for (const char* mode : {"--threads=3", "--exact"}) {
    // Both modes write the same file in the same directory, so each pass reads what its own run
    // has just put there; the status is asserted first, as a failed run would leave the earlier
    // file in place.
    const program_run run = ::run_program(
        binary, {"--replicates=breeds12_replicates.txt", mode, "breeds12.txt"}, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(dir.read("m_replicates.txt"), expected) << mode;
  }
}

// The bundled example in each other format holds the same distances.
TEST(divdrop, the_bundled_example_in_every_format) {
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"breeds12.txt", "breeds12.phy", "breeds12.csv", "breeds12.meg"});
  const program_run square = ::run_program(binary, {"breeds12.txt"}, "", dir.path());
  ASSERT_EQ(square.status, 0) << square.out;
  // Read before the loop, because the runs in it write their reports under the same name.
  const std::optional<std::string> report = dir.read("m_output.txt");
  for (const char* file : {"breeds12.phy", "breeds12.csv", "breeds12.meg"}) {
    const program_run run = ::run_program(binary, {"--format=auto", file}, "", dir.path());
    ASSERT_EQ(run.status, 0) << file << run.out;
    // The line in which auto names the format goes to the error stream, so standard output can be
    // compared as a whole once the timing is taken out.
    EXPECT_EQ(without_lines_starting(run.out, {"calculation time:"}),
              without_lines_starting(square.out, {"calculation time:"}))
        << file;
    EXPECT_EQ(dir.read("m_output.txt"), report) << file;
  }
}
#endif

}  // namespace

namespace {

// The console without its timing lines, which depend on the machine, and
// without empty lines, since a time estimate brings one of its own.
const std::vector<std::string> timing_lines = {
    "calculation time:", "expected remaining time:", "\n"};

std::string without_times(const std::string& out) {
  return without_lines_starting(out, timing_lines);
}

// Runs divdrop on the given matrix, with the report's name and the lines to drop filled in, so
// that the tests below pass just the matrix and the arguments. The matrix file is m.txt, which the
// arguments must name.
finished_run run_divdrop(const std::string& matrix, const std::vector<std::string>& args) {
  return run_on_matrix(binary, matrix, args, "m_output.txt", timing_lines);
}

TEST(divdrop, the_same_bytes_whatever_the_threads) {
  check_same_bytes_whatever_the_threads(binary, "m_output.txt", timing_lines);
}

// For an ultrametric matrix V(S) is the sum of the join heights and dV(i)
// the smallest distance from i; integer heights keep every value exact.
TEST(divdrop, ultrametric_sets_beyond_any_literal_model) {
  for (const ultrametric_set& set : large_ultrametric_sets) {
    SCOPED_TRACE(std::string(shape_name(set.shape)) + " n = " + std::to_string(set.n));
    std::mt19937_64 random(set.seed);
    const ultrametric u = ultrametric_matrix(set.shape, set.n, random);
    // The theorem used below holds for ultrametric matrices only, so a mistake in the generator is
    // caught here instead of showing up as a wrong figure of the program.
    ASSERT_TRUE(is_ultrametric(u.matrix));
    // The expected values come from the tree the matrix was made from, not from any form of the
    // recursion. That is what allows sets far too large for the reference models.
    const double v = u.join_heights;
    char line[200];
    std::snprintf(line, sizeof line, "\nDiversity of set: %lf \n", v);
    std::string out = line;
    std::snprintf(line, sizeof line,
                  "Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\nV(S)  \t%lf\n", v);
    std::string report = line;
    for (int32_t i = 0; i < set.n; ++i) {
      const double dv = u.nearest[static_cast<size_t>(i)];
      // The percentage is divided first and multiplied afterwards, in the order documented for
      // fill_contribution_row. The other order can round differently and so change a printed
      // digit.
      std::snprintf(line, sizeof line, "Marginal diversity of e%d: %lf or %.2lf percent\n", i + 1,
                    dv, dv / v * 100.0);
      out += line;
      // V without the element is taken as the difference. The integers involved are exact in a
      // double, so v - dv is the true value and prints the same as one computed directly.
      std::snprintf(line, sizeof line, "e%d\t%lf\t%lf\t%.2lf\n", i + 1, v - dv, dv, dv / v * 100.0);
      report += line;
    }
    const finished_run run =
        run_divdrop(matrix_text(u.matrix), {"--exact", "--memory=2G", "m.txt"});
    // The expected text goes through the same filter as the program's output, since it contains
    // the timing line and empty lines that the run's text has already lost.
    EXPECT_EQ(run.out, without_times(out + saved));
    EXPECT_EQ(run.report, report);
  }
}

// The same theorem past 64 elements, up to 1,024, where the pruned search
// runs over wide sets: every value exact.
TEST(divdrop, ultrametric_sets_wider_than_a_word) {
  // Under a wrapper or a sanitizer everything runs many times slower, so each set then uses its
  // smaller size, checked_n. The kind of tree and the seed stay the same.
  bool slow = std::getenv("DIV_TEST_WRAPPER") != nullptr;
#ifdef DIV_SANITIZED
  slow = true;
#endif
  for (const wide_ultrametric_set& set : wide_ultrametric_sets) {
    const int32_t n = slow ? set.checked_n : set.n;
    SCOPED_TRACE(std::string(shape_name(set.shape)) + " n = " + std::to_string(n));
    std::mt19937_64 random(set.seed);
    const ultrametric u = ultrametric_matrix(set.shape, n, random);
    const double v = u.join_heights;
    char line[200];
    std::snprintf(line, sizeof line, "V(S)  \t%lf\n", v);
    std::string report = std::string("Name(i)\tV(S-i)    \tdV(i)     \tdV(i) percent\n") + line;
    for (int32_t i = 0; i < n; ++i) {
      const double dv = u.nearest[static_cast<size_t>(i)];
      std::snprintf(line, sizeof line, "e%d\t%lf\t%lf\t%.2lf\n", i + 1, v - dv, dv, dv / v * 100.0);
      report += line;
    }
    const finished_run run =
        run_divdrop(matrix_text(u.matrix), {"--exact", "--memory=2G", "m.txt"});
    EXPECT_EQ(run.report, report);
    // An interval on the console would mean that the search stopped with bounds. The comparison of
    // the report already asks for exact values; this asks the same of the console.
    EXPECT_EQ(run.out.find("between"), std::string::npos);
  }
}

// Stopped at once, by the memo between two levels (random distances) or by
// the pruned search (a tree with noise), a run prints every value as the two
// ends of its interval, writes them in the report's columns, ends with
// status 2, and the ends hold the value the recursion gives.
TEST(divdrop, a_run_stopped_by_its_time_limit_gives_intervals) {
  std::mt19937_64 random(21);
  // The elements of a braced list are evaluated from left to right, so the generator is used in a
  // fixed order and both matrices are the same in every run.
  const distance_matrix kinds[] = {random_matrix(matrix_kind::random_doubles, 26, random),
                                   noisy_tree_matrix(40, 0.05, random)};
  for (const distance_matrix& matrix : kinds) {
    temp_dir dir;
    dir.write("m.txt", matrix_text(matrix));
    const program_run run = run_program(
        binary, {"--exact", "--threads=1", "--time-limit=0.000001", "m.txt"}, "", dir.path());
    EXPECT_EQ(run.status, 2);
    double low = 0.0;
    double high = 0.0;
    // Assert, not expect: the two bounds are used below, and a count other than 2 means that the
    // line has another form. The output is shown, as it tells at once whether the run finished or
    // failed.
    ASSERT_EQ(std::sscanf(run.out.c_str(), "\nDiversity of set: between %lf and %lf", &low, &high),
              2)
        << run.out;
    // The reference model stores each distinct subset it meets, which is bearable for 26 elements;
    // the set of 40 is checked for its form alone.
    if (matrix.dimension <= 26) {
      const pair_list list = build_pair_list(matrix);
      reference::hashed_diversity plain(list);
      const double v = plain.value((uint64_t{1} << matrix.dimension) - 1);
      // The bounds are read back from text with six decimals, so each may be off by half a unit of
      // the last place, 5e-7. The tolerance covers just this rounding.
      EXPECT_LE(low, v + 5e-7);
      EXPECT_GE(high, v - 5e-7);
    }
    EXPECT_NE(run.out.find("Marginal diversity of e1: between "), std::string::npos);
    EXPECT_NE(run.out.find(" percent\n"), std::string::npos);
    EXPECT_NE(run.out.find("The calculation stopped before its end: the values between two bounds "
                           "are partial.\n"),
              std::string::npos);
    const std::string report = dir.read("m_output.txt").value_or("");
    EXPECT_NE(report.find("V(S)  \t"), std::string::npos);
    // Every row keeps its four columns, each with its two ends.
    size_t rows = 0;
    // Element names start with e, while the header starts with N and the set's row with V, so a
    // line end followed by e marks exactly the elements' rows.
    for (size_t at = report.find("\ne"); at != std::string::npos; at = report.find("\ne", at + 1)) {
      const std::string row = report.substr(at + 1, report.find('\n', at + 1) - at - 1);
      // Three tabs mean four columns. An interval must stay inside its column and not open new
      // ones, or programs that read the report by column would go wrong.
      EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 3) << row;
      // Each of the three figures has two decimal points and the two dots between the ends, four
      // in all, so a row has 12. A figure given as a single value would have one dot and fail
      // here.
      EXPECT_EQ(std::count(row.begin(), row.end(), '.'), 3 * 4) << row;  // "1.5..2.5"
      ++rows;
    }
    // Shows that the loop above really met all elements; with no match at all its checks would
    // pass without having tested anything.
    EXPECT_EQ(rows, static_cast<size_t>(matrix.dimension));
  }
}

// A stop during the replicates, with --exact and without (where only the
// replicates take Ctrl-C as a stop): check_stops_during_replicates.
TEST(divdrop, a_stop_during_the_replicates_keeps_the_ones_done) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  // Without --exact the list of options is empty, so the same helper covers the run in which a
  // signal during the set's own calculation keeps its usual effect and just the replicates handle
  // it.
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "--exact" : "without --exact");
    check_stops_during_replicates(
        binary, exact ? std::vector<std::string>{"--exact"} : std::vector<std::string>{}, {}, 46,
        {}, "m_replicates.txt");
  }
}

// A set whose memo passes its limit goes on in the pruned search, says so
// on the error stream, and ends with every value or interval: at its time
// limit, at Ctrl-C and at SIGTERM (sent once that line has been read),
// status 2, never the memory error. A run through a wrapper gets the signal
// in the wrapper.
TEST(divdrop, a_set_the_memo_cannot_hold_always_ends_with_an_answer) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  std::mt19937_64 random(31);
  // Past what the memo holds in 64M, out of reach of the search for hours.
  const std::string matrix = matrix_text(random_matrix(matrix_kind::random_doubles, 36, random));
  // Used in two ways: as the line to wait for before the signal is sent, and as the expected
  // beginning of the error text. It is a prefix, so whatever follows it in the program's message
  // is left open.
  const std::string notice = "Calculating by pruned search: the memo would pass the memory limit";
  // A signal number of 0 stands for no signal, which is unambiguous because real signals start at
  // 1.
  struct stop_case {
    const char* name;
    int signal_number;  // 0: the time limit
  };
  const stop_case cases[] = {{"time limit", 0}, {"Ctrl-C", SIGINT}, {"SIGTERM", SIGTERM}};
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    dir.write("m.txt", matrix);
    // The signalled runs get no time limit, so nothing but the signal can end them early. Sending
    // it after the notice makes sure that the memo has already given way to the search, which is
    // the state to be tested.
    const program_run run =
        c.signal_number == 0
            ? run_program(binary,
                          {"--exact", "--threads=2", "--memory=64M", "--time-limit=2", "m.txt"}, "",
                          dir.path())
            : run_signalled_after_line(binary, {"--exact", "--threads=2", "--memory=64M", "m.txt"},
                                       dir.path(), notice, c.signal_number);
    EXPECT_EQ(run.status, 2);
    // At the time limit the memo may be stopped between two levels before it
    // gives way, on a slow machine: then the line does not come.
    if (c.signal_number != 0 || !run.err.empty()) {
      EXPECT_EQ(run.err.rfind(notice, 0), 0u) << run.err;
    }
    // Each way of stopping must still print the set's line first, at least one interval and the
    // closing notice. The check for the word Error below excludes the message of the memory limit.
    EXPECT_EQ(run.out.rfind("\nDiversity of set: ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(" between "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The calculation stopped before its end"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
    // The two dots join the ends of an interval in the report, so the partial figures must have
    // reached the file as well as the console.
    EXPECT_NE(dir.read("m_output.txt").value_or("").find(".."), std::string::npos);
  }
}

}  // namespace

namespace {

// The limit bounds the whole run, not only the bytes the engine counts: the
// peak resident memory of a run whose memo passed its limit and gave way to
// the pruned search, stopped by the time limit, stays within the limit and
// the few MiB the program holds before it begins (3 MiB here). A wrapper or
// a sanitizer holds memory of its own.
TEST(divdrop, a_run_stays_within_its_memory_limit) {
#ifdef DIV_SANITIZED
  GTEST_SKIP() << "the sanitizer's memory counts";
#endif
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper's memory counts";
  std::mt19937_64 random(40);
  // 40 random distances per row are more than the memo can hold in 256M, so the run has to use its
  // memory up to the limit before it changes to the search.
  const std::string matrix = matrix_text(random_matrix(matrix_kind::random_doubles, 40, random));
  for (const char* threads : {"--threads=1", "--threads=8"}) {
    SCOPED_TRACE(threads);
    temp_dir dir;
    dir.write("m.txt", matrix);
    // The run from a child of its own, whose children are this run alone.
    int channel[2];
    // The pipe carries the two figures back. After fork the child has its own copy of every
    // variable, so results stored in memory would not reach the test.
    ASSERT_EQ(pipe(channel), 0);
    // The kernel's figure for children is the largest peak among all those waited for. Taken in
    // the test process itself, it would include the runs of earlier tests; a fresh child starts
    // with none.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const program_run run = run_program(
          binary, {"--exact", "--memory=256M", "--time-limit=3", threads, "m.txt"}, "", dir.path());
      rusage children{};
      // The first figure is 1 when the run stopped with intervals and status 2, else 0. The second
      // stays -1 if the peak could not be read, which the check for at least 0 below turns into a
      // failure.
      long figures[2] = {
          run.out.find("The calculation stopped before its end") != std::string::npos &&
              run.status == 2,
          -1};
      if (getrusage(RUSAGE_CHILDREN, &children) == 0) figures[1] = children.ru_maxrss;
      // _exit, not return or exit: the child is a copy of the test program and must not go on with
      // the remaining tests, flush output buffers inherited from the parent a second time, or run
      // destructors such as that of the temporary directory, which belongs to the parent.
      _exit(write(channel[1], figures, sizeof figures) == sizeof figures ? 0 : 1);
    }
    // The parent must give up its writing end before it reads. Otherwise a child that dies without
    // writing would leave the pipe open, and the read would wait for ever instead of seeing its
    // end.
    close(channel[1]);
    // Start values that fail the checks below, so that a read that brings nothing cannot pass for
    // a good run.
    long figures[2] = {0, -1};
    EXPECT_EQ(read(channel[0], figures, sizeof figures), static_cast<ssize_t>(sizeof figures));
    close(channel[0]);
    int status = 0;
    // Collects the child after its figures have been read, so that no finished process is left
    // behind for each pass of the loop.
    waitpid(child, &status, 0);
    EXPECT_EQ(figures[0], 1) << "the run did not stop at its time limit with intervals";
    EXPECT_GE(figures[1], 0);
    // The peak is given in KiB on Linux, so the bound is 262 * 1024 = 268288: the limit of 256 MiB
    // and 6 MiB for the program itself, twice the 3 MiB it holds before it begins.
    EXPECT_LE(figures[1], (256 + 6) * 1024L) << "KiB at the peak of the run";
  }
}

}  // namespace

namespace {

// --within and --fst on abc (A, B, C lose 25, 50 and 75 % of V(S)), worked
// by hand: He 0.9, 0.6 and 0.3 have the mean 0.6, which each moves by a
// quarter of it, up or down, when it leaves ((He - 0.6) / (2 * 0.6)).
const std::string abc_within = "A 0.9\nB 0.6\nC 0.3\n";
const std::string combined_saved = "The results were saved to the file m_combined.txt\n\n";
// The aggregate follows from the printed scores: 0.2 * 25 + 0.8 * 25 = 25 for A, 0.2 * 50 + 0 = 10
// for B, and 0.2 * 75 - 0.8 * 25 = -5 for C. The ranks turn round: C comes first between, but last
// in the aggregate, where the within score has four times the weight.
const std::string abc_fst_table =
    "Within and between, in percent:\n"
    "element  between  within  aggregate  five_to_one  rank_between  rank_aggregate  "
    "rank_five_to_one\n"
    "A          25.00   25.00      25.00        25.00             3               1"
    "                 3\n"
    "B          50.00    0.00      10.00        41.67             2               2"
    "                 2\n"
    "C          75.00  -25.00      -5.00        58.33             1               3"
    "                 1\n";
// With F_ST 0.2: aggregate 0.2 between + 0.8 within, 5:1 (5 between + within) / 6.
const std::string abc_fst_combined =
    "element\tbetween_percent\twithin_percent\taggregate_percent\tfive_to_one_percent\t"
    "rank_between\trank_aggregate\trank_five_to_one\n"
    "A\t25.000000\t25.000000\t25.000000\t25.000000\t3\t1\t3\n"
    "B\t50.000000\t0.000000\t10.000000\t41.666667\t2\t2\t2\n"
    "C\t75.000000\t-25.000000\t-5.000000\t58.333333\t1\t3\t1\n";
// Without --fst the aggregate has no weights, so its column and its rank are left out altogether
// instead of being filled with NA.
const std::string abc_table =
    "Within and between, in percent:\n"
    "element  between  within  five_to_one  rank_between  rank_five_to_one\n"
    "A          25.00   25.00        25.00             3                 3\n"
    "B          50.00    0.00        41.67             2                 2\n"
    "C          75.00  -25.00        58.33             1                 1\n";
// The file behind abc_table, with six decimals and tabs. The within scores 25, 0 and -25 add up to
// 0, as each is a deviation from the common mean.
const std::string abc_combined =
    "element\tbetween_percent\twithin_percent\tfive_to_one_percent\trank_between\t"
    "rank_five_to_one\n"
    "A\t25.000000\t25.000000\t25.000000\t3\t3\n"
    "B\t50.000000\t0.000000\t41.666667\t2\t2\n"
    "C\t75.000000\t-25.000000\t58.333333\t1\t1\n";

// The first rows show the combined results, the middle ones the refusal of bad values for --fst,
// and the rest defects of the within file and clashes between files. The combined chart takes its
// name from --svg with _combined before the ending, so a within file of that name must be refused
// too.
TEST(divdrop, within_and_between) {
  // The within score divides by the mean of the values, so a mean of 0 gives no score. The message
  // is expected on standard output, and an earlier report must survive.
  const std::string all_zero =
      "Error in the within file w.txt: every value is 0, so their mean is 0 and no element's "
      "share of it can be taken!\n";
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"with F_ST", {"--within=w.txt", "--fst=0.2", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", abc_within}}, abc_out + saved + abc_fst_table + combined_saved,
       "", 0, {{"m_output.txt", abc_report}, {"m_combined.txt", abc_fst_combined}}},
      {"without F_ST, no aggregate; --exact the same", {"--exact", "--within", "w.txt", "m.txt"},
       "", {{"m.txt", abc}, {"w.txt", abc_within}}, abc_out + saved + abc_table + combined_saved,
       "", 0,
       {{"m_output.txt", abc_report}, {"m_combined.txt", abc_combined}}},
      {"without --within, no combined file", {"m.txt"}, "", {{"m.txt", abc}},
       abc_out + saved, "", 0, {{"m_output.txt", abc_report}, {"m_combined.txt", std::nullopt}}},
      {"--fst alone", {"--fst=0.2", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("--fst needs --within"), 1, {{"m_output.txt", std::nullopt}}},
      {"an F_ST above 1", {"--within=w.txt", "--fst=1.5", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", abc_within}}, "",
       bad_option("invalid F_ST '1.5' for --fst (a number from 0 to 1)"), 1,
       {{"m_output.txt", std::nullopt}}},
      {"an F_ST below 0", {"--within=w.txt", "--fst=-0.1", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", abc_within}}, "",
       bad_option("invalid F_ST '-0.1' for --fst (a number from 0 to 1)"), 1, {}},
      {"an F_ST that is no number", {"--within=w.txt", "--fst=nan", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", abc_within}}, "",
       bad_option("invalid F_ST 'nan' for --fst: it is not a number written as digits with an "
                  "optional point and exponent (a number from 0 to 1)"), 1, {}},
      {"an empty file name", {"--within=", "m.txt"}, "", {{"m.txt", abc}}, "",
       bad_option("--within= needs a file name"), 1, {}},
      // The file is read before the calculation: a defect leaves no report.
      {"a within file that is not there", {"--within=none.txt", "m.txt"}, "", {{"m.txt", abc}},
       "Error: the within file none.txt cannot be opened: " + missing_file_text() + "!\n", "", 1,
       {{"m_output.txt", std::nullopt}, {"m_combined.txt", std::nullopt}}},
      {"a within file of zeros", {"--within=w.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", "A 0\nB 0\nC 0\n"}, {"m_output.txt", earlier}}, all_zero, "", 1,
       {{"m_output.txt", earlier}, {"m_combined.txt", std::nullopt}}},
      {"a within file without B", {"--within=w.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", "A 0.5\nC 0.5\n"}},
       "Error in the within file w.txt: element B has no line!\n", "", 1,
       {{"m_output.txt", std::nullopt}}},
      {"the combined file as the within file", {"--within=m_combined.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"m_combined.txt", abc_within}},
       "Error: the report m_combined.txt would overwrite the input file m_combined.txt!\n", "", 1,
       {{"m_combined.txt", abc_within}, {"m_output.txt", std::nullopt}}},
      {"the combined chart over the within file", {"--svg=c.svg", "--within=c_combined.svg", "m.txt"},
       "", {{"m.txt", abc}, {"c_combined.svg", abc_within}},
       "Error: --svg would overwrite the input file c_combined.svg!\n", "", 1,
       {{"c_combined.svg", abc_within}, {"m_output.txt", std::nullopt}}},
      {"the charts beside each other", {"--svg=c.svg", "--within=w.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"w.txt", abc_within}},
       abc_out + saved + abc_table + combined_saved +
           "The chart was saved to the file c.svg\nThe chart was saved to the file c_combined.svg\n",
       "", 0, {{"m_combined.txt", abc_combined}, {"m_combined.svg", std::nullopt}},
       {}, {}, "", {{"c_combined.svg", {"<title>Scores of each element, between and within, V(S) = 4.000000</title>", ">A</text>", ">-25.00%</text>", ">5:1</text>"}}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// A column of a tab-separated file with a header, by name; empty when the
// file has no such column.
std::vector<std::string> tsv_column(const std::string& text, const std::string& name) {
  // Splits the whole text first, then looks the name up in the first row. For a text of the rows
  // a, b and 1, 2, the name b gives the one field 2; the header itself is not part of the result.
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  // A line end at the close of the text moves start to the text's length and ends the loop, so it
  // adds no empty row. A last line without one is still taken, as substr stops at the end of the
  // text.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    std::vector<std::string> fields;
    // Each pass takes the field up to the next tab, and the text after the last tab is the final
    // field. Empty fields are kept, so the fields after them hold their column.
    for (size_t at = 0;;) {
      const size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    rows.push_back(fields);
    // Needed before start is moved: npos + 1 wraps to 0, and the loop would begin again at the
    // first line and not end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string> column;
  if (rows.empty()) return column;
  const auto found = std::find(rows[0].begin(), rows[0].end(), name);
  if (found == rows[0].end()) return column;
  const auto index = static_cast<size_t>(found - rows[0].begin());
  // at() checks its index, so a row with fewer fields than the header ends the test with an
  // exception instead of reading past the row.
  for (size_t r = 1; r < rows.size(); ++r) column.push_back(rows[r].at(index));
  return column;
}

// stod throws on a field such as NA, so this is meant for columns that hold a number in every row.
// The row of V(S) has NA in several columns, which is why the summary's columns below are compared
// as text.
std::vector<double> tsv_numbers(const std::string& text, const std::string& name) {
  std::vector<double> numbers;
  for (const std::string& field : tsv_column(text, name)) numbers.push_back(std::stod(field));
  return numbers;
}

#ifdef DIV_EXPECTED
// The bundled example with its heterozygosities, as the examples' run makes
// it: the report and the console of a run without --within, then the
// table; over the replicates, each score's points are the between loss's,
// the within score being the same in every replicate.
TEST(divdrop, within_and_between_on_the_bundled_example) {
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"breeds12.txt", "breeds12_within.txt", "breeds12_replicates.txt"});
  // The run without the option comes first and its report is read at once, because the next run
  // writes to the same name.
  const program_run plain = run_program(binary, {"breeds12.txt"}, "", dir.path());
  ASSERT_EQ(plain.status, 0) << plain.out;
  const std::string plain_report = dir.read("m_output.txt").value_or("");
  EXPECT_FALSE(dir.read("m_combined.txt").has_value());

  const std::vector<std::string> within = {"--within=breeds12_within.txt", "--fst=0.1"};
  std::vector<std::string> args = within;
  args.push_back("breeds12.txt");
  const program_run run = run_program(binary, args, "", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string out = without_times(run.out);
  // The output with --within must begin with everything the plain run printed, so the option adds
  // text after the usual lines and changes none of them.
  EXPECT_EQ(out.substr(0, without_times(plain.out).size()), without_times(plain.out));
  // One row checked from its own figures: with F_ST 0.1 the aggregate is 0.1 * 14.82 - 0.9 * 0.21
  // = 1.293, and five to one is (5 * 14.82 - 0.21) / 6, about 12.31. The line end in front makes
  // sure that the name starts the line.
  EXPECT_NE(out.find("\nSalers       14.82   -0.21       1.29        12.31             1"),
            std::string::npos)
      << out;
  EXPECT_EQ(dir.read("m_output.txt"), plain_report);
  const std::string combined = dir.read("m_combined.txt").value_or("");
  EXPECT_EQ(combined, file_bytes(DIV_EXPECTED "/breeds12_m_combined.txt"));
  // The within scores are deviations from a mean, so they add up to 0. Each of the 12 printed
  // values can be off by 5e-7, half a unit of its sixth decimal, hence the tolerance of 12 times
  // that.
  double sum = 0.0;
  for (const double w : tsv_numbers(combined, "within_percent")) sum += w;
  EXPECT_NEAR(sum, 0.0, 12 * 5e-7);

  // Put in front because options after the file name are refused; the file name stays the last
  // argument.
  args.insert(args.begin(), "--replicates=breeds12_replicates.txt");
  const program_run replicated = run_program(binary, args, "", dir.path());
  ASSERT_EQ(replicated.status, 0) << replicated.out;
  const std::string over = dir.read("m_combined.txt").value_or("");
  const std::string summary = dir.read("m_replicates.txt").value_or("");
  std::vector<std::string> low = tsv_column(summary, "percent_low");
  std::vector<std::string> high = tsv_column(summary, "percent_high");
  // 13 rows, V(S) and the 12 breeds. The row of V(S) is removed next, since the combined file has
  // rows for elements alone and the columns must line up.
  ASSERT_EQ(low.size(), 13u);  // V(S) first
  low.erase(low.begin());
  high.erase(high.begin());
  EXPECT_EQ(tsv_column(over, "between_percent_q025"), low);
  EXPECT_EQ(tsv_column(over, "between_percent_q975"), high);
  // These columns describe the matrix file itself, so replicates must leave them untouched, down
  // to the printed digit. The points taken from the replicates stand in columns of their own.
  for (const char* same : {"element", "between_percent", "within_percent", "aggregate_percent",
                           "five_to_one_percent", "rank_aggregate"}) {
    EXPECT_EQ(tsv_column(over, same), tsv_column(combined, same)) << same;
  }
  const std::vector<double> w = tsv_numbers(over, "within_percent");
  const std::vector<double> b_low = tsv_numbers(over, "between_percent_q025");
  const std::vector<double> b_high = tsv_numbers(over, "between_percent_q975");
  const std::vector<double> a_low = tsv_numbers(over, "aggregate_percent_q025");
  const std::vector<double> f_high = tsv_numbers(over, "five_to_one_percent_q975");
  ASSERT_EQ(a_low.size(), 12u);
  // With the within score fixed, both combined scores rise in a straight line with the between
  // score, so a point of the combined score is the combined score of that point. Rounding in the
  // file adds at most 5e-7 for the result and 5e-7 for the weighted inputs, 1e-6 together, which
  // the tolerance of 2e-6 covers.
  for (size_t k = 0; k < 12; ++k) {
    EXPECT_NEAR(a_low[k], 0.1 * b_low[k] + 0.9 * w[k], 2e-6) << k;
    EXPECT_NEAR(f_high[k], (5 * b_high[k] + w[k]) / 6, 2e-6) << k;
  }
}
#endif

// A run stopped by its time limit: every score the between loss enters
// comes as its two ends, in order, the within score as it is.
TEST(divdrop, within_and_between_of_a_stopped_run) {
  std::mt19937_64 random(21);
  const distance_matrix matrix = random_matrix(matrix_kind::random_doubles, 26, random);
  temp_dir dir;
  dir.write("m.txt", matrix_text(matrix));
  // One line for each element, as a missing one is refused: e1 gets 0.51 and e26 gets 0.76. The
  // values differ, so the within scores are not all 0.
  std::string within;
  for (int i = 1; i <= 26; ++i)
    within += "e" + std::to_string(i) + " 0." + std::to_string(50 + i) + "\n";
  dir.write("w.txt", within);
  const program_run run = run_program(
      binary,
      {"--exact", "--threads=1", "--time-limit=0.000001", "--within=w.txt", "--fst=0.5", "m.txt"},
      "", dir.path());
  EXPECT_EQ(run.status, 2);
  const std::string combined = dir.read("m_combined.txt").value_or("");
  // Each score that depends on the between loss has a low and a high column, while the within
  // score and the ranks keep one. Without the first line's end the whole text would be compared,
  // hence the cut.
  EXPECT_EQ(combined.substr(0, combined.find('\n')),
            "element\tbetween_percent_low\tbetween_percent_high\twithin_percent\t"
            "aggregate_percent_low\taggregate_percent_high\tfive_to_one_percent_low\t"
            "five_to_one_percent_high\trank_between\trank_aggregate\trank_five_to_one");
  for (const char* score : {"between", "aggregate", "five_to_one"}) {
    const std::string name = std::string(score) + "_percent";
    const std::vector<double> low = tsv_numbers(combined, name + "_low");
    const std::vector<double> high = tsv_numbers(combined, name + "_high");
    // Stops the test if a column is missing, since tsv_column then returns nothing and the loop
    // below would pass without a comparison.
    ASSERT_EQ(low.size(), 26u) << combined;
    for (size_t k = 0; k < low.size(); ++k) EXPECT_LE(low[k], high[k]) << name << " " << k;
  }
  // The combined file is still written and confirmed when the run was stopped, and its
  // confirmation comes before the notice that the values are partial, which closes the output.
  EXPECT_NE(run.out.find(combined_saved), std::string::npos);
  EXPECT_LT(run.out.find(combined_saved), run.out.find("The calculation stopped before its end"));
}

}  // namespace
