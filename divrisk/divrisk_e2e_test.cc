// divrisk run as a user runs it, on small matrix and risk files.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console_frame.h"
#include "diversity_memo.h"
#include "e2e.h"
#include "expected_diversity.h"
#include "matrix_file.h"
#include "reference.h"
#include "risk_file.h"

namespace {

const std::string binary = program_binary("DIVRISK_BINARY", DIVRISK_BINARY);

// The matrix behind most figures of these tests: A-B at distance 1, A-C at 2, B-C at 3. The
// diversity V is 0 for a single element, 1 for A and B, 2 for A and C, 3 for B and C, and 4 for
// the three together; the expected figures can be worked out by hand from these five values.
const std::string abc = "3\nA\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n";
const std::string risks = "# loss probabilities\nA 0.2\nB\t0.5\n\nC 0.9\n";

// A, B and C survive with chances 0.8, 0.5 and 0.1, so E = 0.04 x 4 + 0.36 x 1 + 0.04 x 2 + 0.01 x
// 3 = 0.63. The mean of V squared is 1.25, and the deviation sqrt(1.25 - 0.3969) = 0.923634. For
// C, E is 2.7 if kept and 0.4 if lost: D = 2.3 and CP = 0.9 x 2.3 = 2.07, which is 328.57 percent
// of E.
const std::string exact_out =
    "\nExpected diversity: 0.630000\n"
    "Standard deviation: 0.923634\n"
    "Exact over 8 scenarios: 3 elements at risk\n"
    "Conservation potential, highest first (z: probability of loss, D: marginal diversity, CP: "
    "conservation potential):\n"
    "C: z = 0.900000, D = 2.300000, CP = 2.070000 or 328.57 percent\n"
    "B: z = 0.500000, D = 0.940000, CP = 0.470000 or 74.60 percent\n"
    "A: z = 0.200000, D = 0.600000, CP = 0.120000 or 19.05 percent\n";
// Closes with an empty line. The messages about a plan, a chart or a table come after it, so the
// rows below append theirs to this text.
const std::string saved = "The results were saved to the file r_output.txt\n\n";
// The rows come in the order of the ranking, highest CP first, not in that of the matrix. The
// marginal is the difference of the two columns before it: for B 1.1 - 0.16 = 0.94, and its
// potential is 0.5 x 0.94 = 0.47.
const std::string exact_report =
    "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tpotential\t"
    "potential_percent\n"
    "C\t0.900000\t2.700000\t0.400000\t2.300000\t2.070000\t328.571429\n"
    "B\t0.500000\t1.100000\t0.160000\t0.940000\t0.470000\t74.603175\n"
    "A\t0.200000\t0.750000\t0.150000\t0.600000\t0.120000\t19.047619\n";

// The same input from 1000 samples with seed 7. The standard error of E is the deviation over the
// root of the number of samples: 0.927476 / sqrt(1000) = 0.029329. The error of a CP is z times
// that of D: for C 0.9 x 0.027974 = 0.025177. These digits hang on the seed and on the order in
// which the samples are drawn; a change to either changes them.
const std::string estimate_out =
    "\nExpected diversity: 0.657000 (standard error 0.029329)\n"
    "Standard deviation: 0.927476\n"
    "Estimated from 1000 samples (seed 7), as asked\n"
    "Conservation potential, highest first (z: probability of loss, D: marginal diversity, CP: "
    "conservation potential):\n"
    "C: z = 0.900000, D = 2.338000 +- 0.027974, CP = 2.104200 +- 0.025177 or 320.27 percent\n"
    "B: z = 0.500000, D = 0.953000 +- 0.018632, CP = 0.476500 +- 0.009316 or 72.53 percent\n"
    "A: z = 0.200000, D = 0.638000 +- 0.018582, CP = 0.127600 +- 0.003716 or 19.42 percent\n";
// An estimate's report has two columns more than an exact one, marginal_se and potential_se, each
// right after the figure it belongs to. A reader that counts columns must therefore look at the
// header first.
const std::string estimate_report =
    "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tmarginal_se\t"
    "potential\tpotential_se\tpotential_percent\n"
    "C\t0.900000\t2.757000\t0.419000\t2.338000\t0.027974\t2.104200\t0.025177\t320.273973\n"
    "B\t0.500000\t1.123000\t0.170000\t0.953000\t0.018632\t0.476500\t0.009316\t72.526636\n"
    "A\t0.200000\t0.788000\t0.150000\t0.638000\t0.018582\t0.127600\t0.003716\t19.421613\n";

// Expected in the rows that run without arguments, where the matrix file's name is read from the
// standard input.
const std::string prompt = "Enter the name of inputfile:\n";
// Has no newline at its end: the program waits on this line. It is expected after a failure too,
// so that a window opened for the run does not close on the message.
const std::string quit = "Press enter to quit...";
const std::string earlier = "an earlier report\n";
// Follows the message on the error output when the command line itself is refused. A fault inside
// an input file is reported without it.
const std::string usage =
    "Usage: divrisk [OPTION]... [MATRIX_FILE [RISK_FILE]]\n"
    "Try 'divrisk --help' for more information.\n";
const std::string in_risks = "Error in the risk file risks.txt";

// n elements e1..en at distance 1, and a risk file for them.
std::string uniform(int n) {
  // The text of the matrix file: the dimension in the first line, then one line per element with
  // its name and its whole row, the 0 of the diagonal included.
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    text += "e" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j) text += i == j ? " 0" : " 1";
    text += "\n";
  }
  return text;
}

// n elements at distances d(i, j) = 37 (i + 1)(j + 1) mod 101.
std::string product_matrix(int n) {
  // Taking the smaller index first makes both halves of the matrix the same by construction. For
  // e2 and e3 the distance is 2 x 3 x 37 = 222, and 222 mod 101 = 20. As 101 is prime and the
  // indices used here stay below it, no two different elements come out at distance 0. The values
  // are spread widely, unlike those of uniform().
  std::string text = std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    text += "e" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j) {
      text +=
          " " + std::to_string(i == j ? 0 : (std::min(i, j) + 1) * (std::max(i, j) + 1) * 37 % 101);
    }
    text += "\n";
  }
  return text;
}

// Every element at even odds, which makes the number of scenarios the largest for n elements: 2^n,
// none of them settled beforehand. The names match those of uniform() and product_matrix().
std::string uniform_risks(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "e" + std::to_string(i + 1) + " 0.5\n";
  return text;
}

