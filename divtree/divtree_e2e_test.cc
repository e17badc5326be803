// divtree as a user runs it: console, error stream, status and report file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>

#include "console_frame.h"
#include "diversity_memo.h"
#include "e2e.h"
#include "exact_values.h"
#include "pair_list.h"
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
      // The report cannot be written: no search, no console results.
      {"report unopenable", {"tri.txt"}, "", {{"tri.txt", three}}, "",
       "divtree_output.txt: " + directory_text() + "\n", 1, {}, {report}, {}},
      {"the report over the input", {"./divtree_output.txt"}, "", {{report, three}},
       "Error: the report divtree_output.txt would overwrite the input file "
       "./divtree_output.txt!\n", "", 1, {{report, three}}, {}, {}},
      // Written through the link, which stays: the file it names changes.
      {"a report that is a symbolic link", {"tri.txt"}, "",
       {{"tri.txt", three}, {"real.txt", "old report\n"}}, three_out, "", 0,
       {{"real.txt", three_report}}, {}, {{report, "real.txt"}}},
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
  // Refused before the search, as a plain write would refuse it, where this
  // user cannot write it; replaced otherwise.
  e2e_case read_only{"a read-only earlier report",
                     {"tri.txt"},
                     "",
                     {{"tri.txt", three}, {report, "old report\n"}},
                     three_out,
                     "",
                     0,
                     {{report, three_report}}};
  read_only.read_only = {report};
  if (!read_only_text().empty()) {
    read_only.out = "";
    read_only.err = "divtree_output.txt: " + read_only_text() + "\n";
    read_only.status = 1;
    read_only.after = {{report, "old report\n"}};
  }
  check_case(binary, read_only);
}

// A disk that fills leaves the earlier report whole, and no partial file.
TEST(divtree, a_full_disk_leaves_the_earlier_report) {
  check_full_disk(binary, {"m.txt"}, {{"m.txt", equal_matrix(30)}, {report, "old report\n"}},
                  report);
}

const std::string usage_line = "Usage: divtree [OPTION]... [MATRIX_FILE]\n";
const std::string earlier = "an earlier report\n";

// A bad option's message, then the usage line, on the error stream.
std::string bad_option(const std::string& message) {
  return "divtree: " + message + "\n" + usage_line + "Try 'divtree --help' for more information.\n";
}

