/*
 * Checks on real files how two paths are recognised as one file, where a chain of links ends, and
 * which clashes between a run's inputs and outputs are refused. Each test builds its own directory
 * of hard, symbolic and dangling links. The path tests cover the identity that the clash test then
 * relies on, where outputs reach an input through a link or another spelling.
 */
#include "file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"

namespace {

// m.txt, other.txt and sub/ with links to them, in a fresh directory.
struct linked_files {
  temp_dir dir;
  // The order matters for the directory and the hard link: sub must exist before a link is made in
  // it, and a hard link needs its file. Symbolic links may name a target that is absent.
  linked_files() {
    dir.write("m.txt", "3\n");
    dir.write("other.txt", "3\n");
    EXPECT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    EXPECT_EQ(link(dir.file("m.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    EXPECT_EQ(symlink("m.txt", dir.file("soft.txt").c_str()), 0);
    // A chain of relative links, each read from its own directory.
    EXPECT_EQ(symlink("../soft.txt", dir.file("sub/up").c_str()), 0);
    // No test makes new.txt, so this link stands for an output still to be created.
    EXPECT_EQ(symlink("new.txt", dir.file("dangling").c_str()), 0);
    EXPECT_EQ(symlink("sub/../absent/x", dir.file("nowhere").c_str()), 0);
  }
};

TEST(same_file, by_identity_not_by_spelling) {
  const linked_files files;
  const auto at = [&](const char* name) { return files.dir.file(name); };
  const struct {
    // A name inside the directory, while b is a full path so that a row can spell it with dots.
    const char* a;
    std::string b;
    bool same;
  } cases[] = {
      {"m.txt", at("m.txt"), true},
      {"m.txt", files.dir.path() + "/./sub/../m.txt", true},
      {"m.txt", at("hard.txt"), true},
      {"m.txt", at("soft.txt"), true},
      {"m.txt", at("sub/up"), true},
      {"m.txt", at("other.txt"), false},
      // Identical content is no identity.
      {"other.txt", at("hard.txt"), false},
      // Files yet to be made: their directory and their name.
      {"new.txt", files.dir.path() + "/sub/../new.txt", true},
      {"new.txt", at("dangling"), true},
      {"new.txt", at("sub/new.txt"), false},
      {"new.txt", at("newer.txt"), false},
      // No directory either: the text the links lead to.
      {"absent/x", at("nowhere"), false},
      {"absent/x", at("absent/x"), true},
      {"absent/x", at("absent/y"), false},
  };
  // The first three true rows differ only in spelling or in the kind of link. For nowhere the link
  // text keeps its sub/.. part, and with no directory to identify it does not match absent/x.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " and " + c.b);
    EXPECT_EQ(same_file(at(c.a), c.b), c.same);
  }
}

TEST(final_path, follows_a_chain_of_relative_links) {
  const linked_files files;
  // sub/up leads to ../soft.txt read from sub, and soft.txt to m.txt beside it. The .. is kept,
  // not folded away. A missing target is still followed to its name, and a plain file is its own
  // final path.
  EXPECT_EQ(final_path(files.dir.file("sub/up")), files.dir.file("sub/../m.txt"));
  EXPECT_EQ(final_path(files.dir.file("dangling")), files.dir.file("new.txt"));
  EXPECT_EQ(final_path(files.dir.file("m.txt")), files.dir.file("m.txt"));
}

TEST(refuse_clashing_files, names_the_first_clash_as_the_user_spelled_it) {
  const linked_files files;
  using role = run_file::role;
  // Only options carry a flag; the messages name them by it, but inputs and reports by their path.
  const auto in = [&](const char* name) { return run_file{role::input, files.dir.file(name), ""}; };
  const auto report = [&](const char* name) {
    return run_file{role::report, files.dir.file(name), ""};
  };
  const auto option = [&](const char* flag, const char* name) {
    return run_file{role::option, files.dir.file(name), flag};
  };
  // Expected messages show the path as listed first: the clash through soft.txt names m.txt, and
  // the one through sub/../t names t.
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
    // Capture only around the call, and end it before the status is checked, so that each row sees
    // its own output.
    testing::internal::CaptureStdout();
    const int32_t status = refuse_clashing_files(c.list);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    // Status 1 goes with a message, 0 with silence.
    EXPECT_EQ(status, c.out.empty() ? 0 : 1);
  }
}

}  // namespace