// The fields of a row are, in order, its name, the arguments, the standard input, the files
// written beforehand, the console, the error output, the exit status and the files expected
// afterwards. std::nullopt for a file afterwards says that it must not exist. The rows that fail
// use it to show that no report was begun, or list the earlier report to show that it was left as
// it was.
TEST(divrisk, end_to_end) {
  // The risk file is named risks.txt here because that is the name the program takes when it is
  // given a matrix alone.
  const std::vector<std::pair<std::string, std::string>> inputs = {{"m.txt", abc},
                                                                   {"risks.txt", risks}};
  // One more than the 64 elements that a subset can hold, so this is the smallest matrix that must
  // be refused for its dimension.
  const int too_many = 65;
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"matrix and risk file", {"m.txt", "r.txt"}, "", {{"m.txt", abc}, {"r.txt", risks}},
       exact_out + saved, "", 0, {{"r_output.txt", exact_report}}},
      {"the risk file by default", {"m.txt"}, "", inputs, exact_out + saved, "", 0,
       {{"r_output.txt", exact_report}}},
      {"names with blanks", {"my m.txt", "my r.txt"}, "",
       {{"my m.txt", abc}, {"my r.txt", risks}}, exact_out + saved, "", 0,
       {{"r_output.txt", exact_report}}},
      {"a risk file argument of more words: the first word", {"m.txt", "r.txt more"}, "",
       {{"m.txt", abc}, {"r.txt", risks}}, exact_out + saved, "", 0,
       {{"r_output.txt", exact_report}}},
      {"an earlier report is replaced", {"m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", risks}, {"r_output.txt", earlier + earlier}},
       exact_out + saved, "", 0, {{"r_output.txt", exact_report}}},
      {"no argument: prompt and final wait", {}, "m.txt\n\n", inputs,
       prompt + exact_out + saved + quit, "", 0, {{"r_output.txt", exact_report}}},
      {"estimated with a seed", {"--samples=1000", "--seed=7", "m.txt"}, "", inputs,
       estimate_out + saved, "", 0, {{"r_output.txt", estimate_report}}},
      {"samples asked for win over the exact limit",
       {"--exact-limit=2", "--seed", "7", "--samples", "1000", "m.txt"}, "", inputs,
       estimate_out + saved, "", 0, {{"r_output.txt", estimate_report}}},
      {"the default seed is printed", {"--exact-limit=2", "m.txt"}, "", inputs,
       "\nExpected diversity: 0.635300 (standard error 0.009272)\n"
       "Standard deviation: 0.927243\n"
       "Estimated from 10000 samples (seed 20240611): the 3 elements at risk have 2^3 "
       "scenarios, more than the exact limit of 2^2\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "C: z = 0.900000, D = 2.298100 +- 0.009043, CP = 2.068290 +- 0.008138 or 325.56 percent\n"
       "B: z = 0.500000, D = 0.940500 +- 0.005829, CP = 0.470250 +- 0.002915 or 74.02 percent\n"
       "A: z = 0.200000, D = 0.600300 +- 0.005826, CP = 0.120060 +- 0.001165 or 18.90 percent\n" +
           saved, "", 0, {}},
      {"every element lost", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", "A 1\nB 1\nC 1\n"}},
       "\nExpected diversity: 0.000000\nStandard deviation: 0.000000\n"
       "Exact over 1 scenario: 0 elements at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "A: z = 1.000000, D = 0.000000, CP = 0.000000 or NA percent\n"
       "B: z = 1.000000, D = 0.000000, CP = 0.000000 or NA percent\n"
       "C: z = 1.000000, D = 0.000000, CP = 0.000000 or NA percent\n" + saved, "", 0,
       {{"r_output.txt",
         "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tpotential\t"
         "potential_percent\n"
         "A\t1.000000\t0.000000\t0.000000\t0.000000\t0.000000\tNA\n"
         "B\t1.000000\t0.000000\t0.000000\t0.000000\t0.000000\tNA\n"
         "C\t1.000000\t0.000000\t0.000000\t0.000000\t0.000000\tNA\n"}}},
      {"a name with a quote is quoted", {"m.txt"}, "",
       {{"m.txt", "2\nA\"x 0 2\nB 2 0\n"}, {"risks.txt", "A\"x 0\nB 0.5\n"}},
       "\nExpected diversity: 1.000000\nStandard deviation: 1.000000\n"
       "Exact over 2 scenarios: 1 element at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "B: z = 0.500000, D = 2.000000, CP = 1.000000 or 100.00 percent\n"
       "A\"x: z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n" + saved, "", 0,
       {{"r_output.txt",
         "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tpotential\t"
         "potential_percent\n"
         "B\t0.500000\t2.000000\t0.000000\t2.000000\t1.000000\t100.000000\n"
         "\"A\"\"x\"\t0.000000\t1.000000\t0.000000\t1.000000\t0.000000\t0.000000\n"}}},
      {"a matrix of another format: the risk file's names in quotes", {"--format=csv", "m.csv"},
       "",
       {{"m.csv", ",Red Poll,B\nRed Poll,0,2\nB,2,0\n"}, {"risks.txt", "\"Red Poll\" 0\nB 0.5\n"}},
       "\nExpected diversity: 1.000000\nStandard deviation: 1.000000\n"
       "Exact over 2 scenarios: 1 element at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "B: z = 0.500000, D = 2.000000, CP = 1.000000 or 100.00 percent\n"
       "\"Red Poll\": z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n" + saved, "", 0,
       {{"r_output.txt",
         "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\tpotential\t"
         "potential_percent\n"
         "B\t0.500000\t2.000000\t0.000000\t2.000000\t1.000000\t100.000000\n"
         "\"Red Poll\"\t0.000000\t1.000000\t0.000000\t1.000000\t0.000000\t0.000000\n"}}},
      {"a byte-order mark in both files, a name beginning with #", {"m.txt"}, "",
       {{"m.txt", "\xEF\xBB\xBF" "2\n#1 0 2\nB 2 0\n"},
        {"risks.txt", "\xEF\xBB\xBF" "# z\n#1 0\n#2 1\nB 0.5\n"}},
       "\nExpected diversity: 1.000000\nStandard deviation: 1.000000\n"
       "Exact over 2 scenarios: 1 element at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "B: z = 0.500000, D = 2.000000, CP = 1.000000 or 100.00 percent\n"
       "#1: z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n" + saved, "", 0, {}},

      // Every defect of the input ends the run before any calculation.
      {"no risk file", {"m.txt"}, "", {{"m.txt", abc}, {"r_output.txt", earlier}},
       "Error: the risk file risks.txt cannot be opened: " + missing_file_text() + "!\n", "", 1,
       {{"r_output.txt", earlier}}},
      {"no risk file, interactive", {}, "m.txt\n\n", {{"m.txt", abc}},
       prompt + "Error: the risk file risks.txt cannot be opened: " + missing_file_text() + "!\n" +
           quit, "", 1, {{"r_output.txt", std::nullopt}}},
      {"an unknown name", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", risks + "D 0.5\n"}},
       in_risks + ", line 6: D is not an element of the matrix!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"an element missing", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", "A 0.2\nC 0.9\n"}},
       in_risks + ": element B has no line!\n", "", 1, {{"r_output.txt", std::nullopt}}},
      {"an element twice", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", risks + "A 0.3\n"}},
       in_risks + ", line 6: A is listed twice (first in line 2)!\n", "", 1, {}},
      {"not a number", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", "A 0.2\nB high\nC 1\n"}},
       in_risks + ", line 2: the probability high is not a number!\n", "", 1, {}},
      {"outside [0, 1]", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", "A 0.2\nB 0.5\nC 90\n"}},
       in_risks + ", line 3: the probability 90 lies outside [0, 1]!\n", "", 1, {}},
      {"text after the probability", {"m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", "A 0.2\nB 0.5 0.5 0.5\nC 1\n"}},
       in_risks + ", line 2: unexpected text after the probability!\n", "", 1, {}},
      {"distances whose squares are too large to be added up", {"m.txt"}, "",
       {{"m.txt", "3\nA 0 1 1e150\nB 1 0 1\nC 1 1 0\n"}, {"risks.txt", risks}},
       "Error: the distances are too large to be added up: the largest is 1e+150!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"missing matrix", {"none.txt"}, "", {{"risks.txt", risks}}, "",
       "none.txt: " + missing_file_text() + "\n", 1, {{"r_output.txt", std::nullopt}}},
      {"more elements than a subset holds", {"m.txt"}, "",
       {{"m.txt", uniform(too_many)}, {"risks.txt", uniform_risks(too_many)}},
       "Error: the matrix dimension exceeds 64!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"too few samples", {"--samples=1", "m.txt"}, "", inputs, "",
       "divrisk: invalid number of samples '1' for --samples (2 to 1099511627776)\n" + usage, 1,
       {{"r_output.txt", std::nullopt}}},
      {"a seed that is not a number", {"--seed=x", "m.txt"}, "", inputs, "",
       "divrisk: invalid seed 'x' for --seed (0 to 9223372036854775807)\n" + usage, 1, {}},
      {"an exact limit too high", {"--exact-limit=63"}, "", inputs, "",
       "divrisk: invalid exponent '63' for --exact-limit (0 to 62)\n" + usage, 1, {}},
      {"an option after the risk file", {"m.txt", "risks.txt", "--seed=3"}, "", inputs, "",
       "divrisk: option '--seed' after the file name: options come before the file name\n" + usage, 1, {{"r_output.txt", std::nullopt}}},
      {"the chart's file as a word of its own", {"--svg", "c.svg", "m.txt", "risks.txt"}, "",
       inputs, "", "divrisk: option '--svg' takes its file as --svg=FILE\n" + usage, 1,
       {{"r_output.txt", std::nullopt}}},
      {"the chart by default before two arguments", {"--svg", "m.txt", "risks.txt"}, "", inputs,
       exact_out + saved + "The chart was saved to the file r_output.svg\n", "", 0,
       {{"r_output.txt", exact_report}}},
      {"not even one sample fits the memory limit", {"--memory=1", "m.txt"}, "", inputs,
       memory_message("1", "32M"), "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"a single V of the first sample beyond the limit", {"--samples=4", "--memory=40M", "m.txt"},
       "", {{"m.txt", product_matrix(64)}, {"risks.txt", uniform_risks(64)}},
       memory_message("40M", "80M"), "", 1, {{"r_output.txt", std::nullopt}}},
      {"report cannot be opened", {"m.txt"}, "", inputs, exact_out,
       "r_output.txt: " + directory_text() + "\n", 1, {}, {"r_output.txt"}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// Apart, so that a platform without /dev/full skips these rows alone.
TEST(divrisk, write_errors_on_dev_full) {
  // Short inputs with known figures, so that the one thing that goes wrong in these rows is the
  // writing.
  const std::vector<std::pair<std::string, std::string>> inputs = {{"m.txt", abc},
                                                                   {"risks.txt", risks}};
  // The two outputs fail apart from each other. When the report cannot be written, the console
  // still has the figures but not the line that says they were saved. When the console cannot be
  // written, the report is still made whole, and the fault is told on the error output. The status
  // is 1 in both rows, so a script that looks at the status alone notices either loss.
  const std::vector<e2e_case> cases = {
      {"report on a full disk",
       {"m.txt"},
       "",
       inputs,
       exact_out,
       "r_output.txt: " + full_device_text() + "\n",
       1,
       {},
       {},
       {{"r_output.txt", "/dev/full"}}},
      {"console on a full disk",
       {"m.txt"},
       "",
       inputs,
       "",
       "Error: the console output could not be written: " + full_device_text() + "\n",
       1,
       {{"r_output.txt", exact_report}},
       {},
       {},
       "/dev/full"},
  };
  for (const e2e_case& c : cases) check_case(binary, c);
}

// 64 elements at distance 1, the first three at even odds: V(Q) = |Q| - 1
// with 61 + Binomial(3, 1/2) survivors, so E = 61.5 and SD = sqrt(3/4); every
// element, safe or not, adds 1 to the scenarios it is part of.
TEST(divrisk, sixty_four_elements) {
  // The largest dimension accepted; one more is refused in end_to_end. The last element uses the
  // highest bit of a 64-bit set, where a shift or a mask that is one bit short would show.
  const int n = 64;
  std::string risk_text;
  std::string lines;
  std::string rows;
  for (int i = 1; i <= n; ++i) {
    const std::string name = "e" + std::to_string(i);
    // Only the first three are at risk, which keeps the exact sum at 2^3 = 8 scenarios in spite of
    // the 64 elements.
    const bool at_risk = i <= 3;
    risk_text += name + (at_risk ? " 0.5\n" : " 0\n");
    // For an element at risk CP = 0.5 x 1 = 0.5, and 0.5 / 61.5 is 0.81 percent. The elements with
    // z = 0 have the same D but a CP of 0. As the CPs tie within each group, the expected lines
    // also fix that ties keep the order of the matrix: e1 to e3, then e4 to e64.
    lines += name + (at_risk ? ": z = 0.500000, D = 1.000000, CP = 0.500000 or 0.81 percent\n"
                             : ": z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n");
    // An element at risk has E = 62 if kept and 61 if lost, since the other two add 1 on average
    // to the 61 safe ones and V is one less than the number of survivors. A safe element has 61.5
    // if kept, which is E itself, and 60.5 if lost.
    rows += name + (at_risk ? "\t0.500000\t62.000000\t61.000000\t1.000000\t0.500000\t0.813008\n"
                            : "\t0.000000\t61.500000\t60.500000\t1.000000\t0.000000\t0.000000\n");
  }
  // The lines and rows were put together in the loop above in the order of the matrix, which is
  // also the order of the ranking here, so they can be appended as they stand.
  const e2e_case c{"64 elements",
                   {"m.txt", "r.txt"},
                   "",
                   {{"m.txt", uniform(n)}, {"r.txt", risk_text}},
                   "\nExpected diversity: 61.500000\nStandard deviation: 0.866025\n"
                   "Exact over 8 scenarios: 3 elements at risk\n"
                   "Conservation potential, highest first (z: probability of loss, D: marginal "
                   "diversity, CP: conservation potential):\n" +
                       lines + saved,
                   "",
                   0,
                   {{"r_output.txt",
                     "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\t"
                     "potential\tpotential_percent\n" +
                         rows}}};
  check_case(binary, c);
}

// An exact sum that would pass the memory limit gives way to an estimate,
// whose cache fits in far less. d(i, j) = 37 (i + 1)(j + 1) mod 101.
TEST(divrisk, an_exact_sum_beyond_the_memory_limit_is_estimated) {
  // One directory for both runs: the second writes over the report of the first, which is why that
  // report is read in between.
  temp_dir dir;
  dir.write("m.txt", product_matrix(20));
  // 20 elements at even odds make 2^20 = 1048576 scenarios, which the exact sum would have to
  // cover.
  dir.write("risks.txt", uniform_risks(20));
  // Neither --samples nor --exact-limit is given: the memory limit alone must bring about the
  // estimate, with the default number of samples and the default seed.
  const program_run run = run_program(binary, {"--memory=24M", "m.txt"}, "", dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  // Going over to an estimate is not a fault: the status stays 0 and the reason is told on the
  // console, as part of the result.
  EXPECT_EQ(run.err, "");
  // The ranking is cut off; the head carries what matters here, the figures and the reason for the
  // estimate. The standard error is 73.259866 / sqrt(10000) = 0.732599.
  EXPECT_EQ(run.out.substr(0, run.out.find("Conservation")),
            "\nExpected diversity: 352.512100 (standard error 0.732599)\n"
            "Standard deviation: 73.259866\n"
            "Estimated from 10000 samples (seed 20240611): the exact calculation needs more memory "
            "than its limit of 24M\n");
  const std::optional<std::string> report = dir.read("r_output.txt");
  ASSERT_TRUE(report.has_value());
  // The two _se columns in the header show that the report too is that of an estimate.
  EXPECT_EQ(report->substr(0, report->find('\n')),
            "element\tloss_probability\texpected_if_kept\texpected_if_lost\tmarginal\t"
            "marginal_se\tpotential\tpotential_se\tpotential_percent");
  // The same input with room enough. The newline right after the figure is part of the check: an
  // estimate would have its standard error there. The exact 352.490744 also bears out the estimate
  // of 352.512100, which is 0.021 away with a standard error of 0.73.
  const program_run exact = run_program(binary, {"--memory=256M", "m.txt"}, "", dir.path());
  EXPECT_NE(exact.out.find("Expected diversity: 352.490744\n"), std::string::npos) << exact.out;
}

// A disk that fills leaves the earlier report whole, and no partial file.
TEST(divrisk, a_full_disk_leaves_the_earlier_report) {
  // The earlier report is among the files written beforehand, and the last argument names the
  // output whose writing is to fail.
  check_full_disk(binary, {"m.txt"},
                  {{"m.txt", abc}, {"risks.txt", risks}, {"r_output.txt", "an earlier report\n"}},
                  "r_output.txt");
}

// 40 elements at even odds: at 24M the V's of a sample pass the limit
// together but not one by one, and are computed so, to the bytes of a run
// with room to spare.
TEST(divrisk, an_estimate_within_a_tight_memory_limit) {
  temp_dir dir;
  dir.write("m.txt", product_matrix(40));
  dir.write("risks.txt", uniform_risks(40));
  // The run to compare with. Both runs ask for 20 samples and leave the seed at its default, so
  // they draw the same scenarios and may differ in nothing but how the values are held in memory.
  const program_run roomy =
      run_program(binary, {"--samples=20", "--memory=256M", "m.txt"}, "", dir.path());
  // Read before the second run, which writes its report to the same name; later there would be
  // nothing left to compare.
  const std::optional<std::string> roomy_report = dir.read("r_output.txt");
  const program_run tight =
      run_program(binary, {"--samples=20", "--memory=24M", "m.txt"}, "", dir.path());
  EXPECT_EQ(roomy.status, 0) << roomy.out;
  EXPECT_EQ(tight.status, 0) << tight.out;
  EXPECT_EQ(tight.err, "");
  // Pins the figures themselves. Without it, two runs that were wrong in the same way would pass
  // the comparisons below.
  EXPECT_NE(roomy.out.find("Expected diversity: 555.850000 (standard error 19.692140)\n"),
            std::string::npos)
      << roomy.out;
  // The whole console must be equal, not only the figures: a tight limit must leave no trace in
  // the output as long as the estimate can be made.
  EXPECT_EQ(tight.out, roomy.out);
  EXPECT_EQ(dir.read("r_output.txt"), roomy_report);
}

// --svg: the ranking drawn beside the report, only when asked for.
// --replicates: abc and abc with every distance doubled, so that E, SD, D
// and CP double: mean 1.5 x, sd x / sqrt(2), points x (1 + 0.025) and
// x (1 + 0.975) of abc's x.
// Sixteen elements e1 to e16, the first eight at risk.
std::string sixteen_risks() {
  // e1 has 0.1, e2 0.2 and so on up to 0.8 for e8; e9 to e16 have 0. The exact sum thus runs over
  // 2^8 = 256 scenarios, although the matrix has sixteen elements.
  std::string text;
  for (int i = 1; i <= 16; ++i) {
    text += "e" + std::to_string(i) + (i <= 8 ? " 0." + std::to_string(i) : " 0") + "\n";
  }
  return text;
}

// Signals as each phase begins (held there by the test hold), in a run
// with an option, where the first Ctrl-C or SIGTERM is a stop: during the
// exact sum or the estimate nothing is kept, no report is written and the
// run says so; during the plan or the draws the figures printed and
// r_output.txt are those of the run without them, no plan is written, and
// the run says so; status 2 either way. A second signal ends the run at
// once (130, 143) with everything printed before it; without an option the
// first does, as ever.
TEST(divrisk, signals_as_each_phase_begins) {
  // With a wrapper around the program the signal would not reach divrisk itself, and neither the
  // status nor the files would tell anything about it.
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  // A fixed seed, so that a failure can be run again on the same matrix.
  std::mt19937_64 random(51);
  const std::string matrix = matrix_text(random_matrix(matrix_kind::random_doubles, 16, random));
  std::string ranged = sixteen_risks();
  // Gives e2 a range whose middle is its former 0.2. The ranking is made from the middles, so the
  // report of this risk file must be that of the plain one, and the row with the draws can be
  // compared with the plain run as well.
  ranged.replace(ranged.find("e2 0.2"), 6, "e2 0.1 0.3");
  // Puts an earlier report in place before each run. Where the run is stopped before it has
  // figures, this text must still be there, whole.
  const auto prepared = [&](const temp_dir& dir, const std::string& risk_text) {
    dir.write("m.txt", matrix);
    dir.write("risks.txt", risk_text);
    dir.write("r_output.txt", "earlier\n");
  };
  // What a run without the phase the stop came in prints and writes.
  temp_dir plain_dir;
  prepared(plain_dir, sixteen_risks());
  // Run once, without options and without a signal: its console and report are what a stopped run
  // must still deliver once its figures are made.
  const program_run plain = run_program(binary, {"m.txt"}, "", plain_dir.path());
  ASSERT_EQ(plain.status, 0) << plain.out;
  // Printed when the stop comes during the sum or the estimate. It is the whole console of such a
  // run, and it also serves below to tell these rows from those whose figures were already made.
  const std::string no_figures = "The calculation stopped before its end: no figures were made.\n";
  // Printed last when the stop comes during the plan or the draws. The figures above it are
  // complete, since the calculation of E had ended before that phase began.
  const std::string figures_kept =
      "The calculation stopped before its end: the figures above are whole; no plan and no draws "
      "were made.\n";
  // One run that is held at the start of a phase and gets its signals there. Holding the run takes
  // chance out of the test: without it a signal could arrive before the phase or after its end.
  struct signal_case {
    const char* name;
    std::vector<std::string> args;
    bool ranges;
    // The phase at whose beginning the run is held. The form with "until killed" is used where two
    // signals are sent, and there the second one must end the run.
    const char* hold;
    // Sent in this order. One signal asks for a stop, a second one ends the run at once.
    std::vector<int> signals;
    // 2 for a stop the run has handled itself; 128 plus the number of the signal when it was ended
    // by it: 130 for SIGINT (2) and 143 for SIGTERM (15).
    int status;
    // Left empty where the console is not compared as a whole, as for the draws, whose range of
    // probabilities the plain run does not have.
    std::string out;  // where the run's console is known whole
  };
  // The row with a second signal in the plan expects the console up to the line about the saved
  // results, and the earlier report unchanged: the figures are printed before the plan is made,
  // but the report is written after it. With a single signal in the same phase the run goes on to
  // write the report, and the message about the stop comes after it.
  const signal_case cases[] = {
      {"the exact sum", {"--exact-limit=24"}, false, "sum", {SIGINT}, 2, no_figures},
      {"the estimate", {"--samples=100000"}, false, "sum", {SIGTERM}, 2, no_figures},
      {"the plan", {"--plan"}, false, "plan", {SIGINT}, 2, plain.out + figures_kept},
      {"the draws", {"--draws=100000"}, true, "draws", {SIGTERM}, 2, ""},
      {"a second signal in the plan",
       {"--plan"},
       false,
       "plan until killed",
       {SIGTERM, SIGTERM},
       143,
       plain.out.substr(0, plain.out.find("The results were saved"))},
      {"a second Ctrl-C in the sum",
       {"--threads=1"},
       false,
       "sum until killed",
       {SIGINT, SIGINT},
       130,
       ""},
      {"no option: Ctrl-C ends the run at once", {}, false, "sum", {SIGINT}, 130, ""},
  };
  for (const signal_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    prepared(dir, c.ranges ? ranged : sixteen_risks());
    std::vector<std::string> args = c.args;
    args.push_back("m.txt");
    // The matrix was appended after the options, since an option behind the file name is refused.
    const program_run run = run_held(binary, args, dir.path(), c.hold, c.signals);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Whatever way the run ended, no half-written file may stay behind in the directory.
    EXPECT_TRUE(temporaries_left(dir.path()).empty());
    // A plan is written whole or not at all, so none of these rows may leave one, not even those
    // that were asked for it.
    EXPECT_FALSE(dir.read("r_plan.txt").has_value());
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out);
    }
    // True for a stop that came after the figures: status 2 and a console other than no_figures.
    // The row with the draws has an empty text here, which also differs from no_figures, so it
    // counts among these as it should.
    const bool whole_figures = c.status == 2 && c.out != no_figures;
    // Either the report of the plain run to the byte, or the earlier one untouched; nothing
    // between the two is accepted.
    EXPECT_EQ(dir.read("r_output.txt"),
              whole_figures ? plain_dir.read("r_output.txt") : std::string("earlier\n"));
    if (whole_figures) {
      // Compares the end of the console. The smaller of the two sizes is taken off because a
      // console shorter than the message would otherwise make the subtraction wrap around and
      // substr throw, instead of showing a failed comparison.
      EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), figures_kept.size())),
                figures_kept);
    }
  }
}