TEST(divtree, options) {
  check_help_and_version(binary, "divtree", usage_line);
  const equal_run thirty = expected_equal_run(30);
  const equal_run e31 = expected_equal_run(31);
  const equal_run e45 = expected_equal_run(45);
  const equal_run e64 = expected_equal_run(64);
  const equal_run e65 = expected_equal_run(65);
  std::mt19937_64 random(30);
  const std::string random30 = matrix_text(random_matrix(matrix_kind::random_doubles, 30, random));
  const std::string refused =
      "Error: --exact computes sets of up to 1024 elements; this matrix has 1025!\n";
  // clang-format off
  const e2e_case cases[] = {
      {"--exact: the same bytes", {"--exact", "tri.txt"}, "", {{"tri.txt", three}}, three_out, "",
       0, {{report, three_report}}},
      {"every option: the same bytes", {"--exact", "--memory=64M", "--threads=3", "tri.txt"}, "",
       {{"tri.txt", three}}, three_out, "", 0, {{report, three_report}}},
      {"-- ends the options", {"--", "--tri.txt"}, "", {{"--tri.txt", three}}, three_out, "", 0,
       {{report, three_report}}},
      {"--time-limit on a set done in time: the same bytes", {"--exact", "--time-limit=1h",
       "m.txt"}, "", {{"m.txt", equal_matrix(45)}}, e45.out, "", 0, {{report, e45.report}}},
      // Without --exact nothing stops: the option is refused, as it would do nothing.
      {"--time-limit without --exact", {"--time-limit=0.000001", "tri.txt"}, "",
       {{"tri.txt", three}, {report, earlier}}, "", bad_option("--time-limit needs --exact"), 1,
       {{report, earlier}}},
      {"--replicate-time-limit without --exact", {"--replicates=tri.txt", "--replicate-time-limit=1",
       "tri.txt"}, "", {{"tri.txt", three}, {report, earlier}}, "",
       bad_option("--replicate-time-limit needs --exact"), 1, {{report, earlier}}},
      {"--newick twice", {"--newick=a.nwk", "--newick", "tri.txt"}, "", {{"tri.txt", three}}, "",
       bad_option("option '--newick' given twice: it is taken once"), 1,
       {{report, std::nullopt}, {"a.nwk", std::nullopt}}},
      {"a bad duration", {"--exact", "--time-limit=0", "tri.txt"}, "",
       {{"tri.txt", three}, {report, earlier}}, "",
       bad_option("invalid duration '0' for --time-limit (a number of seconds, or with s, m or h)"),
       1, {{report, earlier}}},
      {"a bad duration of each replicate", {"--exact", "--replicate-time-limit=1.5.2", "tri.txt"}, "",
       {{"tri.txt", three}, {report, earlier}}, "",
       bad_option("invalid duration '1.5.2' for --replicate-time-limit (a number of seconds, or with s, m or h)"),
       1, {{report, earlier}}},
      {"--exact alone: prompt and final wait", {"--exact"}, "tri.txt\n\n", {{"tri.txt", three}},
       prompt + three_out + final_prompt, "", 0, {{report, three_report}}},
      {"an unknown option, before anything is read", {"--bogus", "tri.txt"}, "",
       {{"tri.txt", three}, {report, earlier}}, "", bad_option("unknown option '--bogus'"), 1,
       {{report, earlier}}},
      {"an unknown option alone: no prompt, no wait", {"--exact", "--bogus"}, "tri.txt\n\n",
       {{"tri.txt", three}}, "", bad_option("unknown option '--bogus'"), 1,
       {{report, std::nullopt}}},
      {"a bad size", {"--memory=1.5G", "tri.txt"}, "", {{"tri.txt", three}, {report, earlier}},
       "", bad_option("invalid size '1.5G' for --memory (a number of bytes, or with K, M, G or T)"),
       1, {{report, earlier}}},
      {"a bad thread count", {"--threads=1025", "tri.txt"}, "", {{"tri.txt", three}}, "",
       bad_option("invalid number of threads '1025' for --threads (1 to 1024)"), 1,
       {{report, std::nullopt}}},
      {"an option after the file name", {"tri.txt", "--threads=4"}, "", {{"tri.txt", three}}, "",
       bad_option("option '--threads' after the file name: options come before the file name"), 1, {{report, std::nullopt}}},
      {"the tree's file as a word of its own", {"--newick", "tree.nwk", "tri.txt"}, "",
       {{"tri.txt", three}}, "", bad_option("option '--newick' takes its file as --newick=FILE"),
       1, {{report, std::nullopt}, {"tree.nwk", std::nullopt}}},
      {"30 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", equal_matrix(30)}},
       thirty.out, "", 0, {{report, thirty.report}}},
      {"30 elements with --threads=1", {"--threads=1", "m.txt"}, "",
       {{"m.txt", equal_matrix(30)}}, thirty.out, "", 0, {{report, thirty.report}}},
      {"30 elements with --exact --threads=8", {"--exact", "--threads=8", "m.txt"}, "",
       {{"m.txt", equal_matrix(30)}}, thirty.out, "", 0, {{report, thirty.report}}},
      {"31 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", equal_matrix(31)}},
       e31.out, "", 0, {{report, e31.report}}},
      {"45 elements with --exact --threads=1", {"--exact", "--threads=1", "m.txt"}, "",
       {{"m.txt", equal_matrix(45)}}, e45.out, "", 0, {{report, e45.report}}},
      {"45 elements with --exact --threads=8", {"--exact", "--threads=8", "m.txt"}, "",
       {{"m.txt", equal_matrix(45)}}, e45.out, "", 0, {{report, e45.report}}},
      {"64 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", equal_matrix(64)}},
       e64.out, "", 0, {{report, e64.report}}},
      {"65 elements with --exact", {"--exact", "m.txt"}, "", {{"m.txt", equal_matrix(65)}},
       e65.out, "", 0, {{report, e65.report}}},
      {"1025 elements with --exact", {"--exact", "m.txt"}, "",
       {{"m.txt", equal_matrix(1025)}, {report, earlier}}, refused, "", 1, {{report, earlier}}},
      {"1025 elements with --exact, interactive", {"--exact"}, "m.txt\n\n",
       {{"m.txt", equal_matrix(1025)}}, prompt + refused + final_prompt, "", 1,
       {{report, std::nullopt}}},
      {"a memory limit too small at 64 elements", {"--exact", "--memory=1M", "m.txt"}, "",
       {{"m.txt", equal_matrix(64)}, {report, earlier}}, memory_message("1M", "32M"), "", 1,
       {{report, earlier}}},
      {"a memory limit too small without --exact", {"--memory=1000K", "m.txt"}, "",
       {{"m.txt", random30}, {report, earlier}}, memory_message("1000K", "32M"), "", 1,
       {{report, earlier}}},
      {"a memory limit too small, interactive", {"--memory=1M"}, "m.txt\n\n",
       {{"m.txt", random30}}, prompt + memory_message("1M", "32M") + final_prompt, "", 1,
       {{report, std::nullopt}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

finished_run run_divtree(const std::string& matrix, const std::vector<std::string>& args) {
  return run_on_matrix(binary, matrix, args, report, {"calculation time"});
}

// The path search reads values the threads filled.
TEST(divtree, the_same_bytes_whatever_the_threads) {
  check_same_bytes_whatever_the_threads(binary, report, {"calculation time"});
}

// For an ultrametric matrix every path totals the sum of the join heights.
TEST(divtree, ultrametric_sets_beyond_any_literal_model) {
  for (const ultrametric_set& set : large_ultrametric_sets) {
    SCOPED_TRACE(std::string(shape_name(set.shape)) + " n = " + std::to_string(set.n));
    std::mt19937_64 random(set.seed);
    const ultrametric u = ultrametric_matrix(set.shape, set.n, random);
    ASSERT_TRUE(is_ultrametric(u.matrix));
    const finished_run run =
        run_divtree(matrix_text(u.matrix), {"--exact", "--memory=2G", "m.txt"});
    char line[100];
    std::snprintf(line, sizeof line, "\ndiversity: %lf\n", u.join_heights);
    EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    std::snprintf(line, sizeof line, "\nTotal diversity: %lf\n", u.join_heights);
    ASSERT_TRUE(run.report.has_value());
    EXPECT_NE(run.report->find(line), std::string::npos);
  }
}

// A write that fails is a failure, not a saved report; the results found
// are on the console before the message.
TEST(divtree, write_errors_on_dev_full) {
  e2e_case full_report{"report on a full disk",
                       {"tri.txt"},
                       "",
                       {{"tri.txt", three}},
                       three_out.substr(0, three_out.size() - saved.size()),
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
  // The exhaustive search would walk 2^28 paths for minutes, and for hours
  // under a wrapper such as valgrind, which also runs the threads one by one.
  const bool wrapped = std::getenv("DIV_TEST_WRAPPER") != nullptr;
  EXPECT_LT(elapsed.count(), wrapped ? 120.0 : 10.0);
}

// --newick and --svg: the tree files beside the report, only when asked for.
std::vector<e2e_case> tree_file_cases() {
  const std::string nwk = "divtree_output.nwk";
  const std::string svg = "divtree_output.svg";
  const std::string nwk_saved = "The tree was saved to the file divtree_output.nwk\n";
  const std::string svg_saved = "The tree was saved to the file divtree_output.svg\n";
  const std::string three_tree = "((B:1,A:1):2,C:3);\n";
  const std::vector<std::string> three_drawing = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 ",
      "<title>Tree of the best path, V(S) = 4.000000</title>",
      ">B</text>",
      ">A</text>",
      ">C</text>",
      ">distance (join height)</text>",
      "</svg>\n"};
  // The names of `three` with an ampersand, a quote, an underscore and a
  // Latin-1 e acute.
  const std::string odd = "3\nR&D\t0\t1\t2\nit's\t1\t0\t3\nx_y\xe9\t2\t3\t0\n";
  // The distances of `three`.
  const std::string same = "3\nX\t0\t1\t2\nX\t1\t0\t3\nX.2\t2\t3\t0\n";
  const std::string usage =
      "Usage: divtree [OPTION]... [MATRIX_FILE]\nTry 'divtree --help' for more information.\n";

  auto row = [&](std::string name, std::vector<std::string> args, std::string out, std::string err,
                 int status, std::vector<std::pair<std::string, std::optional<std::string>>> after,
                 std::vector<std::pair<std::string, std::vector<std::string>>> holds = {}) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.files = {{"tri.txt", three}, {"odd.txt", odd}, {"neg.txt", negative}, {"same.txt", same}};
    c.out = std::move(out);
    c.err = std::move(err);
    c.status = status;
    c.after = std::move(after);
    c.holds = std::move(holds);
    return c;
  };
  std::vector<e2e_case> cases = {
      row("no options, no tree files", {"tri.txt"}, three_out, "", 0,
          {{report, three_report}, {nwk, std::nullopt}, {svg, std::nullopt}}),
      row("--newick", {"--newick", "tri.txt"}, three_out + nwk_saved, "", 0,
          {{report, three_report}, {nwk, three_tree}, {svg, std::nullopt}}),
      row("--svg", {"--svg", "tri.txt"}, three_out + svg_saved, "", 0, {{nwk, std::nullopt}},
          {{svg, three_drawing}}),
      row("both, in either order, with --exact", {"--svg", "--exact", "--newick", "tri.txt"},
          three_out + nwk_saved + svg_saved, "", 0, {{report, three_report}, {nwk, three_tree}},
          {{svg, three_drawing}}),
      row("files of the user's names", {"--newick=t.nwk", "--svg=t.svg", "tri.txt"},
          three_out + "The tree was saved to the file t.nwk\n" +
              "The tree was saved to the file t.svg\n",
          "", 0, {{"t.nwk", three_tree}, {nwk, std::nullopt}, {svg, std::nullopt}},
          {{"t.svg", three_drawing}}),
      // Both files read a name that is not UTF-8 as Latin-1; the drawing
      // escapes it too.
      row("names to quote and escape", {"--newick", "--svg", "odd.txt"},
          "2\t(1)\t1.000000\t1.000000\t\n2\t(3)\t3.000000\t4.000000\t\n\ndiversity: "
          "4.000000\nlocation of the leaves in the tree:\n2 1 3 \ncalculation time (in seconds): "
          "0\n" +
              saved + nwk_saved + svg_saved,
          "", 0, {{nwk, "(('it''s':1,R&D:1):2,'x_y\xc3\xa9':3);\n"}},
          {{svg, {">it&apos;s</text>", ">R&amp;D</text>", ">x_y\xc3\xa9</text>"}}}),
      // The leaves stand at the smallest distance, -3.
      row("negative distances", {"--newick", "neg.txt"}, negative_out + nwk_saved, "", 0,
          {{nwk, "(A:2,(C:0,B:0):2);\n"}}),
      row("an empty file name", {"--svg=", "tri.txt"}, "",
          "divtree: --svg= needs a file name\n" + usage, 1,
          {{report, std::nullopt}, {svg, std::nullopt}}),
      // The report is saved; the tree file is not, and nothing after it.
      row("tree file on a full disk", {"--newick", "--svg", "tri.txt"}, three_out,
          "divtree_output.nwk: " + full_device_text() + "\n", 1,
          {{report, three_report}, {svg, std::nullopt}}),
      row("drawing on a full disk", {"--newick", "--svg", "tri.txt"}, three_out + nwk_saved,
          "divtree_output.svg: " + full_device_text() + "\n", 1, {{nwk, three_tree}}),
      row("a report that fails writes no tree", {"--newick", "tri.txt"}, "",
          "divtree_output.txt: " + directory_text() + "\n", 1, {{nwk, std::nullopt}}),
      // A repeated name takes the first free suffix in the tree, X.2 being a
      // name already; the console says so after the tree's line.
      row("repeated names", {"--newick", "--svg", "same.txt"},
          three_out + nwk_saved + "Note: duplicate names were made unique in the tree: X.3\n" +
              svg_saved,
          "", 0, {{nwk, "((X.3:1,X:1):2,X.2:3);\n"}}, {{svg, {">X</text>", ">X.2</text>"}}}),
      row("repeated names in the drawing alone", {"--svg", "same.txt"}, three_out + svg_saved, "",
          0, {{nwk, std::nullopt}}),
      // Refused before the matrix is read.
      row("--newick over the input", {"--newick=tri.txt", "tri.txt"},
          "Error: --newick would overwrite the input file tri.txt!\n", "", 1,
          {{"tri.txt", three}, {report, std::nullopt}}),
      row("--newick and --svg on one path", {"--newick=x", "--svg=./x", "tri.txt"},
          "Error: --newick and --svg name the same file x!\n", "", 1,
          {{"x", std::nullopt}, {report, std::nullopt}}),
      row("--svg over the report", {"--svg=divtree_output.txt", "tri.txt"},
          "Error: --svg would overwrite the report divtree_output.txt!\n", "", 1,
          {{report, std::nullopt}}),
  };
  cases[4].files.push_back({"t.nwk", "an earlier tree\n"});
  cases[4].files.push_back({"t.svg", "an earlier drawing\n"});
  cases[8].links = {{nwk, "/dev/full"}};
  cases[9].links = {{svg, "/dev/full"}};
  cases[10].directories = {report};
  e2e_case interactive =
      row("interactive", {"--newick"}, prompt + three_out + nwk_saved + final_prompt, "", 0,
          {{nwk, three_tree}});
  interactive.input = "tri.txt\n\n";
  cases.push_back(interactive);
  return cases;
}

// A stop during the replicates, with --exact and without:
// check_stops_during_replicates.
TEST(divtree, a_stop_during_the_replicates_keeps_the_ones_done) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  for (const bool exact : {true, false}) {
    SCOPED_TRACE(exact ? "--exact" : "without --exact");
    check_stops_during_replicates(
        binary, exact ? std::vector<std::string>{"--exact"} : std::vector<std::string>{}, {}, 48,
        {}, "divtree_replicates.txt");
  }
}

