/*
 * Runs the report functions on small hand-built paths in a temporary directory and compares the
 * resulting file with the expected text byte for byte. The report's name is relative, so each test
 * does its writing within inside(), which moves the process into the directory and back. Console
 * output is captured there too, since saving prints a confirmation.
 */
#include "tree_reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"
#include "matrix_file.h"
#include "pair_list.h"
#include "report_file.h"
#include "result_tables.h"

namespace {

// Runs `work` with the current directory moved into `dir`.
template <typename Work>
void inside(const temp_dir& dir, Work work) {
  // A failed ASSERT returns only from the function or lambda it stands in. One that fails within
  // `work` therefore ends `work` alone, and the change back below still runs, so later tests start
  // in the right directory. What follows the call to inside() in the test runs as well.
  std::vector<char> here(4096);
  ASSERT_NE(getcwd(here.data(), here.size()), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  work();
  ASSERT_EQ(chdir(here.data()), 0);
}

// One step, 0-based: element 0 represents and element 1 is its link. With a single step the
// cumulated distance equals the distance.
path_table two_element_path() {
  path_table best;
  best.count = 1;
  best.representative = {0};
  best.link = {1};
  best.distance = {2.5};
  best.cumulated = {2.5};
  return best;
}

// Two elements make 2 * 1 / 2 = 1 pair, at the same distance as the step of two_element_path.
pair_list two_element_pairs() {
  pair_list list;
  alloc_pair_list(list, 1);
  list.first = {0};
  list.second = {1};
  list.distance = {2.5};
  return list;
}

// The text ends in a blank without a line feed, as it does when no bound is passed.
const char* const two_element_report =
    "Table of distances, increasing order:\n\n"
    "A\tB\t2.500000\t\n"
    "\n"
    "Table of representatives and links:\n\n"
    "Repr.\tLink    \tDistance\tCumulated\n\n"
    "A\t[B]\t2.500000\t2.500000\t\n"
    "\n"
    "Total diversity: 2.500000\n"
    "Location of the leaves in the tree:\n"
    "A B ";

// A report that cannot be written: the error, no confirmation. A read-only
// report is refused when it is opened; a user whom permissions do not stop
// meets a full disk when the report is saved.
TEST(tree_report, a_failed_write_gives_no_confirmation) {
  element_names names;
  names.slots = {"A", "B"};
  temp_dir dir;
  dir.write("divtree_output.txt", "an earlier report\n");
  ASSERT_EQ(chmod(dir.file("divtree_output.txt").c_str(), 0400), 0);
  // Asks the system instead of assuming that mode 0400 is enough: root may write to the file all
  // the same.
  const bool refused = access(dir.file("divtree_output.txt").c_str(), W_OK) != 0;
  if (!refused) {
    // symlink() fails on a name that exists, so the earlier report has to go first. Writes to
    // /dev/full fail with "no space left", which lets opening succeed and saving fail.
    ASSERT_EQ(unlink(dir.file("divtree_output.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", dir.file("divtree_output.txt").c_str()), 0);
  }
  inside(dir, [&] {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    report_file report;
    if (refused) {
      EXPECT_EQ(open_tree_report(report), 1);
    } else {
      ASSERT_EQ(open_tree_report(report), 0);
      write_distance_table(report, two_element_pairs(), names);
      write_path_report(report, two_element_path(), 2.5, {0, 1}, names);
      EXPECT_EQ(save_tree_report(report), 1);
    }
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the file's name, whatever error text follows.
    EXPECT_EQ(err.rfind("divtree_output.txt: ", 0), 0u) << err;
  });
  if (refused) {
    // Only a refused report leaves the earlier file to compare; the other branch has removed it.
    EXPECT_EQ(dir.read("divtree_output.txt"), "an earlier report\n");
  }
}

// Both sections go to one file, which replaces the earlier report only when
// it is saved.
TEST(tree_report, two_elements) {
  element_names names;
  names.slots = {"A", "B"};
  temp_dir dir;
  dir.write("divtree_output.txt", "an earlier report\n");
  inside(dir, [&] {
    testing::internal::CaptureStdout();
    report_file report;
    ASSERT_EQ(open_tree_report(report), 0);
    write_distance_table(report, two_element_pairs(), names);
    write_path_report(report, two_element_path(), 2.5, {0, 1}, names);
    // Both sections are written by now, yet the old text must still be there: only the save below
    // may replace it.
    EXPECT_EQ(dir.read("divtree_output.txt"), "an earlier report\n");
    EXPECT_EQ(save_tree_report(report), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The results were saved to the file divtree_output.txt\n");
  });
  EXPECT_EQ(dir.read("divtree_output.txt"), two_element_report);
}

// A name that holds a blank stands in quotes in every table and in the
// leaf order; the columns stay as they are.
TEST(tree_report, a_name_with_a_blank_stands_in_quotes) {
  element_names names;
  names.slots = {"Red Poll", "B"};
  temp_dir dir;
  inside(dir, [&] {
    testing::internal::CaptureStdout();
    report_file report;
    ASSERT_EQ(open_tree_report(report), 0);
    write_distance_table(report, two_element_pairs(), names);
    // The leaves are given in reverse order to show that the last line follows this argument and
    // not the order of the path.
    write_path_report(report, two_element_path(), 2.5, {1, 0}, names);
    EXPECT_EQ(save_tree_report(report), 0);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
  });
  EXPECT_EQ(dir.read("divtree_output.txt"),
            "Table of distances, increasing order:\n\n"
            "\"Red Poll\"\tB\t2.500000\t\n"
            "\n"
            "Table of representatives and links:\n\n"
            "Repr.\tLink    \tDistance\tCumulated\n\n"
            "\"Red Poll\"\t[B]\t2.500000\t2.500000\t\n"
            "\n"
            "Total diversity: 2.500000\n"
            "Location of the leaves in the tree:\n"
            "B \"Red Poll\" ");
}

// A stopped search's bound is the report's last line, on a line of its own
// whether or not the last leaf line is full.
TEST(tree_report, the_bound_of_a_stopped_search_is_the_last_line) {
  struct example {
    std::vector<std::string> names;
    std::string leaves;
  };
  // Two names leave the leaf line open and seven fill it, so the line feed comes from the bound's
  // code in the first case and from the leaf loop in the second. Both expect exactly one.
  const example examples[] = {{{"A", "B"}, "A B \n"},
                              {{"A", "B", "C", "D", "E", "F", "G"}, "A B C D E F G \n"}};
  for (const example& e : examples) {
    element_names names;
    names.slots = e.names;
    const auto n = static_cast<int32_t>(e.names.size());
    path_table path;
    path.count = n - 1;
    std::vector<int32_t> leaves;
    for (int32_t k = 0; k < n; ++k) leaves.push_back(k);
    // Each step links element k to the last element at distance 1, so the cumulated column runs 1,
    // 2, ... up to n - 1, the total passed below: 6 for seven names.
    for (int32_t k = 0; k + 1 < n; ++k) {
      path.representative.push_back(n - 1);
      path.link.push_back(k);
      path.distance.push_back(1.0);
      path.cumulated.push_back(k + 1.0);
    }
    temp_dir dir;
    inside(dir, [&] {
      testing::internal::CaptureStdout();
      report_file report;
      ASSERT_EQ(open_tree_report(report), 0);
      // The bound has more decimals than %f prints, so 12.3456789 must come out rounded to
      // 12.345679.
      write_path_report(report, path, n - 1.0, leaves, names, 12.3456789);
      EXPECT_EQ(save_tree_report(report), 0);
      std::fflush(stdout);
      testing::internal::GetCapturedStdout();
    });
    // A report that cannot be read becomes an empty text, which fails the comparison below.
    const std::string text = dir.read("divtree_output.txt").value_or("");
    const std::string tail = "Location of the leaves in the tree:\n" + e.leaves +
                             "no elimination path exceeds 12.345679\n";
    // The min keeps the start position from wrapping below zero when the text is shorter than the
    // tail; the whole text is then compared, and the test fails with a readable difference instead
    // of an exception from substr.
    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), tail.size())), tail);
  }
}

}  // namespace
