// divtree as a user runs it: console, error stream, status and report file.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "e2e.h"
#include "reference.h"

namespace {

const std::string binary = program_binary("DIVTREE_BINARY", DIVTREE_BINARY);
const std::string report = "divtree_output.txt";
const std::string prompt = "Enter the name of inputfile:\n";
const std::string final_prompt = "Press enter to quit...";
const std::string saved = "The results were saved to the file divtree_output.txt\n";

// Dropping A gives 1 + 3, dropping B 1 + 2.
const std::string three = "3\nA\t0\t1\t2\nB\t1\t0\t3\nC\t2\t3\t0\n";
const std::string three_out =
    "2\t(1)\t1.000000\t1.000000\t\n"
    "2\t(3)\t3.000000\t4.000000\t\n"
    "\n"
    "diversity: 4.000000\n"
    "location of the leaves in the tree:\n"
    "2 1 3 \n"
    "calculation time (in seconds): 0\n" +
    saved;
const std::string three_report =
    "Table of distances, increasing order:\n\n"
    "A\tB\t1.000000\t\n"
    "A\tC\t2.000000\t\n"
    "B\tC\t3.000000\t\n"
    "\n"
    "Table of representatives and links:\n\n"
    "Repr.\tLink    \tDistance\tCumulated\n\n"
    "B\t[A]\t1.000000\t1.000000\t\n"
    "B\t[C]\t3.000000\t4.000000\t\n"
    "\n"
    "Total diversity: 4.000000\n"
    "Location of the leaves in the tree:\n"
    "B A C ";

// Best path: drop A (1), drop C (2), last pair B D (6); paths totalling 8,
// 7 and 6 come later. The leaf tree puts C left of its representative D.
const std::string four = "4\nA 0 1 3 4\nB 1 0 5 6\nC 3 5 0 2\nD 4 6 2 0\n";
const std::string four_out =
    "2\t(1)\t1.000000\t1.000000\t\n"
    "4\t(3)\t2.000000\t3.000000\t\n"
    "2\t(4)\t6.000000\t9.000000\t\n"
    "\n"
    "diversity: 9.000000\n"
    "location of the leaves in the tree:\n"
    "2 1 3 4 \n"
    "calculation time (in seconds): 0\n" +
    saved;
const std::string four_report =
    "Table of distances, increasing order:\n\n"
    "A\tB\t1.000000\t\n"
    "C\tD\t2.000000\t\n"
    "A\tC\t3.000000\t\n"
    "A\tD\t4.000000\t\n"
    "B\tC\t5.000000\t\n"
    "B\tD\t6.000000\t\n"
    "\n"
    "Table of representatives and links:\n\n"
    "Repr.\tLink    \tDistance\tCumulated\n\n"
    "B\t[A]\t1.000000\t1.000000\t\n"
    "D\t[C]\t2.000000\t3.000000\t\n"
    "B\t[D]\t6.000000\t9.000000\t\n"
    "\n"
    "Total diversity: 9.000000\n"
    "Location of the leaves in the tree:\n"
    "B A C D ";

// No path totals above 0.0: the first path of the highest total, -3 + -1.
const std::string negative = "3\nA 0 -1 -2\nB -1 0 -3\nC -2 -3 0\n";
const std::string negative_out =
    "2\t(3)\t-3.000000\t-3.000000\t\n"
    "1\t(2)\t-1.000000\t-4.000000\t\n"
    "\n"
    "diversity: -4.000000\n"
    "location of the leaves in the tree:\n"
    "1 3 2 \n"
    "calculation time (in seconds): 0\n" +
    saved;

std::string format(const char* pattern, int a, int b = 0, int c = 0) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

// n elements e1 ... en, all at distance 1.
std::string equal_matrix(int n) {
  std::string text = format("%d\n", n);
  for (int i = 1; i <= n; ++i) {
    text += format("e%d", i);
    for (int j = 1; j <= n; ++j) text += i == j ? "\t0" : "\t1";
    text += "\n";
  }
  return text;
}

// Every path of an equal matrix totals n - 1, so the first one stays: each
// step drops the lowest element, the last pair is the two highest. Leaf by
// leaf, each dropped element lands on the inner side of the one above it:
// the elements of the parity of n - 2 falling from n - 2 to the left, the
// others rising to the right, the highest last (0-based).
struct equal_run {
  std::string out;
  std::string report;
};

equal_run expected_equal_run(int n) {
  std::vector<std::pair<int, int>> rows;  // representative, link
  for (int k = 0; k + 2 < n; ++k) rows.emplace_back(k + 1, k);
  rows.emplace_back(n - 2, n - 1);
  std::vector<int> leaves;
  for (int e = n - 2; e >= 0; e -= 2) leaves.push_back(e);
  for (int e = (n - 1) % 2; e < n - 1; e += 2) leaves.push_back(e);
  leaves.push_back(n - 1);

  equal_run run;
  run.report = "Table of distances, increasing order:\n\n";
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) run.report += format("e%d\te%d\t1.000000\t\n", i, j);
  }
  run.report +=
      "\nTable of representatives and links:\n\n"
      "Repr.\tLink    \tDistance\tCumulated\n\n";
  for (size_t k = 0; k < rows.size(); ++k) {
    const auto [representative, link] = rows[k];
    const int total = static_cast<int>(k) + 1;
    run.out += format("%d\t(%d)\t1.000000\t%d.000000\t\n", representative + 1, link + 1, total);
    run.report +=
        format("e%d\t[e%d]\t1.000000\t%d.000000\t\n", representative + 1, link + 1, total);
  }
  run.out += format("\ndiversity: %d.000000\nlocation of the leaves in the tree:\n", n - 1);
  run.report +=
      format("\nTotal diversity: %d.000000\nLocation of the leaves in the tree:\n", n - 1);
  for (size_t p = 0; p < leaves.size(); ++p) {
    run.out += format("%d ", leaves[p] + 1);
    run.report += format("e%d ", leaves[p] + 1);
    if ((p + 1) % 7 == 0) run.report += "\n";
  }
  run.out += "\ncalculation time (in seconds): 0\n" + saved;
  return run;
}

