/*
 * Runs read_element_lines on small files and compares its status, its printed output and the value
 * that reached each element. read_text is the common path: it writes the text to a temporary file,
 * reads it with a parser that takes one number per line, and returns all three in a read_outcome.
 * The tables cover good files, refused files and quoted names, while a file that is not there is
 * tried without read_text. same_name is checked at the end.
 */
#include "element_lines.h"

#include <gtest/gtest.h>

#include "e2e.h"
#include "matrix_file.h"
#include "text_input.h"

namespace {

using namespace std::string_literals;

// A name's place in the list is its element number, so the same name may stand in it twice.
element_names names_of(std::vector<std::string> list) {
  element_names names;
  names.slots = std::move(list);
  return names;
}

struct read_outcome {
  // -1 is neither of the reader's results, 0 and 1, so a run that never set the status cannot
  // pass.
  int32_t status = -1;
  std::string out;
  std::vector<double> value;                   // per element, -1 without a line
  std::vector<std::vector<std::string>> rest;  // the words handed to the parser
};

// A file of one number per element; with `optional_row`, that element
// needs no line.
read_outcome read_text(const element_names& names, const std::string& text,
                       int32_t optional_row = -1, bool quoted_names = false) {
  temp_dir dir;
  dir.write("values.txt", text);
  read_outcome outcome;
  // The numbers in the good files are above 0, so a -1 that is left over can only mean that no
  // line reached this element.
  outcome.value.assign(static_cast<size_t>(names.size()), -1.0);
  outcome.rest.resize(outcome.value.size());
  element_lines_form form;
  form.file_kind = "value";
  form.line_values = "a value";
  form.quoted_names = quoted_names;
  // Without an optional row the function stays empty, and then every element needs a line.
  if (optional_row >= 0) form.needs_line = [&](int32_t element) { return element != optional_row; };
  const auto parse = [&](int32_t element, const std::vector<std::string>& values) {
    const auto i = static_cast<size_t>(element);
    // Kept before the value is checked, so a test can look at the words of a line that the parser
    // goes on to refuse.
    outcome.rest[i] = values;
    const std::optional<double> v = decimal_number(values[0]);
    if (!v) return "the value " + values[0] + " is not a number";
    // The lambda states no return type, so each return has to give the same one: the literals are
    // wrapped in std::string to match the joined message above.
    if (values.size() > 1) return std::string("unexpected text after the value");
    outcome.value[i] = *v;
    return std::string();
  };
  // Collects what the reader prints while it runs. The messages expected below name the file as
  // values.txt, without its directory.
  outcome.out = printed_in(dir, [&] {
    outcome.status = read_element_lines(dir.file("values.txt"), names, form, parse);
  });
  return outcome;
}

// What is a comment, a blank line or a separator, and which element a
// line is for.
TEST(read_element_lines, finds_each_line_of_an_element) {
  const element_names abc = names_of({"A", "B", "C"});
  // Names that could be mistaken for something else: "#1" and "#" for the start of a comment, and
  // a name starting with byte EF for a byte-order mark, of which EF is only the first of three
  // bytes.
  const element_names hashes = names_of({"#1", "A",
                                         "\xEF"
                                         "le",
                                         "#"});
  // The name A stands in rows 0 and 2, so the lines A 1, B 2, A 3 have to fill the elements as 1,
  // 2, 3.
  const element_names twice = names_of({"A", "B", "A"});
  // Names that differ after a zero byte are two names, not one twice.
  const element_names zeros = names_of({"A\0x"s, "A\0y"s, "A"});
  // The names are held by reference, so the lists above have to outlive the table. In the texts a
  // literal is split after \xBF where an A follows, because A is a hexadecimal digit and would be
  // drawn into the escape.
  struct row {
    const char* name;
    const element_names& names;
    std::string text;
    std::vector<double> value;
    // The element that may go without a line, or -1 for none.
    int32_t optional_row;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"plain", abc, "A 1\nB 2\nC 3\n", {1, 2, 3}, -1},
      {"any order, tabs, no final line feed", abc, "C\t3\nA  \t 1\nB 2", {1, 2, 3}, -1},
      {"comments and blank lines", abc, "# values\n\n   \nA 1\n  # B 9\nB 2\n\t\nC 3\n",
       {1, 2, 3}, -1},
      {"comments without a blank after the hash", abc, "#values\nA 1\n#B 9\nB 2\nC 3\n",
       {1, 2, 3}, -1},
      {"Windows line ends", abc, "A 1\r\nB 2\r\nC 3\r\n", {1, 2, 3}, -1},
      {"a byte-order mark", abc, "\xEF\xBB\xBF" "A 1\nB 2\nC 3\n", {1, 2, 3}, -1},
      {"a byte-order mark before a comment", abc, "\xEF\xBB\xBF" "# z\nA 1\nB 2\nC 3\n",
       {1, 2, 3}, -1},
      {"form feeds and vertical tabs separate", abc, "A\f1\nB\v2\n\fC 3\n", {1, 2, 3}, -1},
      {"an element that needs no line", abc, "A 1\nC 3\n", {1, -1, 3}, 1},
      // The first word is looked up before it is taken for a comment.
      {"a name that begins with a hash", hashes, "#1 1\nA 2\n\xEF" "le 3\n# 4\n", {1, 2, 3, 4}, -1},
      {"the same after white space", hashes, " \t#1 1\nA 2\n\xEF" "le 3\n\t# 4\n",
       {1, 2, 3, 4}, -1},
      {"among comments that name no element", hashes,
       "#2 9\n#1 1\n#12 9\nA 2\n#A 9\n\xEF" "le 3\n# 4\n", {1, 2, 3, 4}, -1},
      {"a name beginning with byte EF first is no mark", hashes, "\xEF" "le 3\n#1 1\nA 2\n# 4\n",
       {1, 2, 3, 4}, -1},
      {"a name the matrix holds twice takes two lines", twice, "A 1\nB 2\nA 3\n", {1, 2, 3}, -1},
      {"whole names, zero bytes and all", zeros, "A 3\nA\0y 2\nA\0x 1\n"s, {1, 2, 3}, -1},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const read_outcome outcome = read_text(r.names, r.text, r.optional_row);
    EXPECT_EQ(outcome.status, 0) << outcome.out;
    EXPECT_EQ(outcome.out, "");
    // Values stand in matrix order, not in the order of the file: the lines C 3, A 1, B 2 still
    // give 1, 2, 3.
    EXPECT_EQ(outcome.value, r.value);
  }
  // The parser has the words after the name, and only those.
  const read_outcome rest = read_text(abc, "A 1 x\n");
  // The parser refuses this line for the x after the number, yet both words were handed to it.
  EXPECT_EQ(rest.rest[0], (std::vector<std::string>{"1", "x"}));
}

