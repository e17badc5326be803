#include "tree_reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"

namespace {

// Runs `work` with the current directory moved into `dir`.
template <typename Work>
void inside(const temp_dir& dir, Work work) {
  std::vector<char> here(4096);
  ASSERT_NE(getcwd(here.data(), here.size()), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  work();
  ASSERT_EQ(chdir(here.data()), 0);
}

path_table two_element_path() {
  path_table best;
  best.count = 1;
  best.representative = {0};
  best.link = {1};
  best.distance = {2.5};
  best.cumulated = {2.5};
  return best;
}

// Section 2 fails after section 1 went through: the error, no confirmation,
// and the file keeps what section 1 wrote.
TEST(write_path_report, reports_a_failed_append) {
  element_names names;
  names.slots = {"A", "B"};
  const path_table best = two_element_path();
  temp_dir dir;
  dir.write("divtree_output.txt", "section 1\n");
  ASSERT_EQ(chmod(dir.file("divtree_output.txt").c_str(), 0400), 0);
  if (access(dir.file("divtree_output.txt").c_str(), W_OK) == 0) {
    // Permissions do not stop this user: a full disk does instead.
    ASSERT_EQ(unlink(dir.file("divtree_output.txt").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", dir.file("divtree_output.txt").c_str()), 0);
  }
  inside(dir, [&] {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_path_report(best, 2.5, {0, 1}, names), 1);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("divtree_output.txt: ", 0), 0u) << err;
  });
}

TEST(write_path_report, two_elements) {
  element_names names;
  names.slots = {"A", "B"};
  temp_dir dir;
  dir.write("divtree_output.txt", "section 1\n");
  inside(dir, [&] {
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_path_report(two_element_path(), 2.5, {0, 1}, names), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "The results were saved to the file divtree_output.txt\n");
  });
  EXPECT_EQ(dir.read("divtree_output.txt"),
            "section 1\n"
            "Table of representatives and links:\n\n"
            "Repr.\tLink    \tDistance\tCumulated\n\n"
            "A\t[B]\t2.500000\t2.500000\t\n"
            "\n"
            "Total diversity: 2.500000\n"
            "Location of the leaves in the tree:\n"
            "A B ");
}

}  // namespace