TEST(divtree, end_to_end) {
  const equal_run seven = expected_equal_run(7);
  const equal_run eight = expected_equal_run(8);
  const equal_run thirty = expected_equal_run(30);
  // The leaf section's line breaks, derived by hand.
  ASSERT_NE(seven.report.find("tree:\ne6 e4 e2 e1 e3 e5 e7 \n"), std::string::npos);
  ASSERT_NE(eight.report.find("tree:\ne7 e5 e3 e1 e2 e4 e6 \ne8 "), std::string::npos);

  // name, arguments, standard input, files; output, error stream, status,
  // files after the run; directories, links made before it.
  // clang-format off
  const e2e_case cases[] = {
      // An earlier report is replaced.
      {"three elements", {"tri.txt"}, "", {{"tri.txt", three}, {report, "old report\n"}},
       three_out, "", 0, {{report, three_report}}, {}, {}},
      {"four elements", {"four.txt"}, "", {{"four.txt", four}}, four_out, "", 0,
       {{report, four_report}}, {}, {}},
      {"no total above zero", {"neg.txt"}, "", {{"neg.txt", negative}}, negative_out, "", 0, {},
       {}, {}},
      {"seven names on the last leaf line", {"m.txt"}, "", {{"m.txt", equal_matrix(7)}},
       seven.out, "", 0, {{report, seven.report}}, {}, {}},
      {"an eighth name on a line of its own", {"m.txt"}, "", {{"m.txt", equal_matrix(8)}},
       eight.out, "", 0, {{report, eight.report}}, {}, {}},
      {"thirty elements", {"m.txt"}, "", {{"m.txt", equal_matrix(30)}}, thirty.out, "", 0,
       {{report, thirty.report}}, {}, {}},
      {"thirty-one elements", {"m.txt"}, "", {{"m.txt", equal_matrix(31)}, {report, "old\n"}},
       "Error: the matrix dimension exceeds 30!\n", "", 0, {{report, "old\n"}}, {}, {}},
      {"thirty-one elements, no report", {"m.txt"}, "", {{"m.txt", equal_matrix(31)}},
       "Error: the matrix dimension exceeds 30!\n", "", 0, {{report, std::nullopt}}, {}, {}},
      {"missing file", {"absent.txt"}, "", {}, "", "absent.txt: " + missing_file_text() + "\n", 1,
       {{report, std::nullopt}}, {}, {}},
      // Section 1 cannot be written: no search, no console results.
      {"report unopenable", {"tri.txt"}, "", {{"tri.txt", three}}, "",
       "divtree_output.txt: " + directory_text() + "\n", 1, {}, {report}, {}},
      {"interactive", {}, "tri.txt\n\n", {{"tri.txt", three}}, prompt + three_out + final_prompt,
       "", 0, {{report, three_report}}, {}, {}},
      {"interactive, missing file", {}, "absent.txt\n\n", {}, prompt + final_prompt,
       "absent.txt: " + missing_file_text() + "\n", 1, {{report, std::nullopt}}, {}, {}},
      // Two arguments are both ignored; not interactive, so no final prompt.
      {"two arguments", {"other.txt", "x"}, "tri.txt\n", {{"tri.txt", three}},
       prompt + three_out, "", 0, {{report, three_report}}, {}, {}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// A write that fails is a failure, not a saved report.
TEST(divtree, write_errors_on_dev_full) {
  e2e_case full_report{"report on a full disk",
                       {"tri.txt"},
                       "",
                       {{"tri.txt", three}},
                       "",
                       "divtree_output.txt: " + full_device_text() + "\n",
                       1};
  full_report.links = {{report, "/dev/full"}};
  e2e_case full_console{
      "console on a full disk",
      {"tri.txt"},
      "",
      {{"tri.txt", three}},
      "",
      "Error: the console output could not be written: " + full_device_text() + "\n",
      1,
      {{report, three_report}}};
  full_console.stdout_path = "/dev/full";
  for (const e2e_case& c : {full_report, full_console}) check_case(binary, c);
}

TEST(divtree, thirty_random_elements_end_quickly) {
  std::mt19937_64 random(30);
  const distance_matrix matrix = random_matrix(matrix_kind::random_doubles, 30, random);
  char expected[64];
  std::snprintf(expected, sizeof expected, "\ndiversity: %lf\n",
                diversity(build_pair_list(matrix)));
  temp_dir dir;
  dir.write("m.txt", matrix_text(matrix));
  const auto start = std::chrono::steady_clock::now();
  const program_run run = run_program(binary, {"m.txt"}, "", dir.path());
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  // The exhaustive search would walk 2^28 paths for minutes.
  EXPECT_LT(elapsed.count(), 10.0);
}

}  // namespace