// A stop during the replicates: check_stops_during_replicates.
TEST(divrisk, a_stop_during_the_replicates_keeps_the_ones_done) {
  // Skipped for the same reason as the signals above: the signal has to reach divrisk itself.
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  check_stops_during_replicates(binary, {}, {}, 49, {{"risks.txt", sixteen_risks()}},
                                "r_replicates.txt");
}

// The figures of the matrix file are printed first, as in a run without replicates; the block over
// the replicates follows the report's message. A fault in a replicate is found before either
// report is written, and its message begins with the number of the replicate.
TEST(divrisk, replicates) {
  // Every distance of abc times 2, which doubles V for each set and with it E, SD, D and CP. The
  // percentages and the order of the ranking stay the same.
  const std::string doubled = "3\nA 0 2 4\nB 2 0 6\nC 4 6 0\n";
  const std::string header =
      "element\tmarginal\tmarginal_mean\tmarginal_sd\tmarginal_low\tmarginal_high\tpotential\t"
      "potential_mean\tpotential_sd\tpotential_low\tpotential_high\n";
  // Two values x and 2x per figure. For E = 0.63 the mean is 0.945 and the deviation 0.63 /
  // sqrt(2) = 0.445477: the squares are divided by the number of replicates less one, as dividing
  // by two would give 0.315. The points lie on the line between the two values: 0.63 x 1.025 =
  // 0.64575 and 0.63 x 1.975 = 1.24425.
  const std::string doubled_out =
      "Over 2 replicates: mean, standard deviation and the 2.5-97.5 % points\n"
      "Expected diversity: 0.945000, sd 0.445477, 0.645750 to 1.244250\n"
      "Standard deviation: 1.385451, sd 0.653108, 0.946725 to 1.824177\n"
      "C: D = 3.450000, sd 1.626346, 2.357500 to 4.542500; CP = 3.105000, sd 1.463711, 2.121750 "
      "to 4.088250\n"
      "B: D = 1.410000, sd 0.664680, 0.963500 to 1.856500; CP = 0.705000, sd 0.332340, 0.481750 "
      "to 0.928250\n"
      "A: D = 0.900000, sd 0.424264, 0.615000 to 1.185000; CP = 0.180000, sd 0.084853, 0.123000 "
      "to 0.237000\n"
      "The results were saved to the file r_replicates.txt\n\n";
  // The second column is the figure of the matrix file itself, not of a replicate. E and SD come
  // first and have NA where an element has its potential. The elements follow in the order of the
  // matrix, A, B, C, while the console lists them by rank, C, B, A.
  const std::string doubled_report =
      header +
      "E\t0.630000\t0.945000\t0.445477\t0.645750\t1.244250\tNA\tNA\tNA\tNA\tNA\n"
      "SD\t0.923634\t1.385451\t0.653108\t0.946725\t1.824177\tNA\tNA\tNA\tNA\tNA\n"
      "A\t0.600000\t0.900000\t0.424264\t0.615000\t1.185000\t0.120000\t0.180000\t0.084853\t0."
      "123000\t0.237000\n"
      "B\t0.940000\t1.410000\t0.664680\t0.963500\t1.856500\t0.470000\t0.705000\t0.332340\t0."
      "481750\t0.928250\n"
      "C\t2.300000\t3.450000\t1.626346\t2.357500\t4.542500\t2.070000\t3.105000\t1.463711\t2."
      "121750\t4.088250\n";
  // Builds a case from what differs between these rows. The matrix file is abc in each of them and
  // the replicates always stand in r.txt, even where the option that reads them is not given. What
  // is not set here, such as the error output, keeps the default of e2e_case.
  auto row = [&](std::string name, std::vector<std::string> args, std::string replicates,
                 std::string out, int status,
                 std::vector<std::pair<std::string, std::optional<std::string>>> after,
                 std::vector<std::pair<std::string, std::vector<std::string>>> holds = {}) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.files = {{"m.txt", abc}, {"risks.txt", risks}, {"r.txt", replicates}};
    c.out = std::move(out);
    c.status = status;
    c.after = std::move(after);
    c.holds = std::move(holds);
    return c;
  };
  // The matrix file is not counted among the replicates: abc followed by the doubled one is
  // reported as 2 replicates. In the last row the risk file is named r_replicates.txt and is not
  // among the files written; the clash of names is what must be reported, not a file that cannot
  // be opened.
  const std::vector<e2e_case> cases = {
      row("exact over doubled distances", {"--replicates=r.txt", "--svg", "m.txt"}, abc + doubled,
          exact_out + saved + doubled_out + "The chart was saved to the file r_output.svg\n", 0,
          {{"r_output.txt", exact_report}, {"r_replicates.txt", doubled_report}},
          {{"r_output.svg", {">whiskers: 2.5-97.5 % of 2 replicates</text>", "<path d=\"M"}}}),
      // The same seed for every replicate: identical ones agree exactly.
      row("estimated, identical replicates",
          {"--replicates=r.txt", "--samples=1000", "--seed=7", "m.txt"}, abc + abc,
          estimate_out + saved +
              "Over 2 replicates: mean, standard deviation and the 2.5-97.5 % points\n"
              "Expected diversity: 0.657000, sd 0.000000, 0.657000 to 0.657000\n"
              "Standard deviation: 0.927476, sd 0.000000, 0.927476 to 0.927476\n"
              "C: D = 2.338000, sd 0.000000, 2.338000 to 2.338000; CP = 2.104200, sd 0.000000, "
              "2.104200 to 2.104200\n"
              "B: D = 0.953000, sd 0.000000, 0.953000 to 0.953000; CP = 0.476500, sd 0.000000, "
              "0.476500 to 0.476500\n"
              "A: D = 0.638000, sd 0.000000, 0.638000 to 0.638000; CP = 0.127600, sd 0.000000, "
              "0.127600 to 0.127600\n"
              "The results were saved to the file r_replicates.txt\n\n",
          0, {{"r_output.txt", estimate_report}},
          {{"r_replicates.txt",
            {"E\t0.657000\t0.657000\t0.000000\t0.657000\t0.657000\tNA",
             "C\t2.338000\t2.338000\t0.000000\t2.338000\t2.338000\t2.104200\t2.104200\t"
             "0.000000\t2.104200\t2.104200\n"}}}),
      row("without the option nothing new", {"m.txt"}, abc + abc, exact_out + saved, 0,
          {{"r_replicates.txt", std::nullopt}}),
      row("a replicate of another dimension", {"--replicates=r.txt", "m.txt"},
          abc + "2\nA 0 1\nB 1 0\n",
          "replicate 2: Error: the matrix dimension is 2, not 3 as in the matrix file!\n", 1,
          {{"r_output.txt", std::nullopt}}),
      row("a replicate whose distances are too large", {"--replicates=r.txt", "m.txt"},
          abc + "3\nA 0 1e300 1\nB 1 0 1\nC 1 1 0\n",
          "replicate 2: Error: the distances are too large to be added up: the largest is "
          "1e+300!\n",
          1, {{"r_output.txt", std::nullopt}}),
      row("the new report over the risk file", {"--replicates=r.txt", "m.txt", "r_replicates.txt"},
          abc + abc,
          "Error: the report r_replicates.txt would overwrite the input file r_replicates.txt!\n",
          1, {}),
  };
  for (const e2e_case& c : cases) check_case(binary, c);

  // --long-names: a name of 255 bytes in the matrix and the risk file, whole
  // in the reports; one more byte is refused.
  const std::string longest(255, 'n');
  // The matrix abc with the first element renamed. Names have no part in the calculation, so the
  // figures of A can be expected under the long name.
  const auto with_name = [&](const std::string& name) {
    return "3\n" + name + "\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n";
  };
  temp_dir dir;
  dir.write("m.txt", with_name(longest));
  dir.write("risks.txt", longest + " 0.2\nB 0.5\nC 0.9\n");
  // Two copies of the same matrix: the names of the replicates must pass the same limit, and the
  // deviation over them is 0.
  dir.write("r.txt", with_name(longest) + with_name(longest));
  const ::program_run run =
      ::run_program(binary, {"--long-names", "--replicates=r.txt", "m.txt"}, "", dir.path());
  EXPECT_EQ(run.status, 0) << run.out;
  // The newline before the name and the text right after it make sure that the whole name is
  // there, not a part of it at either end.
  EXPECT_NE(run.out.find("\n" + longest + ": z = 0.200000, D = 0.600000"), std::string::npos);
  EXPECT_NE(run.out.find("\n" + longest + ": D = 0.600000, sd 0.000000"), std::string::npos);
  EXPECT_NE(dir.read("r_output.txt").value_or("").find("\n" + longest + "\t0.200000\t"),
            std::string::npos);
  EXPECT_NE(dir.read("r_replicates.txt").value_or("").find("\n" + longest + "\t0.600000\t"),
            std::string::npos);
  // The line in the message is counted from the first element, not from the top of the file, where
  // the dimension stands.
  e2e_case too_long = row("--long-names: 256 bytes", {"--long-names", "m.txt"}, "",
                          "Error: the name in line 1 is 256 bytes long, more than 255 bytes!\n", 1,
                          {{"r_output.txt", std::nullopt}});
  // Replaces the files given by row(). The risk file still speaks of A, which this matrix does not
  // have; the length of the name is nevertheless the fault reported, since the matrix is read
  // first.
  too_long.files = {{"m.txt", with_name(longest + "n")}, {"risks.txt", risks}};
  check_case(binary, too_long);
}

