/*
 * Runs refuse_clashing_files over lists of files in a linked_files directory, where several names
 * can lead to one file, and compares the printed message and the status with a table.
 */
#include "run_files.h"

#include <gtest/gtest.h>

#include "linked_files.h"

namespace {

TEST(refuse_clashing_files, names_the_first_clash_as_the_user_spelled_it) {
  const linked_files files;
  using role = run_file::role;
  const auto in = [&](const char* name) { return run_file{role::input, files.dir.file(name), ""}; };
  const auto report = [&](const char* name) {
    return run_file{role::report, files.dir.file(name), ""};
  };
  // The flag comes first here as on a command line, while run_file takes the path before the
  // option.
  const auto option = [&](const char* flag, const char* name) {
    return run_file{role::option, files.dir.file(name), flag};
  };
  // Messages repeat the path as it was given, so the expected texts are built from this directory.
  // In "two options" the second path is spelled sub/../t, yet the message shows the earlier file's
  // spelling, t.
  const std::string d = files.dir.path() + "/";
  const struct {
    const char* name;
    std::vector<run_file> list;
    std::string out;  // empty: no clash
  } cases[] = {
      {"all apart", {in("m.txt"), in("other.txt"), report("r.txt"), option("--svg", "c.svg")}, ""},
      // Two names of one input are no clash: inputs are only read.
      {"an input twice", {in("m.txt"), in("hard.txt"), report("r.txt")}, ""},
      {"an option over an input",
       {in("m.txt"), report("r.txt"), option("--svg", "soft.txt")},
       "Error: --svg would overwrite the input file " + d + "m.txt!\n"},
      {"the report over the second input",
       {in("m.txt"), in("other.txt"), report("other.txt")},
       "Error: the report " + d + "other.txt would overwrite the input file " + d + "other.txt!\n"},
      {"an option over the report",
       {in("m.txt"), report("r.txt"), option("--svg", "r.txt")},
       "Error: --svg would overwrite the report " + d + "r.txt!\n"},
      {"the report listed after the option",
       {in("m.txt"), option("--svg", "r.txt"), report("r.txt")},
       "Error: --svg would overwrite the report " + d + "r.txt!\n"},
      {"two options",
       {in("m.txt"), option("--newick", "t"), option("--svg", "sub/../t")},
       "Error: --newick and --svg name the same file " + d + "t!\n"},
      // Over an input comes first, whatever the order.
      {"two clashes",
       {in("m.txt"), option("--newick", "t"), option("--svg", "t"), option("--x", "hard.txt")},
       "Error: --x would overwrite the input file " + d + "m.txt!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    const int32_t status = refuse_clashing_files(c.list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    // The status follows from the message: 1 with any text, 0 with none. A message with status 0,
    // or a silent 1, would fail.
    EXPECT_EQ(status, c.out.empty() ? 0 : 1);
  }
}

}  // namespace
