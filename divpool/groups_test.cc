/*
 * Checks the reader of groups and the name lookup beneath it, on texts written to temporary files.
 * Each table-driven test writes a text, rewinds, captures standard output around the call and
 * compares the printed message and the status, then the groups where reading succeeded. The
 * messages matter as much as the status, since each defect returns the same 1 and only the text
 * tells which check refused the input.
 */
#include "groups.h"

#include <gtest/gtest.h>

#include <string>

#include "matrix_file.h"
#include "text_input.h"

namespace {

// Element 5 repeats the name of element 0.
element_names test_names() {
  // A name's position here is the index the tests expect: B is 1, Bb is 4, Abcdefghij is 6. Index
  // 5 is never the answer for A, because the search stops at 0.
  element_names names;
  names.slots = {"A", "B", "C", "D", "Bb", "A", "Abcdefghij"};
  return names;
}

// One text and what reading it must give. `out` is the complete standard output, so an empty `out`
// also demands that nothing was printed.
struct groups_case {
  std::string name;
  std::string text;
  int32_t status;
  std::string out;
  std::vector<std::vector<int32_t>> members;  // when status is 0
};

std::string long_token(size_t length) { return std::string(length, 'x'); }

// Every case runs on a fresh file and a fresh record, and SCOPED_TRACE puts the case's name into a
// failure. Where a text could be faulted further on, the expected message belongs to the first
// defect met.
TEST(read_groups, reads_the_file_or_reports_its_first_defect) {
  // Three groups of sizes 2, 1 and 2, then five names dealt out in order: A B, C, D Bb, which
  // gives {0, 1}, {2}, {3, 4}. The layouts that share these members differ only in white space or
  // a byte-order mark.
  const std::string many = "3 2 1 2 A B C D Bb";
  const std::vector<std::vector<int32_t>> many_members = {{0, 1}, {2}, {3, 4}};
  // Numbers stop at the first character that cannot belong to them, which explains some messages.
  // In "2.5 1 1" the size 2 is read and ".5" then fails as the next size. In "1.5" as the last
  // size the 1 is accepted, and ".5" is taken for the first member's name. With a size missing,
  // the reader meets "A" where the third size should stand.
  const std::vector<groups_case> cases = {
      {"the layout", "3\n2\t1\t2\nA\tB\nC\nD\tBb\n", 0, "", many_members},
      {"all on one line", many, 0, "", many_members},
      {"one token per line", "3\n2\n1\n2\nA\nB\nC\nD\nBb", 0, "", many_members},
      {"blanks, blank lines and CRLF", " 3 \r\n\r\n2 \t1   2\r\n\r\nA  B\r\n\tC\r\nD Bb\r\n", 0, "",
       many_members},
      {"one group reads its size as the last", "1\n2\nB A\n", 0, "", {{1, 0}}},
      {"a group of size 0 reads no name", "2\n0\t1\nC\n", 0, "", {{}, {2}}},
      {"a repeated element name is the first element", "1\n1\nA\n", 0, "", {{0}}},
      {"a name of ten characters", "1\n1\nAbcdefghij\n", 0, "", {{6}}},
      {"one element in two groups", "2\n1\t1\nA\nA\n", 0, "", {{0}, {0}}},
      {"what follows the last name is not read", "1\n1\nB\nnot a name 7", 0, "", {{1}}},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "3\n2\t1\t2\nA\tB\nC\nD\tBb\n",
       0, "", many_members},
      {"form feeds and vertical tabs separate names", "1\n2\n\fA\vB\f", 0, "", {{0, 1}}},
      {"a byte-order mark cut short",
       "\xEF\xBB"
       "1\n1\nA\n",
       1,
       "The group number is not correct!\n",
       {}},

      {"an empty file", "", 1, "The group number is not correct!\n", {}},
      {"a word for the group count", "three\n", 1, "The group number is not correct!\n", {}},
      {"no groups", "0\n", 1, "The group number is not correct!\n", {}},
      {"a negative group count", "-2\n1\t1\nA\nB\n", 1, "The group number is not correct!\n", {}},
      {"a word among the sizes",
       "3\n2\tx\t1\nA B\nC\nD\n",
       1,
       "The size of one of the groups is not correct!\n",
       {}},
      {"a missing size: the first name fails the last size",
       "3\n2\t1\nA B\nC\n",
       1,
       "The size of the last group is not correct!\n",
       {}},
      {"the file ends among the sizes",
       "3\n",
       1,
       "The size of one of the groups is not correct!\n",
       {}},
      {"one group without a size", "1\n", 1, "The size of the last group is not correct!\n", {}},
      {"a negative size before the last",
       "2\n-1\t1\nA\n",
       1,
       "The size of one of the groups is not correct!\n",
       {}},
      {"a negative last size",
       "2\n1\t-1\nA\n",
       1,
       "The size of the last group is not correct!\n",
       {}},
      {"a fraction among the sizes",
       "3\n2.5\t1\t1\nA B\nC\nD\n",
       1,
       "The size of one of the groups is not correct!\n",
       {}},
      {"a fraction as the last size", "1\n1.5\nA\n", 1, ".5 was not found!\n", {}},
      {"letter case counts", "1\n1\na\n", 1, "a was not found!\n", {}},
      {"a name of eleven characters", "1\n1\nAbcdefghijk\n", 1, "Abcdefghijk was not found!\n", {}},
      {"a very long token is reported whole",
       "1\n1\n" + long_token(5000) + "\n",
       1,
       long_token(5000) + " was not found!\n",
       {}},
      {"the first unknown name stops the reading",
       "1\n3\nA Zed Yod\n",
       1,
       "Zed was not found!\n",
       {}},
      {"the file ends before the last name", "2\n1\t2\nA\nB\n", 1, " was not found!\n", {}},
      {"a name twice in one group",
       "2\n1\t3\nA\nB C B\n",
       1,
       "The name B stands twice in group 2!\n",
       {}},
      {"two elements of one name stand twice",
       "1\n2\nA A\n",
       1,
       "The name A stands twice in group 1!\n",
       {}},
  };
  const element_names names = test_names();
  for (const groups_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary file is removed when it is closed, so the cases leave nothing behind.
    file_handle file(std::tmpfile());
    ASSERT_TRUE(file);
    std::fputs(c.text.c_str(), file.get());
    // Needed twice over: reading has to start at the first byte, and C requires a repositioning or
    // flush between writing a stream and reading it.
    std::rewind(file.get());
    group_list groups;
    // GoogleTest allows one capture of standard output at a time, so each start must be matched by
    // GetCapturedStdout before the next case.
    testing::internal::CaptureStdout();
    const int32_t status = read_groups(file.get(), names, groups, names.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(status, c.status);
    // After a failure the record may be half filled, with its count and some sizes already stored,
    // so it is compared only on success.
    if (c.status == 0) {
      EXPECT_EQ(groups.count, static_cast<int32_t>(c.members.size()));
      EXPECT_EQ(groups.members, c.members);
      // Fatal on a mismatch, because the loop below indexes `sizes` by the expected number of
      // groups.
      ASSERT_EQ(groups.sizes.size(), c.members.size());
      for (size_t g = 0; g < c.members.size(); ++g) {
        EXPECT_EQ(groups.sizes[g], static_cast<int32_t>(c.members[g].size()));
      }
    }
  }
}

// Members in double quotes, as the reports write a name with a blank:
// read so only when the run asks.
TEST(read_groups, reads_a_quoted_name_only_when_asked) {
  // The third name contains its own quotes. Quoted in a file it becomes """A""", each inner quote
  // doubled; with the flag off the plain token "A" matches it byte for byte.
  element_names names;
  names.slots = {"Red Poll", "O\"Neil x", "\"A\"", "B"};
  // No status is stored, since success and an empty `out` go together here. The last two rows show
  // the flag's effect: without it "Red Poll" splits at the blank, and the first token, "Red with
  // its opening quote, is looked up and refused.
  const struct {
    const char* name;
    bool quoted;
    std::string text;
    std::string out;
    std::vector<std::vector<int32_t>> members;  // when out is empty
  } cases[] = {
      {"quoted names, an inner quote doubled",
       true,
       "2\n2 1\n\"Red Poll\" \"O\"\"Neil x\"\nB\n",
       "",
       {{0, 1}, {3}}},
      {"beside tabs and Windows line ends",
       true,
       "1\r\n2\r\n\"\"\"A\"\"\"\t\"Red Poll\"\r\n",
       "",
       {{2, 0}}},
      {"a line end leaves it unclosed",
       true,
       "1\n1\n\"Red\nPoll\"\n",
       "In group 1, the quote of \"Red is not closed!\n",
       {}},
      {"the end of the file leaves it unclosed",
       true,
       "2\n0 1\n\"Red Poll",
       "In group 2, the quote of \"Red Poll is not closed!\n",
       {}},
      {"joined to the next name",
       true,
       "1\n2\n\"Red Poll\"B\n",
       "In group 1, the quoted name \"Red Poll\" is followed by B, not by white space!\n",
       {}},
      {"an empty name", true, "1\n1\n\"\"\n", "In group 1, the quoted name \"\" is empty!\n", {}},
      {"an unknown name", true, "1\n1\n\"Black Poll\"\n", "\"Black Poll\" was not found!\n", {}},
      {"a name twice",
       true,
       "1\n2\n\"Red Poll\" \"Red Poll\"\n",
       "The name \"Red Poll\" stands twice in group 1!\n",
       {}},
      {"the file ends before the last name", true, "1\n2\nB\n", " was not found!\n", {}},
      {"without the flag, quotes are a name's bytes", false, "1\n1\n\"A\"\n", "", {{2}}},
      {"without the flag, a quoted name is two",
       false,
       "1\n1\n\"Red Poll\"\n",
       "\"Red was not found!\n",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    file_handle file(std::tmpfile());
    ASSERT_TRUE(file);
    std::fputs(c.text.c_str(), file.get());
    std::rewind(file.get());
    group_list groups;
    testing::internal::CaptureStdout();
    const int32_t status = read_groups(file.get(), names, groups, names.size(), c.quoted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    // The expected status follows from `out`: a case that prints nothing must return 0, any other
    // 1.
    EXPECT_EQ(status, c.out.empty() ? 0 : 1);
    if (c.out.empty()) EXPECT_EQ(groups.members, c.members);
  }
}

// Every count is refused beyond 32 bits, where "%d" could not store it,
// with the message of its place; 2^31 - 1 is read and the file runs out
// later. (Read as "%d", 2^32 + 1 groups would have been one group.)
TEST(read_groups, refuses_counts_beyond_32_bits) {
  // A count is set between `before` and `after`, which puts it in turn where the number of groups,
  // a size before the last and the last size are read.
  struct place {
    std::string before;
    std::string after;
    std::string refused;
    std::string accepted;  // what follows when the count is 2^31 - 1
  };
  // clang-format off
  const std::vector<place> places = {
      {"", "\n1\t1\nA\nB\n", "The group number is not correct!\n",
       "The size of one of the groups is not correct!\n"},
      {"2\n", "\t1\nA\nB\n", "The size of one of the groups is not correct!\n",
       " was not found!\n"},
      {"2\n1\t", "\nA\nB\n", "The size of the last group is not correct!\n",
       " was not found!\n"},
  };
  // The flag says whether the number fits 32 signed bits. The two longest exceed signed 64 bits as
  // well, so a reader that merely went through a wider type would be caught too.
  const std::vector<std::pair<std::string, bool>> counts = {
      {"2147483647", true},
      {"+2147483647", true},
      {"2147483648", false},
      {"4294967297", false},
      {"-2147483649", false},
      {"12345678901234567890", false},
      {"-12345678901234567890", false},
  };
  // clang-format on
  const element_names names = test_names();
  for (const place& p : places) {
    // Followed through for 2147483647 groups: the sizes 1 and 1 are read, then "A" fails as the
    // third. As a size it lets A and B be read, until the end of the file yields an empty name.
    for (const auto& [count, accepted] : counts) {
      const std::string text = p.before + count + p.after;
      SCOPED_TRACE(text);
      file_handle file(std::tmpfile());
      ASSERT_TRUE(file);
      std::fputs(text.c_str(), file.get());
      std::rewind(file.get());
      group_list groups;
      testing::internal::CaptureStdout();
      // The status is 1 even for an accepted count, because the file runs out later; only the
      // message tells the two outcomes apart.
      EXPECT_EQ(read_groups(file.get(), names, groups, names.size()), 1);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), accepted ? p.accepted : p.refused);
    }
  }
}

// Bb stands at index 4, so n = 5 just includes it and n = 4 ends the search at D.
TEST(find_element, looks_only_at_the_first_n_elements) {
  const element_names names = test_names();
  EXPECT_EQ(find_element("Bb", 5, names), 4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(find_element("Bb", 4, names), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bb was not found!\n");
}

// A name is all its bytes: one that goes on after a zero byte is another
// name than the one that stops there, whichever stands first.
TEST(find_element, compares_whole_names) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the zero; a std::string made from a plain literal would end
  // there, and all three names would be A.
  element_names names;
  names.slots = {"A\0x"s, "A", "A\0y"s};
  struct row {
    std::string name;
    int32_t index;
  };
  // A comparison that stopped at the zero byte would answer 0 for each row, as the first name
  // would then match them all.
  const std::vector<row> rows = {{"A", 1}, {"A\0x"s, 0}, {"A\0y"s, 2}};
  for (const row& r : rows) EXPECT_EQ(find_element(r.name, 3, names), r.index) << r.index;
  testing::internal::CaptureStdout();
  // The name is printed through "%s", which ends at the zero byte, so the message shows A although
  // an element A exists.
  EXPECT_EQ(find_element("A\0z"s, 3, names), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "A was not found!\n");
}

}  // namespace