// --replicates: the support of each cluster of four's tree ({A,B} at 1,
// {C,D} at 2, all at 6) in the Newick labels, the drawing and the report.
TEST(divtree, replicates) {
  const std::string nwk_saved = "The tree was saved to the file divtree_output.nwk\n";
  const std::string svg_saved = "The tree was saved to the file divtree_output.svg\n";
  const std::string support_saved = "The results were saved to the file divtree_replicates.txt\n";
  // A tree that keeps {A,B} alone: ((C,(B,A)),D).
  const std::string other = "4\nA 0 1 5 6\nB 1 0 3 7\nC 5 3 0 8\nD 6 7 8 0\n";
  const std::string header = "join\theight\tsupport\treplicates\tleaves\n";
  auto row = [&](std::string name, std::vector<std::string> args, std::string replicates,
                 std::string out, int status,
                 std::vector<std::pair<std::string, std::optional<std::string>>> after,
                 std::vector<std::pair<std::string, std::vector<std::string>>> holds = {}) {
    e2e_case c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.files = {{"four.txt", four}, {"r.txt", replicates}};
    c.out = std::move(out);
    c.status = status;
    c.after = std::move(after);
    c.holds = std::move(holds);
    return c;
  };
  const std::vector<e2e_case> cases = {
      row("identical replicates: every support 100",
          {"--replicates=r.txt", "--newick", "--svg", "four.txt"}, four + four,
          four_out + support_saved + nwk_saved + svg_saved, 0,
          {{"divtree_replicates.txt", header + "1\t1.000000\t100.000000\t2\tB A\n"
                                               "2\t2.000000\t100.000000\t2\tC D\n"
                                               "3\t6.000000\t100.000000\t2\tB A C D\n"},
           {"divtree_output.nwk", "((B:1,A:1)100:5,(C:2,D:2)100:4)100;\n"}},
          {{"divtree_output.svg",
            {">100</text>", ">beside each join: its support in percent of 2 replicates</text>"}}}),
      row("a cluster in half of the replicates", {"--replicates=r.txt", "--newick", "four.txt"},
          four + "\n" + other, four_out + support_saved + nwk_saved, 0,
          {{"divtree_replicates.txt", header + "1\t1.000000\t100.000000\t2\tB A\n"
                                               "2\t2.000000\t50.000000\t1\tC D\n"
                                               "3\t6.000000\t100.000000\t2\tB A C D\n"},
           {"divtree_output.nwk", "((B:1,A:1)100:5,(C:2,D:2)50:4)100;\n"}}),
      row("without the option nothing new", {"--newick", "four.txt"}, four + four,
          four_out + nwk_saved, 0,
          {{"divtree_replicates.txt", std::nullopt},
           {"divtree_output.nwk", "((B:1,A:1):5,(C:2,D:2):4);\n"}}),
      row("a replicate that cannot be read", {"--replicates=r.txt", "four.txt"},
          four + "4\nA 0 1 3 4\n",
          "replicate 2: Problems by reading the matrix: line 2 column 1!\n", 1,
          {{report, std::nullopt}, {"divtree_replicates.txt", std::nullopt}}),
      row("the new report over the replicates", {"--replicates=divtree_replicates.txt", "four.txt"},
          "",
          "Error: the report divtree_replicates.txt would overwrite the input file "
          "divtree_replicates.txt!\n",
          1, {}),
  };
  for (const e2e_case& c : cases) check_case(binary, c);
}