// A chart that fails comes after the figures and the report, which both stay; only the status
// tells of it. A chart whose name clashes with an input or with the report is refused beforehand,
// and then nothing is written at all. ./r_output.txt is recognised as the report, so the files are
// compared and not just the spelling of their names.
TEST(divrisk, the_chart_of_the_ranking) {
  const std::vector<std::pair<std::string, std::string>> inputs = {{"m.txt", abc},
                                                                   {"risks.txt", risks}};
  // Followed by the name of the chart's file in the checks below.
  const std::string drawn = "The chart was saved to the file ";
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"no chart without the option", {"m.txt"}, "", inputs, exact_out + saved, "", 0,
       {{"r_output.svg", std::nullopt}}},
      {"a chart that cannot be written", {"--svg", "m.txt"}, "", inputs, exact_out + saved,
       "r_output.svg: " + directory_text() + "\n", 1, {{"r_output.txt", exact_report}},
       {"r_output.svg"}},
      // Refused before the matrix is read.
      {"a chart over the risk file", {"--svg=risks.txt", "m.txt"}, "", inputs,
       "Error: --svg would overwrite the input file risks.txt!\n", "", 1,
       {{"risks.txt", risks}, {"r_output.txt", std::nullopt}}},
      {"a chart over the report", {"--svg=./r_output.txt", "m.txt"}, "", inputs,
       "Error: --svg would overwrite the report r_output.txt!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"the report over the risk file", {"m.txt", "r_output.txt"}, "",
       {{"m.txt", abc}, {"r_output.txt", risks}},
       "Error: the report r_output.txt would overwrite the input file r_output.txt!\n", "", 1,
       {{"r_output.txt", risks}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
  {
    temp_dir dir;
    for (const auto& [name, content] : inputs) dir.write(name, content);
    // An equals sign with nothing after it is not the same as --svg alone: it is refused with the
    // usage text rather than taken as the default name.
    const program_run run = run_program(binary, {"--svg=", "m.txt"}, "", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Usage: divrisk"), std::string::npos) << run.err;
    EXPECT_FALSE(dir.read("r_output.txt").has_value());
  }

  // One run that must succeed and write a chart.
  struct drawing {
    std::vector<std::string> args;
    std::string file;
    std::vector<std::string> in_order;  // what the drawing holds, in this order
  };
  // The first drawing takes the default name, derived from that of the report; the second has a
  // name of its own and comes from an estimate, which the title has to say.
  const std::vector<drawing> drawings = {
      {{"--svg", "m.txt"},
       "r_output.svg",
       {"Conservation potential of each element, E = 0.630000", ">C<", ">328.57%<", ">B<",
        ">74.60%<", ">A<", ">19.05%<"}},
      {{"--svg=c.svg", "--samples=1000", "--seed=7", "m.txt"},
       "c.svg",
       {"Conservation potential of each element, E = 0.657000 (estimated values)", ">C<"}},
  };
  for (const drawing& d : drawings) {
    temp_dir dir;
    for (const auto& [name, content] : inputs) dir.write(name, content);
    const program_run run = run_program(binary, d.args, "", dir.path());
    EXPECT_EQ(run.status, 0) << d.file;
    // The message about the chart must come right after the one about the report, empty line
    // included, which fixes the order of the two.
    EXPECT_NE(run.out.find(saved + drawn + d.file + "\n"), std::string::npos) << run.out;
    const std::optional<std::string> svg = dir.read(d.file);
    ASSERT_TRUE(svg.has_value()) << d.file;
    // Each search starts where the last part was found, so the parts must appear in the given
    // order: C, B, A with their percentages, as in the ranking. The position is not moved past a
    // part, so two equal parts in a row would both match the same place.
    size_t at = 0;
    for (const std::string& part : d.in_order) {
      at = svg->find(part, at);
      // Ends the test at the first part that is not found; going on would use npos as the start of
      // the next search.
      ASSERT_NE(at, std::string::npos) << d.file << ": " << part;
    }
  }
}

// --plan, --costs, --budget and ranges in the risk file. On A, B, C: C
// first (E+ = 2.7), then B adds 1.1 (E = 3.8) where A would add 0.3, then A
// 0.2, up to V(S) = 4; with costs A 1, B 4, C 10, A's 0.3 per unit wins
// over B's 0.275.
TEST(divrisk, decisions) {
  const std::string costs = "# costs\nA 1\nB 4\nC 10\n";
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"m.txt", abc}, {"risks.txt", risks}, {"c.txt", costs}};
  // V(S) is the diversity with every element kept, 4 for abc. The percentages of the steps refer
  // to it, while those of the ranking refer to E.
  const std::string order =
      "Conservation order, one element made safe at each step (E: expected diversity after the "
      "step, in percent of V(S) = 4.000000):\n";
  // A gain is the rise of E by that step: from 0.63 to 2.7 is 2.07, and from 2.7 to 3.8 is 1.1.
  // The gain of B is larger than its CP of 0.47 because C is safe by then; for that reason a plan
  // cannot be read off the ranking.
  const std::string plain_steps =
      "1. C: z = 0.900000, gain = 2.070000, E = 2.700000 or 67.50 percent\n"
      "2. B: z = 0.500000, gain = 1.100000, E = 3.800000 or 95.00 percent\n";
  // Kept apart from the first two steps, since a budget of 2.5 pays for those and not for this
  // one.
  const std::string plain_last =
      "3. A: z = 0.200000, gain = 0.200000, E = 4.000000 or 100.00 percent\n";
  // With costs, A comes before B. Its gain is 0.3 here and 0.2 in the plan without costs, where B
  // was already safe when its turn came.
  const std::string cost_steps =
      "1. C: z = 0.900000, cost = 10.000000, gain = 2.070000, E = 2.700000 or 67.50 percent\n"
      "2. A: z = 0.200000, cost = 1.000000, gain = 0.300000, E = 3.000000 or 75.00 percent\n";
  const std::string plan_saved = "The plan was saved to the file r_plan.txt\n";
  const std::string plain_head =
      "step\telement\tloss_probability\tgain\texpected\texpected_percent\n";
  const std::string plain_rows =
      "1\tC\t0.900000\t2.070000\t2.700000\t67.500000\n"
      "2\tB\t0.500000\t1.100000\t3.800000\t95.000000\n";
  const std::string cost_head =
      "step\telement\tloss_probability\tcost\tgain\texpected\texpected_percent\tcumulated_cost\n";
  // The last column adds up the costs: 10 for C, then 11 with A. The full plan ends at 15, the sum
  // of the three costs.
  const std::string cost_rows =
      "1\tC\t0.900000\t10.000000\t2.070000\t2.700000\t67.500000\t10.000000\n"
      "2\tA\t0.200000\t1.000000\t0.300000\t3.000000\t75.000000\t11.000000\n";
  // The last column exists when a budget is given. It lists the elements that cost more than what
  // was left after the step, and a row for step 0 carries those passed over before the first one.
  const std::string cost_budget_head =
      "step\telement\tloss_probability\tcost\tgain\texpected\texpected_percent\tcumulated_cost\t"
      "passed_over\n";
  // Without a costs file each element costs 1, so a budget of 2.5 pays for two. Of the pairs, A
  // and B reach E = 1.3, A and C 3.0, and B and C 3.8. The plan takes the same pair one by one,
  // hence the distance of 0 to the best set.
  const std::string best_bc =
      "Best set within the budget, over every set of the 3 elements at risk: B, C (cost "
      "2.000000), E = 3.800000 or 95.00 percent\n"
      "The plan's elements at risk keep E = 3.800000 or 95.00 percent, 0.000000 or 0.00 percent "
      "of V(S) below the best\n";
  const std::string in_costs = "Error in the costs file c.txt";
  const std::string not_written =
      " is not a number written as digits with an optional point and exponent!\n";
  // The middles are 0.5 for B and 0.9 for C, so the figures and the report are those of the risk
  // file without ranges, and only the block about the draws is new.
  const std::string ranged = "A 0.2\nB 0.4 0.6\nC 0.8 1\n";
  const std::string draws_head =
      "Over 200 draws of the probabilities within their ranges (seed 20240611): CP from its 5 to "
      "its 95 percent point, best and worst rank, share of the draws ranked first:\n";
  // A has a fixed probability of 0.2, and its CP still spreads from 0.09 to 0.14: its D depends on
  // the chances of B and C, which are drawn. The spreads of the three elements do not overlap,
  // which agrees with each one keeping a single rank over the draws.
  const std::string draws =
      "C: CP 1.827328 to 2.319120, rank 1 to 1, first in 100.00 percent\n"
      "B: CP 0.361502 to 0.599350, rank 2 to 2, first in 0.00 percent\n"
      "A: CP 0.092853 to 0.141383, rank 3 to 3, first in 0.00 percent\n"
      "The plan starts with C, B, A in 100.00 percent of the draws\n";
  // The usual files with the text of one of them replaced. It works on a copy, so the rows do not
  // affect each other. A name that is not among the inputs changes nothing: a row that needs
  // another file has to list its files itself.
  const auto with = [&](const std::string& name, const std::string& text) {
    std::vector<std::pair<std::string, std::string>> files = inputs;
    for (auto& [file, content] : files) {
      if (file == name) content = text;
    }
    return files;
  };
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"the plan", {"--plan", "m.txt"}, "", inputs,
       exact_out + order + plain_steps + plain_last + saved + plan_saved, "", 0,
       {{"r_output.txt", exact_report},
        {"r_plan.txt", plain_head + plain_rows + "3\tA\t0.200000\t0.200000\t4.000000\t100.000000\n"}}},
      {"the plan with costs, to a file of its own", {"--plan=p.tsv", "--costs=c.txt", "m.txt"}, "",
       inputs,
       exact_out + order + cost_steps +
           "3. B: z = 0.500000, cost = 4.000000, gain = 1.000000, E = 4.000000 or 100.00 percent\n" +
           saved + "The plan was saved to the file p.tsv\n", "", 0,
       {{"r_plan.txt", std::nullopt},
        {"p.tsv", cost_head + cost_rows +
                      "3\tB\t0.500000\t4.000000\t1.000000\t4.000000\t100.000000\t15.000000\n"}}},
      {"a budget counts the steps without costs", {"--plan", "--budget=2.5", "m.txt"}, "", inputs,
       exact_out + order + plain_steps +
           "   passed over, costing more than the 0.500000 left: A\n"
           "The budget of 2.500000 pays for 2 steps and leaves 0.500000\n"
           "Spent down the ranking by conservation potential, it pays for 2 steps and keeps E = "
           "3.800000 or 95.00 percent\n" + best_bc + saved + plan_saved, "", 0,
       {{"r_plan.txt",
         "step\telement\tloss_probability\tgain\texpected\texpected_percent\tpassed_over\n"
         "0\t\t\t0.000000\t0.630000\t15.750000\t\n"
         "1\tC\t0.900000\t2.070000\t2.700000\t67.500000\t\n"
         "2\tB\t0.500000\t1.100000\t3.800000\t95.000000\tA\n"}}},
      // After C, the 1 left cannot pay B: passed over, A follows; the
      // ranking does the same.
      {"a budget of costs: what the rest cannot pay is passed over",
       {"--plan", "--costs=c.txt", "--budget=11", "m.txt"}, "", inputs,
       exact_out + order +
           "1. C: z = 0.900000, cost = 10.000000, gain = 2.070000, E = 2.700000 or 67.50 percent\n"
           "   passed over, costing more than the 1.000000 left: B\n"
           "2. A: z = 0.200000, cost = 1.000000, gain = 0.300000, E = 3.000000 or 75.00 percent\n"
           "The budget of 11.000000 pays for 2 steps and leaves 0.000000\n"
           "Spent down the ranking by conservation potential, it pays for 2 steps and keeps E = "
           "3.000000 or 75.00 percent\n"
           "Best set within the budget, over every set of the 3 elements at risk: A, C (cost "
           "11.000000), E = 3.000000 or 75.00 percent\n"
           "The plan's elements at risk keep E = 3.000000 or 75.00 percent, 0.000000 or 0.00 "
           "percent of V(S) below the best\n" + saved + plan_saved, "", 0,
       {{"r_plan.txt",
         cost_budget_head +
             "0\t\t\t0.000000\t0.000000\t0.630000\t15.750000\t0.000000\t\n"
             "1\tC\t0.900000\t10.000000\t2.070000\t2.700000\t67.500000\t10.000000\tB\n"
             "2\tA\t0.200000\t1.000000\t0.300000\t3.000000\t75.000000\t11.000000\t\n"}}},
      {"a budget below every cost", {"--plan", "--costs=c.txt", "--budget=0.5", "m.txt"}, "",
       inputs,
       exact_out + order +
           "   passed over, costing more than the 0.500000 left: A, B, C\n"
           "The budget of 0.500000 pays for 0 steps and leaves 0.500000\n"
           "Spent down the ranking by conservation potential, it pays for 0 steps and keeps E = "
           "0.630000 or 15.75 percent\n"
           "Best set within the budget, over every set of the 3 elements at risk: none (cost "
           "0.000000), E = 0.630000 or 15.75 percent\n"
           "The plan's elements at risk keep E = 0.630000 or 15.75 percent, 0.000000 or 0.00 "
           "percent of V(S) below the best\n" + saved + plan_saved, "", 0,
       {{"r_plan.txt",
         cost_budget_head + "0\t\t\t0.000000\t0.000000\t0.630000\t15.750000\t0.000000\tA,B,C\n"}}},
      // B is lost for sure: the best set is searched over A and C, B kept
      // lost; the plan's step that saves B is left out of its E.
      {"the best set without the elements lost for sure", {"--plan", "--budget=2", "m.txt"}, "",
       with("risks.txt", "A 0.2\nB 1\nC 0.9\n"),
       "\nExpected diversity: 0.160000\nStandard deviation: 0.542586\n"
       "Exact over 4 scenarios: 2 elements at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "C: z = 0.900000, D = 1.600000, CP = 1.440000 or 900.00 percent\n"
       "B: z = 1.000000, D = 0.940000, CP = 0.940000 or 587.50 percent\n"
       "A: z = 0.200000, D = 0.200000, CP = 0.040000 or 25.00 percent\n" + order +
           "1. C: z = 0.900000, gain = 1.440000, E = 1.600000 or 40.00 percent\n"
           "2. B: z = 1.000000, gain = 2.200000, E = 3.800000 or 95.00 percent\n"
           "   passed over, costing more than the 0.000000 left: A\n"
           "The budget of 2.000000 pays for 2 steps and leaves 0.000000\n"
           "Spent down the ranking by conservation potential, it pays for 2 steps and keeps E = "
           "3.800000 or 95.00 percent\n"
           "Best set within the budget, over every set of the 2 elements at risk: A, C (cost "
           "2.000000), E = 2.000000 or 50.00 percent\n"
           "The plan's elements at risk keep E = 1.600000 or 40.00 percent, 0.400000 or 10.00 "
           "percent of V(S) below the best\n"
           "The 1 element lost for sure stays lost in both: saving it is not in this search\n" +
           saved + plan_saved, "", 0, {}},
      {"no best set searched for an estimate",
       {"--samples=1000", "--seed=7", "--plan", "--budget=1", "m.txt"}, "", inputs,
       estimate_out + order +
           "1. C: z = 0.900000, gain = 2.104200, E = 2.757000 or 68.93 percent\n"
           "   passed over, costing more than the 0.000000 left: A, B\n"
           "The budget of 1.000000 pays for 1 step and leaves 0.000000\n"
           "Spent down the ranking by conservation potential, it pays for 1 step and keeps E = "
           "2.757000 or 68.93 percent\n"
           "The best set within the budget was not searched: the values are estimates\n" + saved +
           plan_saved, "", 0, {}},
      {"an element safe for sure needs no cost", {"--plan", "--costs=c.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", "A 0\nB 0.5\nC 0.5\n"}, {"c.txt", "B 2\nC 1\n"}},
       "\nExpected diversity: 1.750000\nStandard deviation: 1.479020\n"
       "Exact over 4 scenarios: 2 elements at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "C: z = 0.500000, D = 2.500000, CP = 1.250000 or 71.43 percent\n"
       "B: z = 0.500000, D = 1.500000, CP = 0.750000 or 42.86 percent\n"
       "A: z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n" + order +
           "1. C: z = 0.500000, cost = 1.000000, gain = 1.250000, E = 3.000000 or 75.00 percent\n"
           "2. B: z = 0.500000, cost = 2.000000, gain = 1.000000, E = 4.000000 or 100.00 percent\n" +
           saved + plan_saved, "", 0, {}},
      {"ranges drawn", {"--draws=200", "m.txt"}, "", with("risks.txt", ranged),
       "\nExpected diversity: 0.630000\n"
       "Standard deviation: 0.923634\n"
       "Exact over 8 scenarios: 3 elements at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, CP: "
       "conservation potential):\n"
       "C: z = 0.900000, D = 2.300000, CP = 2.070000 or 328.57 percent\n"
       "B: z = 0.500000, D = 0.940000, CP = 0.470000 or 74.60 percent\n"
       "A: z = 0.200000, D = 0.600000, CP = 0.120000 or 19.05 percent\n" + draws_head + draws +
           saved, "", 0, {{"r_output.txt", exact_report}, {"r_plan.txt", std::nullopt}}},
      {"ranges of no width: today's figures, each spread a point",
       {"m.txt"}, "", with("risks.txt", "A 0.2 0.2\nB 0.5 0.5\nC 0.9 0.9\n"),
       exact_out +
           "Over 1000 draws of the probabilities within their ranges (seed 20240611): CP from its "
           "5 to its 95 percent point, best and worst rank, share of the draws ranked first:\n"
           "C: CP 2.070000 to 2.070000, rank 1 to 1, first in 100.00 percent\n"
           "B: CP 0.470000 to 0.470000, rank 2 to 2, first in 0.00 percent\n"
           "A: CP 0.120000 to 0.120000, rank 3 to 3, first in 0.00 percent\n"
           "The plan starts with C, B, A in 100.00 percent of the draws\n" + saved, "", 0,
       {{"r_output.txt", exact_report}}},
      {"ranges of an estimate: its samples reweighted",
       {"--samples=1000", "--seed=7", "--draws=100", "m.txt"}, "", with("risks.txt", ranged),
       estimate_out +
           "Over 100 draws of the probabilities within their ranges (seed 7): CP from its 5 to its "
           "95 percent point, best and worst rank, share of the draws ranked first:\n"
           "C: CP 1.850903 to 2.341392, rank 1 to 1, first in 100.00 percent\n"
           "B: CP 0.374188 to 0.591480, rank 2 to 2, first in 0.00 percent\n"
           "A: CP 0.098777 to 0.152482, rank 3 to 3, first in 0.00 percent\n"
           "The plan starts with C, B, A in 100.00 percent of the draws\n"
           "Reweighted samples: the effective sample size of a draw or of its plan's first steps "
           "is at least 50.0 of 1000\n" + saved, "", 0, {{"r_output.txt", estimate_report}}},
      {"the plan of an estimate", {"--samples=1000", "--seed=7", "--plan", "m.txt"}, "", inputs,
       estimate_out + order +
           "1. C: z = 0.900000, gain = 2.104200, E = 2.757000 or 68.93 percent\n"
           "2. B: z = 0.500000, gain = 1.099000, E = 3.802000 or 95.05 percent\n"
           "3. A: z = 0.200000, gain = 0.200000, E = 4.000000 or 100.00 percent\n" + saved +
           plan_saved, "", 0, {{"r_output.txt", estimate_report}}},

      // Every fault of the costs and the budget ends the run before any calculation.
      {"no costs file", {"--plan", "--costs=none.txt", "m.txt"}, "", inputs,
       "Error: the costs file none.txt cannot be opened: " + missing_file_text() + "!\n", "", 1,
       {{"r_output.txt", std::nullopt}, {"r_plan.txt", std::nullopt}}},
      {"a cost of an unknown name", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", costs + "D 2\n"), in_costs + ", line 5: D is not an element of the matrix!\n",
       "", 1, {{"r_output.txt", std::nullopt}, {"r_plan.txt", std::nullopt}}},
      {"a cost missing", {"--plan", "--costs=c.txt", "m.txt"}, "", with("c.txt", "A 1\nC 1\n"),
       in_costs + ": element B has no line!\n", "", 1, {{"r_output.txt", std::nullopt}}},
      {"a cost twice", {"--plan", "--costs=c.txt", "m.txt"}, "", with("c.txt", costs + "A 2\n"),
       in_costs + ", line 5: A is listed twice (first in line 2)!\n", "", 1, {}},
      {"a cost that is no number", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1\nB cheap\nC 1\n"), in_costs + ", line 2: the cost cheap" + not_written,
       "", 1, {}},
      {"a cost of 0", {"--plan", "--costs=c.txt", "m.txt"}, "", with("c.txt", "A 1\nB 0\nC 1\n"),
       in_costs + ", line 2: the cost 0 is not above 0!\n", "", 1, {}},
      {"a negative cost", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A -1\nB 1\nC 1\n"), in_costs + ", line 1: the cost -1 is not above 0!\n", "",
       1, {}},
      {"an infinite cost", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1\nB 1\nC inf\n"), in_costs + ", line 3: the cost inf" + not_written,
       "", 1, {}},
      {"a cost that is not a number at all", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1\nB nan\nC 1\n"), in_costs + ", line 2: the cost nan" + not_written,
       "", 1, {}},
      {"text after the cost", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1 2\nB 1\nC 1\n"), in_costs + ", line 1: unexpected text after the cost!\n",
       "", 1, {}},
      // Costs whose sum passes the largest number would make the cumulated
      // cost inf and print hundreds of digits.
      {"costs whose sum overflows", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1e308\nB 1e308\nC 1\n"),
       in_costs + ", line 2: the cost 1e308 takes the sum of the costs beyond the largest number "
       "(1.7e308)!\n", "", 1, {{"r_output.txt", std::nullopt}, {"r_plan.txt", std::nullopt}}},
      {"a cost followed by a zero byte", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", std::string("A 1\nB 3\0\nC 1\n", 13)),
       in_costs + ", line 2: the cost 3\\0 holds a zero byte!\n", "", 1, {}},
      {"a hexadecimal cost", {"--plan", "--costs=c.txt", "m.txt"}, "",
       with("c.txt", "A 1\nB 0x10\nC 1\n"), in_costs + ", line 2: the cost 0x10" + not_written,
       "", 1, {}},
      {"a range end in hexadecimal", {"m.txt"}, "", with("risks.txt", "A 0.2\nB 0x0.1 0.4\nC 1\n"),
       in_risks + ", line 2: the probability 0x0.1" + not_written, "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"a range reversed", {"m.txt"}, "", with("risks.txt", "A 0.2\nB 0.6 0.4\nC 1\n"),
       in_risks + ", line 2: the range 0.6 0.4 is reversed!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"a range beyond 1", {"m.txt"}, "", with("risks.txt", "A 0.2\nB 0.4 1.5\nC 1\n"),
       in_risks + ", line 2: the probability 1.5 lies outside [0, 1]!\n", "", 1, {}},
      {"a negative budget", {"--plan", "--budget=-1", "m.txt"}, "", inputs, "",
       "divrisk: invalid budget '-1' for --budget (a finite number of at least 0)\n" + usage, 1,
       {{"r_output.txt", std::nullopt}}},
      {"an infinite budget", {"--plan", "--budget=inf", "m.txt"}, "", inputs, "",
       "divrisk: invalid budget 'inf' for --budget: it is not a number written as digits with an "
       "optional point and exponent (a finite number of at least 0)\n" + usage, 1, {}},
      {"a budget that is no number", {"--plan", "--budget=10k", "m.txt"}, "", inputs, "",
       "divrisk: invalid budget '10k' for --budget: it is not a number written as digits with an "
       "optional point and exponent (a finite number of at least 0)\n" + usage, 1, {}},
      {"a hexadecimal budget", {"--plan", "--budget=0x10", "m.txt"}, "", inputs, "",
       "divrisk: invalid budget '0x10' for --budget: it is not a number written as digits with an "
       "optional point and exponent (a finite number of at least 0)\n" + usage, 1,
       {{"r_output.txt", std::nullopt}, {"r_plan.txt", std::nullopt}}},
      {"a budget beyond the largest number", {"--plan", "--budget=1e999", "m.txt"}, "", inputs, "",
       "divrisk: invalid budget '1e999' for --budget: it is too large to be held as a number, "
       "beyond 1.7e308 (a finite number of at least 0)\n" + usage, 1, {}},
      {"a budget in the number form", {"--plan", "--budget=+25e-1", "m.txt"}, "", inputs,
       exact_out + order + plain_steps +
           "   passed over, costing more than the 0.500000 left: A\n"
           "The budget of 2.500000 pays for 2 steps and leaves 0.500000\n"
           "Spent down the ranking by conservation potential, it pays for 2 steps and keeps E = "
           "3.800000 or 95.00 percent\n" + best_bc + saved + plan_saved, "", 0,
       {{"r_plan.txt",
         "step\telement\tloss_probability\tgain\texpected\texpected_percent\tpassed_over\n"
         "0\t\t\t0.000000\t0.630000\t15.750000\t\n"
         "1\tC\t0.900000\t2.070000\t2.700000\t67.500000\t\n"
         "2\tB\t0.500000\t1.100000\t3.800000\t95.000000\tA\n"}}},
      // An option given twice was silently its last: now refused.
      {"--plan twice", {"--plan", "--plan=x.txt", "m.txt"}, "", inputs, "",
       "divrisk: option '--plan' given twice: it is taken once\n" + usage, 1,
       {{"r_output.txt", std::nullopt}, {"r_plan.txt", std::nullopt}, {"x.txt", std::nullopt}}},
      {"--budget twice", {"--plan", "--budget=1", "--budget=2", "m.txt"}, "", inputs, "",
       "divrisk: option '--budget' given twice: it is taken once\n" + usage, 1, {}},
      {"nothing at risk: said so instead of an empty order", {"--plan", "m.txt"}, "",
       with("risks.txt", "A 0\nB 0\nC 0\n"),
       "\nExpected diversity: 4.000000\nStandard deviation: 0.000000\n"
       "Exact over 1 scenario: 0 elements at risk\n"
       "Conservation potential, highest first (z: probability of loss, D: marginal diversity, "
       "CP: conservation potential):\n"
       "A: z = 0.000000, D = 1.000000, CP = 0.000000 or 0.00 percent\n"
       "B: z = 0.000000, D = 2.000000, CP = 0.000000 or 0.00 percent\n"
       "C: z = 0.000000, D = 3.000000, CP = 0.000000 or 0.00 percent\n"
       "Conservation order: no element is at risk, so none is to be made safe.\n" + saved +
           plan_saved, "", 0,
       {{"r_plan.txt", plain_head}}},
      // Only the risk file tells whether there are ranges: a note, not a refusal.
      {"--draws without ranges: a note", {"--draws=5", "m.txt"}, "", inputs, exact_out + saved,
       "divrisk: note: --draws does nothing here: the risk file risks.txt gives no range of "
       "probabilities\n", 0, {{"r_output.txt", exact_report}}},
      {"a single draw", {"--draws=1", "m.txt"}, "",
       with("risks.txt", "A 0.2 0.2\nB 0.5 0.5\nC 0.9 0.9\n"),
       exact_out +
           "Over 1 draw of the probabilities within their ranges (seed 20240611): CP from its "
           "5 to its 95 percent point, best and worst rank, share of the draws ranked first:\n"
           "C: CP 2.070000 to 2.070000, rank 1 to 1, first in 100.00 percent\n"
           "B: CP 0.470000 to 0.470000, rank 2 to 2, first in 0.00 percent\n"
           "A: CP 0.120000 to 0.120000, rank 3 to 3, first in 0.00 percent\n"
           "The plan starts with C, B, A in 100.00 percent of the draws\n" + saved, "", 0,
       {{"r_output.txt", exact_report}}},
      {"a budget without a plan", {"--budget=3", "m.txt"}, "", inputs, "",
       "divrisk: --budget needs --plan\n" + usage, 1, {{"r_output.txt", std::nullopt}}},
      {"costs without a plan", {"--costs=c.txt", "m.txt"}, "", inputs, "",
       "divrisk: --costs needs --plan\n" + usage, 1, {}},
      {"no draws", {"--draws=0", "m.txt"}, "", inputs, "",
       "divrisk: invalid number of draws '0' for --draws (1 to 100000000)\n" + usage, 1, {}},
      {"the plan over the risk file", {"--plan=risks.txt", "m.txt"}, "", inputs,
       "Error: --plan would overwrite the input file risks.txt!\n", "", 1,
       {{"risks.txt", risks}, {"r_output.txt", std::nullopt}}},
      {"the plan over the report", {"--plan=r_output.txt", "m.txt"}, "", inputs,
       "Error: --plan would overwrite the report r_output.txt!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"the plan over the costs", {"--plan=c.txt", "--costs=c.txt", "m.txt"}, "", inputs,
       "Error: --plan would overwrite the input file c.txt!\n", "", 1, {{"c.txt", costs}}},
      {"the plan's chart over the plan", {"--plan=r_plan.svg", "--svg", "m.txt"}, "", inputs,
       "Error: --plan and --svg name the same file r_plan.svg!\n", "", 1,
       {{"r_output.txt", std::nullopt}}},
      {"the ranking's chart over the plan", {"--plan=r_output.svg", "--svg", "m.txt"}, "", inputs,
       "Error: --svg and --plan name the same file r_output.svg!\n", "", 1, {}},
      {"a plan that cannot be written", {"--plan", "m.txt"}, "", inputs,
       exact_out + order + plain_steps + plain_last + saved,
       "r_plan.txt: " + directory_text() + "\n", 1, {{"r_output.txt", exact_report}},
       {"r_plan.txt"}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// With --svg, --plan draws its steps beside the ranking, and ranges give
// the ranking whiskers.
TEST(divrisk, the_charts_of_a_decision) {
  // The range of B alone is enough to make the run draw probabilities. Its middle, 0.5, gives the
  // same ranking as the other tests have.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"m.txt", abc}, {"risks.txt", "A 0.2\nB 0.4 0.6\nC 0.9\n"}, {"c.txt", "A 1\nB 4\nC 10\n"}};
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"r_plan.svg beside r_output.svg", {"--svg", "--plan", "--draws=50", "m.txt"}, "", inputs, "",
       "", 0, {}, {}, {}, "",
       {{"r_plan.svg", {"Expected diversity after each step, V(S) = 4.000000", ">step<", ">C<",
                        ">B<", ">A<"}},
        {"r_output.svg", {"Conservation potential of each element", "whiskers: 5-95 % of 50 draws"}}}},
      {"beside a chart of its own name", {"--svg=c.svg", "--plan", "--costs=c.txt", "m.txt"}, "",
       inputs, "", "", 0, {{"r_plan.svg", std::nullopt}}, {}, {}, "",
       {{"c_plan.svg", {">cumulated cost<", ">C<", ">A<", ">B<"}}}},
      {"no plan chart without --plan", {"--svg", "m.txt"}, "", inputs, "", "", 0,
       {{"r_plan.svg", std::nullopt}}},
      // No step: the start alone, and why.
      {"a budget that pays for no element", {"--svg", "--plan", "--costs=c.txt", "--budget=0.5",
       "m.txt"}, "", inputs, "", "", 0, {}, {}, {}, "",
       {{"r_plan.svg", {"Expected diversity after each step", "<circle",
                        ">The budget of 0.500000 pays for no element: the cheapest costs "
                        "1.000000<"}}}},
      {"nothing at risk", {"--svg", "--plan", "m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", "A 0\nB 0\nC 0\n"}}, "", "", 0, {}, {}, {}, "",
       {{"r_plan.svg", {"<circle", ">Nothing is at risk: no element to make safe<"}}}},
  };
  // clang-format on
  for (e2e_case c : cases) {
    // The console is another test's; only the files are checked here.
    temp_dir dir;
    for (const auto& [name, content] : c.files) dir.write(name, content);
    const program_run run = run_program(binary, c.args, "", dir.path());
    // The output is part of the message, as the console is not compared and would otherwise be
    // lost when a run fails.
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.out;
    // Also covers charts that must not be there: std::nullopt stands for a file that does not
    // exist. A chart named c.svg, for one, takes the plan's chart with it to c_plan.svg, and no
    // r_plan.svg may appear beside it.
    for (const auto& [name, content] : c.after) EXPECT_EQ(dir.read(name), content) << c.name;
    // Looks for pieces of each chart in order and not for the whole text, so that the layout may
    // change without breaking this test. For a plan the names of the elements come in the order of
    // the steps: C, A, B with costs and C, B, A without.
    for (const auto& [name, pieces] : c.holds) {
      const std::optional<std::string> svg = dir.read(name);
      ASSERT_TRUE(svg.has_value()) << c.name << ": " << name;
      size_t at = 0;
      for (const std::string& piece : pieces) {
        at = svg->find(piece, at);
        // Stops here when a piece is missing, since the position found is the start of the next
        // search.
        ASSERT_NE(at, std::string::npos) << c.name << ": " << piece;
      }
    }
  }
}