TEST(read_element_lines, names_the_line_and_the_defect) {
  const element_names abc = names_of({"A", "B", "C"});
  // "#1" is a name here: alone on a line it lacks a value, while "#2" names no element and is
  // passed over as a comment.
  const element_names hashes = names_of({"#1", "A"});
  const element_names zero = names_of({"A\0x"s, "B"});
  const std::string at = "Error in the value file values.txt, line ";
  // The start of the messages about an element without a line, which can name no line number.
  const std::string no_line = "Error in the value file values.txt: element ";
  struct row {
    const element_names& names;
    std::string text;
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {abc, "A 1\nD 1\n", at + "2: D is not an element of the matrix!\n"},
      {abc, "A 1\na 1\n", at + "2: a is not an element of the matrix!\n"},
      {abc, "A 1\nx#1 1\n", at + "2: x#1 is not an element of the matrix!\n"},
      {abc, "A 1\nD 1 x\n", at + "2: D is not an element of the matrix!\n"},
      {abc, "\xEF\xBB\xBF" "D 1\n", at + "1: D is not an element of the matrix!\n"},
      {abc, "A\n", at + "1: a name and a value were expected!\n"},
      {abc, "D\n", at + "1: a name and a value were expected!\n"},
      {hashes, "#1\n", at + "1: a name and a value were expected!\n"},
      {abc, "A 1\n\nB 2\nA 1\nC 3\n", at + "4: A is listed twice (first in line 1)!\n"},
      {abc, "A 1\nB x\nC 3\n", at + "2: the value x is not a number!\n"},
      {abc, "A 1\nB 2 # likely\n", at + "2: unexpected text after the value!\n"},
      {abc, "A 1\nB 2\n", no_line + "C has no line!\n"},
      {abc, "", no_line + "A has no line!\n"},
      {hashes, "#2 1\nA 1\n", no_line + "#1 has no line!\n"},
      // A message shows the whole name, its zero byte as \0.
      {zero, "A 1\n", at + "1: A is not an element of the matrix!\n"},
      {zero, "B 1\n", no_line + "A\\0x has no line!\n"},
      {abc, "A\0x 1\n"s, at + "1: A\\0x is not an element of the matrix!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const read_outcome outcome = read_text(r.names, r.text);
    // The reader tells a defect by 1, whatever its kind; the printed text says which one it was.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, r.out);
  }
}

// Names in double quotes, as the reports write a name with a blank: read
// so only when the run asks, every other line as without.
TEST(read_element_lines, reads_a_quoted_name_only_when_asked) {
  // The third name has the quotes among its own bytes. Quoted, it is written """A""": the outer
  // pair encloses it and each inner pair stands for one quote. "A" in quotes is therefore the name
  // A, which this matrix does not hold. By the same rule the two quotes at the end of "Red Poll""
  // are one inner quote, and the name is left unclosed.
  const element_names names = names_of({"Red Poll", "O\"Neil x", "\"A\"", "B"});
  const std::string at = "Error in the value file values.txt, line ";
  const std::string no_line = "Error in the value file values.txt: element ";
  // One byte beyond the longest name allowed. The message shows only its first 20 bytes, so an
  // overlong name cannot flood the output.
  const std::string long_name(256, 'a');
  struct row {
    const char* name;
    // Passed on as the form's quoted_names. When it is false a quote is a byte like any other, and
    // "Red Poll" in quotes falls into two words at its blank.
    bool quoted;
    std::string text;
    std::vector<double> value;  // empty: the line is refused
    std::string out;
  };
  // clang-format off
  const std::vector<row> rows = {
      {"quoted names, an inner quote doubled", true,
       "\"Red Poll\" 1\n\"O\"\"Neil x\" 2\n\"\"\"A\"\"\" 3\nB 4\n", {1, 2, 3, 4}, ""},
      {"after white space, before a tab and a Windows line end", true,
       " \t\"Red Poll\"\t1\r\n\"O\"\"Neil x\"\f2\r\n\"\"\"A\"\"\" 3\r\nB 4\r\n", {1, 2, 3, 4}, ""},
      {"the quotes around a name are not its bytes", true, "\"A\" 3\n", {},
       at + "1: A is not an element of the matrix!\n"},
      {"unclosed", true, "\"Red Poll 1\nB 4\n", {},
       at + "1: the quote of \"Red Poll 1 is not closed!\n"},
      {"closed by a lone quote before the line end", true, "\"Red Poll\"\"\n", {},
       at + "1: the quote of \"Red Poll\" is not closed!\n"},
      {"joined to the next word", true, "\"Red Poll\"1\n", {},
       at + "1: the quoted name \"Red Poll\" is followed by 1, not by white space!\n"},
      {"longer than 255 bytes", true, "\"" + long_name + "\" 1\n", {},
       at + "1: the quoted name \"" + long_name.substr(0, 20) + "... is longer than 255 bytes!\n"},
      {"an empty name", true, "\"\" 1\n", {}, at + "1: the quoted name \"\" is empty!\n"},
      {"no value after it", true, "\"Red Poll\"\n", {},
       at + "1: a name and a value were expected!\n"},
      {"a quoted name is never a comment", true, "\"# Red Poll\" 1\n", {},
       at + "1: \"# Red Poll\" is not an element of the matrix!\n"},
      {"without the flag, quotes are a word's bytes", false,
       "\"A\" 3\nB 4\n", {}, no_line + "\"Red Poll\" has no line!\n"},
      {"without the flag, a quoted name is two words", false, "\"Red Poll\" 1\n", {},
       at + "1: \"Red is not an element of the matrix!\n"},
  };
  // clang-format on
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // An empty list of values marks a row whose file has to be refused, so the expected status
    // follows from it.
    const bool good = !r.value.empty();
    const read_outcome outcome = read_text(names, r.text, -1, r.quoted);
    EXPECT_EQ(outcome.out, r.out);
    EXPECT_EQ(outcome.status, good ? 0 : 1);
    // For a refused file the values are not compared, since lines before the defect may already
    // have stored theirs.
    if (good) {
      EXPECT_EQ(outcome.value, r.value);
    }
  }
}