// --exact replicates whose searches were stopped by their time limit,
// against the same run without limits: the set's own distances all equal,
// its path proven at once whatever the limit, and so is the replicate like
// it; the two of random distances are stopped. Each replicate's tree counts
// (every tree holds the last join's cluster, the whole set).
TEST(divtree, replicates_stopped_by_their_time_limit) {
  std::mt19937_64 random(46);
  const std::string equal = matrix_text(random_matrix(matrix_kind::all_equal, 26, random));
  const std::string replicates =
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random)) + equal +
      matrix_text(random_matrix(matrix_kind::random_doubles, 26, random));
  const auto run_with = [&](std::vector<std::string> args, temp_dir& dir) {
    dir.write("m.txt", equal);
    dir.write("r.txt", replicates);
    args.insert(args.begin(), "--replicates=r.txt");
    args.push_back("m.txt");
    return run_program(binary, args, "", dir.path());
  };
  const auto untimed = [](const std::string& out) {
    return without_lines_starting(out, {"calculation time"});
  };
  const std::string support = "divtree_replicates.txt";
  temp_dir whole_dir;
  const program_run whole = run_with({"--exact", "--svg"}, whole_dir);
  ASSERT_EQ(whole.status, 0) << whole.out;
  const std::string whole_support = whole_dir.read(support).value_or("");
  // The rows but their support and count, which are the replicates'.
  const auto joins = [](const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const size_t height_end = line.find('\t', line.find('\t') + 1);
      const size_t count_end = line.find('\t', line.find('\t', height_end + 1) + 1);
      rows.push_back(line.substr(0, height_end) + line.substr(count_end));
    }
    return rows;
  };
  struct limit_case {
    const char* name;
    std::vector<std::string> args;
    bool partial;
  };
  const limit_case cases[] = {
      {"each replicate's search stopped at once",
       {"--exact", "--time-limit=1h", "--replicate-time-limit=0.000001", "--svg"},
       true},
      {"a replicate limit not reached: the same bytes",
       {"--exact", "--replicate-time-limit=1h", "--svg"},
       false},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const program_run run = run_with(c.args, dir);
    EXPECT_EQ(dir.read(report), whole_dir.read(report));
    const std::string got = dir.read(support).value_or("");
    if (!c.partial) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(untimed(run.out), untimed(whole.out));
      EXPECT_EQ(got, whole_support);
      continue;
    }
    EXPECT_EQ(run.status, 2);
    const std::string proven = "best paths proven in 1 of 3 replicates\n";
    ASSERT_GE(got.size(), proven.size());
    EXPECT_EQ(got.substr(got.size() - proven.size()), proven);
    const std::string rows = got.substr(0, got.size() - proven.size());
    EXPECT_EQ(joins(rows), joins(whole_support));
    EXPECT_NE(rows.find("\t100.000000\t3\t"), std::string::npos) << rows;
    EXPECT_EQ(untimed(run.out),
              untimed(whole.out) +
                  "The calculation stopped before the replicates' end: the support counts the "
                  "best path found in each, proven best in 1 of 3.\n");
    EXPECT_NE(dir.read("divtree_output.svg")
                  .value_or("")
                  .find(">beside each join: its support in percent of 3 replicates, 1 of their "
                        "paths proven best</text>"),
              std::string::npos);
  }
}