// The bundled example with each option: the plain run's bytes, with what
// the option adds after the ranking.
TEST(divrisk, the_bundled_example_decided) {
  const std::string examples = DIV_EXAMPLES;
  temp_dir source;
  // The files are read once and written anew for each run.
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const char* name :
       {"breeds12.txt", "breeds12_risks.txt", "breeds12_ranges.txt", "breeds12_costs.txt"}) {
    const std::string text = file_bytes(examples + "/" + name);
    // Names the example that is missing or empty, instead of letting each run below fail for a
    // reason harder to see.
    ASSERT_FALSE(text.empty()) << name;
    inputs.emplace_back(name, text);
  }
  // Runs the example in a directory of its own, so an r_plan.txt found afterwards was written by
  // this very run. The files are appended to the options, which have to come first. It uses EXPECT
  // and not ASSERT, because the fatal form cannot be used in a function that returns a value.
  const auto run_with = [&](std::vector<std::string> args, const char* risk_file) {
    temp_dir dir;
    for (const auto& [name, text] : inputs) dir.write(name, text);
    args.push_back("breeds12.txt");
    args.push_back(risk_file);
    const program_run run = run_program(binary, args, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    return std::make_pair(run.out, dir.read("r_plan.txt"));
  };
  // The run without options is the measure for the others: nothing it prints may change when an
  // option is added.
  const auto [plain, no_plan] = run_with({}, "breeds12_risks.txt");
  EXPECT_EQ(no_plan, std::nullopt);
  // The place where the console is cut in two. What a plan or the draws add stands between the
  // ranking and the message about the saved results.
  const size_t ranked = plain.find("The results were saved");
  ASSERT_NE(ranked, std::string::npos);
  const std::string head = plain.substr(0, ranked);
  const std::string tail = plain.substr(ranked);
  // V(S) for the twelve breeds. The percentages of the steps refer to it: 30.838559 / 37.877 is
  // 81.42 percent.
  const std::string order =
      "Conservation order, one element made safe at each step (E: expected diversity after the "
      "step, in percent of V(S) = 37.877000):\n";
  // Holds the first four steps. Each gain leads from one E to the next: 30.838559 + 2.315743 =
  // 33.154302, and so on. They shrink from step to step, as each breed adds less to a set that is
  // already safer.
  const std::string first_two =
      "1. Dexter: z = 0.800000, gain = 2.480682, E = 30.838559 or 81.42 percent\n"
      "2. Salers: z = 0.400000, gain = 2.315743, E = 33.154302 or 87.53 percent\n"
      "3. Highland: z = 0.600000, gain = 1.231864, E = 34.386166 or 90.78 percent\n"
      "4. Galloway: z = 0.500000, gain = 0.995764, E = 35.381930 or 93.41 percent\n";
  const std::string plan_saved = "The plan was saved to the file r_plan.txt\n";
  {
    const auto [out, plan] = run_with({"--plan"}, "breeds12_risks.txt");
    // Only the beginning is compared here; the next check takes the end of the same console, and
    // the steps between the two are left out.
    EXPECT_EQ(out.substr(0, head.size() + order.size() + first_two.size()),
              head + order + first_two);
    // Step 11 is followed at once by the rest of the plain run, which shows that it is the last.
    // There are twelve breeds, but one of them has no risk and so gets no step. With the other
    // eleven safe, E reaches V(S), 100 percent.
    EXPECT_NE(out.find("11. Charolais: z = 0.050000, gain = 0.073550, E = 37.877000 or 100.00 "
                       "percent\n" +
                       tail + plan_saved),
              std::string::npos)
        << out;
    // The plan is used as a value below, so the test has to end here when there is none.
    ASSERT_TRUE(plan.has_value());
    // Cut off before the row of step 3: the header and two rows are enough to fix the columns and
    // their six decimals.
    EXPECT_EQ(plan->substr(0, plan->find("\n3\t")),
              "step\telement\tloss_probability\tgain\texpected\texpected_percent\n"
              "1\tDexter\t0.800000\t2.480682\t30.838559\t81.417639\n"
              "2\tSalers\t0.400000\t2.315743\t33.154302\t87.531488");
  }
  {
    // The first two steps are the same with costs as without, and they use up 30 + 35 = 65 of any
    // budget. Both budgets below are large enough for them, so they can share this text.
    const std::string cost_order =
        order +
        "1. Dexter: z = 0.800000, cost = 30.000000, gain = 2.480682, E = 30.838559 or 81.42 "
        "percent\n"
        "2. Salers: z = 0.400000, cost = 35.000000, gain = 2.315743, E = 33.154302 or 87.53 "
        "percent\n";
    // The third step differs from the plan without costs. Highland would raise E by more, 1.231864
    // against 1.158806, but for a cost of 20 Galloway gives 0.0579 per unit and wins.
    const std::string galloway =
        "3. Galloway: z = 0.500000, cost = 20.000000, gain = 1.158806, E = 34.313108 or 90.59 "
        "percent\n";
    // Step 0 is the state before anything is made safe: nothing spent and E = 28.357877. Brahman
    // stands in the row of Salers because it costs more than the 35 or 30 that the two budgets
    // have left by then.
    const std::string head_rows =
        "step\telement\tloss_probability\tcost\tgain\texpected\texpected_percent\t"
        "cumulated_cost\tpassed_over\n"
        "0\t\t\t0.000000\t0.000000\t28.357877\t74.868329\t0.000000\t\n"
        "1\tDexter\t0.800000\t30.000000\t2.480682\t30.838559\t81.417639\t30.000000\t\n"
        "2\tSalers\t0.400000\t35.000000\t2.315743\t33.154302\t87.531488\t65.000000\tBrahman\n";
    // What changes with the budget. The console and the file are kept apart, since the elements
    // passed over have a line of their own on the one and a column in the other.
    struct budget_case {
      const char* budget;
      std::string steps;  // the console after step 2 up to the budget's line
      std::string more;   // from the budget's line on, before the tail
      std::string rows;   // r_plan.txt from its step 3
    };
    // 30 + 35 + 20 + 15 = 100 and 30 + 35 + 20 + 10 = 95: either budget is spent to the last unit,
    // in different ways. With 95 the ranking buys Dexter, Salers and Highland and ends at E =
    // 34.386166, which is 0.012473 less than the plan; with 100 the plan is ahead by 0.561323. In
    // both the plan reaches the best set.
    const std::vector<budget_case> budgets = {
        // Limousin after Galloway: 15 of the 15 left.
        {"100",
         "   passed over, costing more than the 35.000000 left: Brahman\n" + galloway +
             "   passed over, costing more than the 15.000000 left: Highland\n"
             "4. Limousin: z = 0.200000, cost = 15.000000, gain = 0.719236, E = 35.032344 or 92.49 "
             "percent\n"
             "   passed over, costing more than the 0.000000 left: Angus, Hereford, Charolais, "
             "Jersey, "
             "Simmental\n",
         "The budget of 100.000000 pays for 4 steps and leaves 0.000000\n"
         "Spent down the ranking by conservation potential, it pays for 4 steps and keeps E = "
         "34.471021 or 91.01 percent\n"
         "Best set within the budget, over every set of the 11 elements at risk: Limousin, "
         "Galloway, Dexter, Salers (cost 100.000000), E = 35.032344 or 92.49 percent\n"
         "The plan's elements at risk keep E = 35.032344 or 92.49 percent, 0.000000 or 0.00 "
         "percent of V(S) below the best\n",
         "3\tGalloway\t0.500000\t20.000000\t1.158806\t34.313108\t90.590881\t85.000000\t"
         "Highland\n"
         "4\tLimousin\t0.200000\t15.000000\t0.719236\t35.032344\t92.489754\t100.000000\t"
         "Angus,Hereford,Charolais,Jersey,Simmental\n"},
        // The 10 left after Galloway: not the end, Charolais (or Angus) fits.
        {"95",
         "   passed over, costing more than the 30.000000 left: Brahman\n" + galloway +
             "   passed over, costing more than the 10.000000 left: Hereford, Limousin, Jersey, "
             "Simmental, Highland\n"
             "4. Charolais: z = 0.050000, cost = 10.000000, gain = 0.085531, E = 34.398639 or "
             "90.82 "
             "percent\n"
             "   passed over, costing more than the 0.000000 left: Angus\n",
         "The budget of 95.000000 pays for 4 steps and leaves 0.000000\n"
         "Spent down the ranking by conservation potential, it pays for 3 steps and keeps E = "
         "34.386166 or 90.78 percent\n"
         "Best set within the budget, over every set of the 11 elements at risk: Charolais, "
         "Galloway, Dexter, Salers (cost 95.000000), E = 34.398639 or 90.82 percent\n"
         "The plan's elements at risk keep E = 34.398639 or 90.82 percent, 0.000000 or 0.00 "
         "percent of V(S) below the best\n",
         "3\tGalloway\t0.500000\t20.000000\t1.158806\t34.313108\t90.590881\t85.000000\t"
         "Hereford,Limousin,Jersey,Simmental,Highland\n"
         "4\tCharolais\t0.050000\t10.000000\t0.085531\t34.398639\t90.816693\t95.000000\t"
         "Angus\n"},
    };
    for (const budget_case& b : budgets) {
      SCOPED_TRACE(b.budget);
      const auto [out, plan] =
          run_with({"--plan", "--costs=breeds12_costs.txt", std::string("--budget=") + b.budget},
                   "breeds12_risks.txt");
      // The whole console, so the parts also fix the order: ranking, steps, budget, the line on
      // the ranking, the best set, then the messages about the files.
      EXPECT_EQ(out, head + cost_order + b.steps + b.more + tail + plan_saved);
      EXPECT_EQ(plan, head_rows + b.rows);
    }
    // 10 pays for one of Angus and Charolais, Dexter (30) and the others
    // passed over from the start.
    const auto [out, plan] =
        run_with({"--plan", "--costs=breeds12_costs.txt", "--budget=10"}, "breeds12_risks.txt");
    // The elements too dear from the start are listed before step 1, and Angus, which the 10 could
    // have paid for, after it. The printed figures are rounded one by one: 28.357877 + 0.099546
    // gives 28.457423, while E is shown as 28.457422. A check that adds up printed numbers would
    // therefore fail in the last digit.
    EXPECT_EQ(out, head + order +
                       "   passed over, costing more than the 10.000000 left: Hereford, Limousin, "
                       "Jersey, Simmental, Brahman, Highland, Galloway, Dexter, Salers\n"
                       "1. Charolais: z = 0.050000, cost = 10.000000, gain = 0.099546, E = "
                       "28.457422 or 75.13 percent\n"
                       "   passed over, costing more than the 0.000000 left: Angus\n"
                       "The budget of 10.000000 pays for 1 step and leaves 0.000000\n"
                       "Spent down the ranking by conservation potential, it pays for 1 step and "
                       "keeps E = 28.457422 or 75.13 percent\n"
                       "Best set within the budget, over every set of the 11 elements at risk: "
                       "Charolais (cost 10.000000), E = 28.457422 or 75.13 percent\n"
                       "The plan's elements at risk keep E = 28.457422 or 75.13 percent, 0.000000 "
                       "or 0.00 percent of V(S) below the best\n" +
                       tail + plan_saved);
    // In the file, the nine elements passed over before the first step stand in the row of step 0;
    // without that row there would be no place for them.
    EXPECT_EQ(plan,
              "step\telement\tloss_probability\tcost\tgain\texpected\texpected_percent\t"
              "cumulated_cost\tpassed_over\n"
              "0\t\t\t0.000000\t0.000000\t28.357877\t74.868329\t0.000000\tHereford,Limousin,"
              "Jersey,Simmental,Brahman,Highland,Galloway,Dexter,Salers\n"
              "1\tCharolais\t0.050000\t10.000000\t0.099546\t28.457422\t75.131141\t10.000000\t"
              "Angus\n");
  }
  {
    // The ranges have the risk file's probabilities as their middles.
    const auto [out, plan] = run_with({"--draws=1000"}, "breeds12_ranges.txt");
    // Draws compare the beginnings of plans, but without --plan no plan is written.
    EXPECT_EQ(plan, std::nullopt);
    // The head is that of the plain run, since the ranking uses the middles of the ranges. With
    // 1000 draws one draw is 0.1 percent: Dexter is first in 667 of them and Salers in 333,
    // together all of them. Holstein has no risk, so its CP is 0 in each draw and its rank the
    // last, 12.
    EXPECT_EQ(out,
              head +
                  "Over 1000 draws of the probabilities within their ranges (seed 20240611): CP "
                  "from its 5 to its 95 percent point, best and worst rank, share of the draws "
                  "ranked first:\n"
                  "Dexter: CP 2.198855 to 2.759489, rank 1 to 2, first in 66.70 percent\n"
                  "Salers: CP 1.778201 to 2.826191, rank 1 to 2, first in 33.30 percent\n"
                  "Highland: CP 0.815427 to 1.590820, rank 3 to 5, first in 0.00 percent\n"
                  "Galloway: CP 0.724540 to 1.536018, rank 3 to 5, first in 0.00 percent\n"
                  "Brahman: CP 0.700319 to 1.363797, rank 3 to 6, first in 0.00 percent\n"
                  "Limousin: CP 0.582120 to 0.621357, rank 6 to 7, first in 0.00 percent\n"
                  "Hereford: CP 0.217012 to 0.590467, rank 5 to 9, first in 0.00 percent\n"
                  "Jersey: CP 0.167443 to 0.439840, rank 7 to 9, first in 0.00 percent\n"
                  "Simmental: CP 0.289687 to 0.301386, rank 7 to 9, first in 0.00 percent\n"
                  "Charolais: CP 0.090772 to 0.110661, rank 10 to 10, first in 0.00 percent\n"
                  "Angus: CP 0.072535 to 0.076527, rank 11 to 11, first in 0.00 percent\n"
                  "Holstein: CP 0.000000 to 0.000000, rank 12 to 12, first in 0.00 percent\n"
                  "The plan starts with Dexter, Salers, Highland in 33.30 percent of the draws\n" +
                  tail);
  }
}