// Nothing is read here, so the form needs no more than its file kind, and the parser only has to
// have the right type.
TEST(read_element_lines, a_file_that_cannot_be_opened) {
  element_lines_form form;
  form.file_kind = "value";
  // There is no temporary directory in this test, so the output is caught by the test library
  // itself. It must start before the call and be fetched after it.
  testing::internal::CaptureStdout();
  const int32_t status =
      read_element_lines("no-such-values.txt", names_of({"A"}), form,
                         [](int32_t, const std::vector<std::string>&) { return std::string(); });
  // Pushes out what printf may still hold in its buffer before the captured text is compared.
  std::fflush(stdout);
  EXPECT_EQ(status, 1);
  // The end of the message is the system's own text for a missing file, as strerror gives it.
  EXPECT_EQ(
      testing::internal::GetCapturedStdout(),
      "Error: the value file no-such-values.txt cannot be opened: No such file or directory!\n");
}

TEST(same_name, compares_every_byte) {
  EXPECT_TRUE(same_name("Angus", "Angus"));
  EXPECT_FALSE(same_name("Angus", "angus"));
  // The names differ only behind the zero byte, where a comparison of C strings would already have
  // stopped.
  EXPECT_FALSE(same_name("A\0x"s, "A\0y"s));
  // A name is not the same as a longer one that starts with it: the length counts too.
  EXPECT_FALSE(same_name("A\0x"s, "A"));
  EXPECT_TRUE(same_name("A\0x"s, "A\0x"s));
}

}  // namespace