TEST(divtree, tree_files) {
  for (const e2e_case& c : tree_file_cases()) {
    if (!writes_to_full_device(c)) check_case(binary, c);
  }
}

// Apart, so that a system without /dev/full skips these rows alone.
TEST(divtree, tree_files_on_dev_full) {
  for (const e2e_case& c : tree_file_cases()) {
    if (writes_to_full_device(c)) check_case(binary, c);
  }
}

}  // namespace

namespace {

// The smallest limit that V(S) fits, by the memo or, with --exact, by the
// method the engine chooses: the path search's first remembered states are
// then beyond it.
std::string limit_short_of_the_search(const distance_matrix& matrix, bool exact = false) {
  const pair_list list = build_pair_list(matrix);
  const auto fits = [&list, exact](uint64_t limit) {
    engine_settings settings;
    settings.threads = 1;
    settings.memory_limit = limit;
    try {
      if (exact) {
        exact_values values(list, settings);
        values.value(values.full_set());
      } else {
        diversity_memo memo(list, settings);
        memo.value(memo.full_set());
      }
      return true;
    } catch (const memory_limit_exceeded&) {
      return false;
    }
  };
  uint64_t low = 1;                   // too small
  uint64_t high = uint64_t{1} << 30;  // enough
  while (high - low > 1) {
    const uint64_t middle = low + (high - low) / 2;
    (fits(middle) ? high : low) = middle;
  }
  return "--memory=" + std::to_string(high);
}

// A limit that V(S) fits but the states the search remembers do not: the
// run ends with the limit's message before the report is begun.
TEST(divtree, a_limit_met_by_the_path_search_leaves_the_report) {
  std::mt19937_64 random(20);
  const distance_matrix matrix = random_matrix(matrix_kind::all_equal, 20, random);
  const std::string limit = limit_short_of_the_search(matrix);
  const program_run run = [&] {
    temp_dir dir;
    dir.write("m.txt", matrix_text(matrix));
    dir.write(report, earlier);
    program_run r = run_program(binary, {"--threads=1", limit, "m.txt"}, "", dir.path());
    EXPECT_EQ(dir.read(report), earlier);
    return r;
  }();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("Error: the calculation needs more memory than its limit of ", 0), 0u)
      << run.out;
  EXPECT_EQ(run.err, "");
}

// Without the states it remembers, the search would walk every tied path:
// 2^(n-2) of them for equal distances that are not integers, hours at 40
// elements. A limit they meet must end the run at once.
TEST(divtree, a_limit_met_by_the_path_search_ends_the_run_in_time) {
  std::mt19937_64 random(40);
  const distance_matrix matrix = random_matrix(matrix_kind::all_equal, 40, random);
  temp_dir dir;
  dir.write("m.txt", matrix_text(matrix));
  const program_run free_run =
      run_program(binary, {"--exact", "--threads=1", "m.txt"}, "", dir.path());
  ASSERT_EQ(free_run.status, 0);
  const std::optional<std::string> free_report = dir.read(report);
  dir.write(report, earlier);
  const std::string limit = limit_short_of_the_search(matrix, true);
  const program_run run =
      run_program(binary, {"--exact", "--threads=1", limit, "m.txt"}, "", dir.path(), 30);
  ASSERT_NE(run.status, -1) << "still running after 30 s";
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error: the calculation needs more memory than its limit"),
            std::string::npos);
  EXPECT_EQ(dir.read(report), earlier);
  EXPECT_TRUE(free_report.has_value());
}