// --table: the report's columns with every digit, after a row of E, each
// figure the very double the figures give and the report's to its decimals.
TEST(divrisk, the_table_of_the_bundled_example) {
  const std::string examples = DIV_EXAMPLES;
  temp_dir dir;
  // The files for the program. The test itself reads the originals in the examples' directory.
  dir.copy_in(examples, {"breeds12.txt", "breeds12_risks.txt"});
  distance_matrix matrix;
  element_names names;
  // The expected figures are calculated in this process, with the functions the test calls
  // directly, and the table of the separate program is held against them.
  ASSERT_EQ(read_matrix(matrix, examples + "/breeds12.txt", names), 0);
  std::vector<double> loss;
  ASSERT_EQ(read_risks(examples + "/breeds12_risks.txt", names, loss), 0);
  const pair_list list = build_pair_list(matrix);
  // An estimate has two columns more than an exact run, so the table is checked in both of its
  // forms.
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "exact" : "estimated");
    // A new set of values for each pass, so that the estimate does not start from what the exact
    // sum left in it.
    scenario_values values(list, engine_settings{});
    // The number of samples and the seed must be those of the program's run below: 1000 is passed
    // to it as an option, and the seed is its default. With any other pair the samples, and so the
    // figures, would differ.
    const risk_result result =
        exact ? exact_risk(values, loss)
              : estimated_risk(values, loss, 1000, static_cast<uint64_t>(default_seed));
    std::vector<std::string> args = {"--table", "breeds12.txt", "breeds12_risks.txt"};
    // Put in front because options are refused after the file name.
    if (!exact) args.insert(args.begin(), "--samples=1000");
    const program_run run = run_program(binary, args, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("The results were saved to the file r_output.txt\n\n"
                           "The table was saved to the file r_table.tsv\n"),
              std::string::npos);
    const std::vector<std::vector<std::string>> table =
        tsv_rows(dir.read("r_table.tsv").value_or(""));
    const std::vector<std::vector<std::string>> report =
        tsv_rows(dir.read("r_output.txt").value_or(""));
    // The table has one row more than the report, that of E right after the header. The row r of
    // the report is therefore the row r + 1 of the table.
    ASSERT_EQ(table.size(), report.size() + 1);
    ASSERT_EQ(table[0], report[0]);
    // The row of E has figures in two columns, those for kept and for lost; the others are NA, as
    // E belongs to no single element.
    std::vector<std::string> e_row(table[0].size(), "NA");
    e_row[0] = "E";
    // Large enough for any finite double with six decimals: the largest has 309 digits before the
    // point, which makes 318 characters with sign, point, decimals and the closing zero.
    char text[400];
    // 17 significant digits are enough for a double to be read back as the very same double; with
    // fewer, two neighbours could share one text.
    std::snprintf(text, sizeof text, "%.17g", result.expected);
    e_row[2] = e_row[3] = text;
    EXPECT_EQ(table[1], e_row);
    EXPECT_EQ(std::stod(table[1][2]), result.expected);
    // Turns a row back into an element: row r of the report belongs to ranking[r - 1], which is an
    // index into the vectors of the result. The vectors themselves are in the order of the matrix.
    const std::vector<int32_t> ranking = result.ranking();
    for (size_t r = 1; r < report.size(); ++r) {
      const std::vector<std::string>& row = table[r + 1];
      SCOPED_TRACE(report[r][0]);
      ASSERT_EQ(row.size(), report[r].size());
      const auto i = static_cast<size_t>(ranking[r - 1]);
      EXPECT_EQ(row[0], names.name(ranking[r - 1]));
      // Put together in the order of the columns, since the comparison below goes by position. A
      // column added to the table has to be added here at the same place.
      std::vector<double> figures = {result.loss[i], result.if_kept[i], result.if_lost[i],
                                     result.marginal[i]};
      // An error follows the figure it belongs to, and only in an estimate, so the columns after
      // it move by one.
      if (!exact) figures.push_back(result.marginal_error[i]);
      figures.push_back(result.potential(i));
      if (!exact) figures.push_back(result.potential_error(i));
      // Divided first and then multiplied by 100. The order matters, because the result is
      // compared without a tolerance, and the other order can differ in the last bit.
      figures.push_back(result.potential(i) / result.expected * 100.0);
      // One cell more than there are figures: the name comes first. Checked before the loop, which
      // would otherwise read past the end of the figures.
      ASSERT_EQ(figures.size() + 1, row.size());
      for (size_t c = 1; c < row.size(); ++c) {
        // Equality without a tolerance is meant: the text of the table must give back the double
        // itself, not one close to it.
        EXPECT_EQ(std::stod(row[c]), figures[c - 1]) << report[0][c];
        // The same cell, rounded to six decimals, must be the text of the report. This ties the
        // two files together: they show one set of figures, once in full and once rounded.
        std::snprintf(text, sizeof text, "%lf", std::stod(row[c]));
        EXPECT_EQ(text, report[r][c]) << report[0][c];
      }
    }
  }
}