const std::string stopped_line =
    "The calculation stopped before its end: the path is the best one found.\n";

// The path a stopped run left, as its report gives it: rows of element
// indices and the report's text of each figure.
struct reported_path {
  std::vector<std::pair<int32_t, int32_t>> rows;  // representative, link
  std::vector<std::string> distances;
  std::vector<std::string> cumulated;
  std::string total;
  std::vector<int32_t> leaves;
  std::string bound;  // the report's last line: "no elimination path exceeds U\n"
};

// Reads the path section of a report on elements named e1, e2, ...; a test
// failure where it does not read.
reported_path read_reported_path(const std::string& text) {
  reported_path path;
  std::istringstream lines(text.substr(text.find("Cumulated\n\n") + 11));
  std::string line;
  const auto index = [](const std::string& name) { return std::stoi(name.substr(1)) - 1; };
  while (std::getline(lines, line) && !line.empty()) {
    char a[16];
    char b[16];
    char d[64];
    char c[64];
    EXPECT_EQ(std::sscanf(line.c_str(), "%15[^\t]\t[%15[^]]]\t%63[^\t]\t%63[^\t]\t", a, b, d, c), 4)
        << line;
    path.rows.emplace_back(index(a), index(b));
    path.distances.emplace_back(d);
    path.cumulated.emplace_back(c);
  }
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("Total diversity: ", 0), 0u) << line;
  path.total = line.substr(std::min(line.size(), std::string("Total diversity: ").size()));
  std::getline(lines, line);
  EXPECT_EQ(line, "Location of the leaves in the tree:");
  std::string leaves_text;
  while (std::getline(lines, line)) {
    if (line.rfind("no elimination path exceeds ", 0) == 0) {
      path.bound = line + "\n";
      break;
    }
    leaves_text += line;
  }
  std::istringstream names(leaves_text);
  for (std::string name; names >> name;) path.leaves.push_back(index(name));
  EXPECT_TRUE(std::getline(lines, line).eof()) << "after the bound: " << line;
  return path;
}

// The first fault of the rows as an elimination path of the matrix's set:
// each row's pair is the closest pair of what remains, its link leaves, the
// last row is the last pair; the figures are the list's distances and
// their running sums. "" when there is none.
std::string path_fault(const distance_matrix& matrix, const reported_path& path) {
  const pair_list list = build_pair_list(matrix);
  const auto n = static_cast<size_t>(matrix.dimension);
  if (path.rows.size() != n - 1) return "rows: " + std::to_string(path.rows.size());
  std::vector<bool> left(n, true);
  double total = 0.0;
  for (size_t row = 0; row < path.rows.size(); ++row) {
    size_t p = 0;
    while (!left[static_cast<size_t>(list.first[p])] || !left[static_cast<size_t>(list.second[p])])
      ++p;
    const auto [a, b] = path.rows[row];
    if (std::minmax(a, b) != std::minmax(list.first[p], list.second[p])) {
      return "row " + std::to_string(row + 1) + ": not the closest pair";
    }
    total = row == 0 ? list.distance[p] : list.distance[p] + total;
    char d[64];
    char c[64];
    std::snprintf(d, sizeof d, "%lf", list.distance[p]);
    std::snprintf(c, sizeof c, "%lf", total);
    if (path.distances[row] != d || path.cumulated[row] != c) {
      return "row " + std::to_string(row + 1) + ": " + path.distances[row] + " " +
             path.cumulated[row] + " for " + d + " " + c;
    }
    left[static_cast<size_t>(b)] = false;
  }
  return "";
}

// The leaves of a Newick tree of labels e1, e2, ..., left to right; a test
// failure where it does not parse as a binary tree with lengths.
std::vector<int32_t> newick_leaves(const std::string& text) {
  std::vector<int32_t> leaves;
  size_t at = 0;
  bool fine = true;
  const auto length = [&] {
    if (at >= text.size() || text[at] != ':') return;
    size_t used = 0;
    fine = fine && std::stod(text.substr(++at), &used) >= 0.0;
    at += used;
  };
  std::function<void()> node = [&] {
    if (!fine || at >= text.size()) {
      fine = false;
    } else if (text[at] == '(') {
      ++at;
      node();
      fine = fine && at < text.size() && text[at++] == ',';
      node();
      fine = fine && at < text.size() && text[at++] == ')';
    } else {
      const size_t end = text.find_first_of(":,);", at);
      fine = fine && end != std::string::npos && text[at] == 'e';
      if (fine) leaves.push_back(std::stoi(text.substr(at + 1, end - at - 1)) - 1);
      at = end;
    }
    length();
  };
  node();
  EXPECT_TRUE(fine && text.substr(at) == ";\n") << text;
  return leaves;
}

// Killed during its search (held there by the test hold), a run leaves no
// file in its folder: the report's new file is made only once the search
// has ended.
TEST(divtree, a_run_killed_during_its_search_leaves_no_file) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  std::mt19937_64 random(31);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"m.txt"}, std::vector<std::string>{"--exact", "m.txt"}}) {
    SCOPED_TRACE(args.front());
    temp_dir dir;
    dir.write("m.txt", matrix_text(random_matrix(matrix_kind::random_doubles, 14, random)));
    const program_run run = run_held(binary, args, dir.path(), "search", {SIGKILL});
    EXPECT_EQ(run.status, 128 + SIGKILL) << run.err;
    EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"m.txt"});
  }
}

// Signals as the search begins (held there by the test hold): with --exact
// the first Ctrl-C or SIGTERM stops it, and the run shows a path of the set
// with status 2; a second one, SIGHUP, or any of them in a run without a
// stop in force, ends the program at once by the signal (status 128 + its
// number), with the report's new file removed and an earlier report left
// as it was.
TEST(divtree, signals_as_the_search_begins) {
  if (std::getenv("DIV_TEST_WRAPPER") != nullptr) GTEST_SKIP() << "the wrapper gets the signal";
  std::mt19937_64 random(50);
  const distance_matrix matrix = random_matrix(matrix_kind::random_doubles, 14, random);
  struct signal_case {
    const char* name;
    std::vector<std::string> args;
    const char* hold;
    std::vector<int> signals;
    int status;
  };
  const signal_case cases[] = {
      {"Ctrl-C stops --exact", {"--exact"}, "search", {SIGINT}, 2},
      {"SIGTERM stops --exact", {"--exact"}, "search", {SIGTERM}, 2},
      {"a second Ctrl-C ends it", {"--exact"}, "search until killed", {SIGINT, SIGINT}, 130},
      {"SIGHUP ends it", {"--exact"}, "search", {SIGHUP}, 129},
      {"Ctrl-C without a stop in force", {}, "search", {SIGINT}, 130},
      {"SIGTERM without a stop in force", {}, "search", {SIGTERM}, 143},
      {"SIGHUP without a stop in force", {}, "search", {SIGHUP}, 129},
  };
  for (const signal_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    dir.write("m.txt", matrix_text(matrix));
    dir.write(report, "earlier\n");
    std::vector<std::string> args = c.args;
    args.push_back("m.txt");
    const program_run run = run_held(binary, args, dir.path(), c.hold, c.signals);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(temporaries_left(dir.path()).empty());
    if (c.status != 2) {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(dir.read(report), "earlier\n");
      continue;
    }
    EXPECT_NE(run.out.find("The calculation stopped before its end: "), std::string::npos)
        << run.out;
    EXPECT_EQ(path_fault(matrix, read_reported_path(dir.read(report).value_or(""))), "");
  }
}

// Stopped at its time limit, at Ctrl-C or at SIGTERM (sent once the error
// stream says the pruned search took over), a run on a set it cannot finish
// prints and writes a path of the set, its leaf order and its tree, with
// the bound no path exceeds after the diversity and as the report's last
// line, and ends with status 2.
TEST(divtree, a_stopped_run_gives_a_path_of_the_set_and_a_bound) {
  std::mt19937_64 random(31);
  // Past what the memo holds in 64M: the pruned search takes over, and the
  // path search on it takes over a minute on two threads.
  const distance_matrix matrix = random_matrix(matrix_kind::random_doubles, 40, random);
  const double v = [&] {
    diversity_memo memo(build_pair_list(matrix), roomy_settings());
    memo.keep_only_values_of({memo.full_set()});
    return memo.value(memo.full_set());
  }();
  const std::string notice = "Calculating by pruned search";
  struct stop_case {
    const char* name;
    int signal_number;  // 0: the time limit
    bool replicated;    // with --replicates, which do not begin
  };
  const stop_case cases[] = {{"time limit", 0, false},
                             {"Ctrl-C", SIGINT, false},
                             {"SIGTERM", SIGTERM, false},
                             {"time limit, with replicates", 0, true}};
  const bool wrapped = std::getenv("DIV_TEST_WRAPPER") != nullptr;
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wrapper would get the signal.
    if (wrapped && c.signal_number != 0) continue;
    temp_dir dir;
    dir.write("m.txt", matrix_text(matrix));
    dir.write("r.txt", matrix_text(matrix) + matrix_text(matrix));
    std::vector<std::string> args = {"--exact",  "--threads=2", "--memory=64M",
                                     "--newick", "--svg",       "m.txt"};
    if (c.replicated) args.insert(args.begin(), "--replicates=r.txt");
    const program_run run = [&] {
      if (c.signal_number != 0) {
        return run_signalled_after_line(binary, args, dir.path(), notice, c.signal_number);
      }
      args.insert(args.begin(), "--time-limit=1");
      return run_program(binary, args, "", dir.path());
    }();
    EXPECT_EQ(run.status, 2);
    // A wrapper may slow the memo so much that the limit comes before the
    // memo passes its own.
    if (!wrapped || !run.err.empty()) {
      EXPECT_EQ(run.err.rfind(notice, 0), 0u) << run.err;
    }
    const std::string text = dir.read(report).value_or("");
    const reported_path path = read_reported_path(text);
    EXPECT_EQ(path_fault(matrix, path), "");
    ASSERT_FALSE(path.cumulated.empty());
    EXPECT_EQ(path.total, path.cumulated.back());
    std::vector<int32_t> sorted = path.leaves;
    std::sort(sorted.begin(), sorted.end());
    for (int32_t e = 0; e < matrix.dimension; ++e) {
      ASSERT_LT(static_cast<size_t>(e), sorted.size());
      EXPECT_EQ(sorted[static_cast<size_t>(e)], e);
    }
    EXPECT_EQ(newick_leaves(dir.read("divtree_output.nwk").value_or("")), path.leaves);
    const std::string drawing = dir.read("divtree_output.svg").value_or("");
    EXPECT_NE(drawing.find("<title>Tree of the best path, V(S) = " + path.total + "</title>"),
              std::string::npos);
    double bound = 0.0;
    ASSERT_EQ(std::sscanf(path.bound.c_str(), "no elimination path exceeds %lf\n", &bound), 1)
        << text.substr(text.size() - std::min<size_t>(text.size(), 200));
    EXPECT_GE(bound, v);
    EXPECT_LE(std::stod(path.total), v + 1e-9);
    EXPECT_FALSE(dir.read("divtree_replicates.txt").has_value());

    // The console: the report's path by number, then the bound.
    std::string out;
    for (size_t row = 0; row < path.rows.size(); ++row) {
      out += std::to_string(path.rows[row].first + 1) + "\t(" +
             std::to_string(path.rows[row].second + 1) + ")\t" + path.distances[row] + "\t" +
             path.cumulated[row] + "\t\n";
    }
    out +=
        "\ndiversity: " + path.total + "\n" + path.bound + "location of the leaves in the tree:\n";
    for (const int32_t leaf : path.leaves) out += std::to_string(leaf + 1) + " ";
    out += "\n" + saved;
    if (c.replicated) {
      out += "The calculation stopped before the replicates' end: no summary over them was made.\n";
    }
    out +=
        "The tree was saved to the file divtree_output.nwk\n"
        "The tree was saved to the file divtree_output.svg\n" +
        stopped_line;
    EXPECT_EQ(without_lines_starting(run.out, {"calculation time"}), out);
  }
}