// --table is one of the run's outputs, checked against the others.
TEST(divrisk, table_file) {
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"no option, no table", {"m.txt"}, "", {{"m.txt", abc}, {"risks.txt", risks}},
       exact_out + saved, "", 0, {{"r_output.txt", exact_report}, {"r_table.tsv", std::nullopt}}},
      {"--table over the risk file", {"--table=risks.txt", "m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", risks}},
       "Error: --table would overwrite the input file risks.txt!\n", "", 1,
       {{"risks.txt", risks}, {"r_output.txt", std::nullopt}}},
      {"--table and --plan on one file", {"--plan=x", "--table=x", "m.txt"}, "",
       {{"m.txt", abc}, {"risks.txt", risks}}, "Error: --table and --plan name the same file x!\n",
       "", 1, {{"x", std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

TEST(divrisk, help_names_every_option) {
  // Needs no input files and writes none, so it runs in the current directory instead of one of
  // its own.
  const program_run run = run_program(binary, {"--help"}, "", ".");
  EXPECT_EQ(run.status, 0);
  // The options are looked for as the help spells them, with the form of their values. An option
  // added to the program is not noticed here until it is added to this list.
  for (const char* option : {"--samples=N", "--seed=S", "--exact-limit=K", "--svg[=FILE]",
                             "--table[=FILE]", "--plan[=FILE]", "--costs=FILE", "--budget=B",
                             "--draws=N", "--memory=SIZE", "--threads=N", "--help", "--version"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
}

#ifdef DIV_EXPECTED
// The bundled example and its 100 replicates, byte for byte.
TEST(divrisk, replicates_of_the_bundled_example) {
  temp_dir dir;
  const std::string examples = DIV_EXAMPLES;
  dir.copy_in(examples, {"breeds12.txt", "breeds12_replicates.txt"});
  // Stored under the name risks.txt, which is the one given to the program below.
  dir.write("risks.txt", file_bytes(examples + "/breeds12_risks.txt"));
  // Three threads on purpose: the expected file must come out to the byte, so the way the work is
  // shared out may not show in the figures or in the order of the rows.
  const ::program_run run = ::run_program(
      binary, {"--replicates=breeds12_replicates.txt", "--threads=3", "breeds12.txt", "risks.txt"},
      "", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  // DIV_EXPECTED has to be a string literal, as it is joined with the file's name by the compiler.
  // Without that macro this test is not built.
  EXPECT_EQ(dir.read("r_replicates.txt"), file_bytes(DIV_EXPECTED "/breeds12_r_replicates.txt"));
}
#endif

}  // namespace