// Where every path totals V and the bounds give V at once, a run stopped at
// once prints the path a whole run prints, proven: no bound, and the line
// that says the run stopped; status 2 all the same.
TEST(divtree, a_stopped_run_whose_path_is_proven) {
  const equal_run e40 = expected_equal_run(40);
  e2e_case c{"all equal",
             {"--exact", "--time-limit=0.000001", "m.txt"},
             "",
             {{"m.txt", equal_matrix(40)}},
             e40.out +
                 "The calculation stopped before its end: the path reaches V(S), but a whole "
                 "search may show another of the same total.\n",
             "",
             2,
             {{report, e40.report}}};
  check_case(binary, c);
}

#ifdef DIV_EXPECTED
// The bundled example and its 100 replicates, byte for byte.
TEST(divtree, replicates_of_the_bundled_example) {
  temp_dir dir;
  const std::string examples = DIV_EXAMPLES;
  dir.copy_in(examples, {"breeds12.txt", "breeds12_replicates.txt"});
  const ::program_run run =
      ::run_program(binary, {"--replicates=breeds12_replicates.txt", "--threads=3", "breeds12.txt"},
                    "", dir.path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(dir.read("divtree_replicates.txt"),
            file_bytes(DIV_EXPECTED "/breeds12_divtree_replicates.txt"));
}
#endif

// A name with a blank, from a matrix of another format, stands in double
// quotes in the report's tables and leaf order, in single quotes in the
// Newick tree; the console names elements by number.
TEST(divtree, a_name_with_a_blank) {
  const std::string csv = ",Red Poll,B,C\nRed Poll,0,1,2\nB,1,0,3\nC,2,3,0\n";
  const std::string quoted_report =
      "Table of distances, increasing order:\n\n"
      "\"Red Poll\"\tB\t1.000000\t\n"
      "\"Red Poll\"\tC\t2.000000\t\n"
      "B\tC\t3.000000\t\n"
      "\n"
      "Table of representatives and links:\n\n"
      "Repr.\tLink    \tDistance\tCumulated\n\n"
      "B\t[\"Red Poll\"]\t1.000000\t1.000000\t\n"
      "B\t[C]\t3.000000\t4.000000\t\n"
      "\n"
      "Total diversity: 4.000000\n"
      "Location of the leaves in the tree:\n"
      "B \"Red Poll\" C ";
  const std::string nwk = "divtree_output.nwk";
  const std::string nwk_saved = "The tree was saved to the file divtree_output.nwk\n";
  // clang-format off
  const std::vector<e2e_case> cases = {
      {"csv", {"--format=csv", "m.csv"}, "", {{"m.csv", csv}}, three_out, "", 0,
       {{report, quoted_report}, {nwk, std::nullopt}}},
      {"--newick", {"--format=auto", "--newick", "m.csv"}, "", {{"m.csv", csv}},
       three_out + nwk_saved, "Reading m.csv as csv (square)\n", 0,
       {{report, quoted_report}, {nwk, "((B:1,'Red Poll':1):2,C:3);\n"}}},
  };
  // clang-format on
  for (const e2e_case& c : cases) check_case(binary, c);
}

// The bundled example in each other format gives the square file's console
// and report, byte for byte.
TEST(divtree, the_bundled_example_in_every_format) {
  temp_dir dir;
  dir.copy_in(DIV_EXAMPLES, {"breeds12.txt", "breeds12.phy", "breeds12.csv", "breeds12.meg"});
  const program_run square = ::run_program(binary, {"breeds12.txt"}, "", dir.path());
  ASSERT_EQ(square.status, 0) << square.out;
  const std::optional<std::string> square_report = dir.read(report);
  const std::vector<std::vector<std::string>> runs = {
      {"--format=phylip", "breeds12.phy"}, {"--format=csv", "breeds12.csv"},
      {"--format=mega", "breeds12.meg"},   {"--format=auto", "breeds12.phy"},
      {"--format=auto", "breeds12.csv"},   {"--format=auto", "breeds12.meg"}};
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const program_run run = ::run_program(binary, args, "", dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(without_lines_starting(run.out, {"calculation time"}),
              without_lines_starting(square.out, {"calculation time"}));
    EXPECT_EQ(dir.read(report), square_report);
  }
}

}  // namespace
