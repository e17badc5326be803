/*
 * Exercises the console frame's input and exit paths in process, by pointing the real standard
 * input at a file and capturing standard output. A table row gives the input, the expected result
 * and the text that must still be unread, which is compared by reading the stream to its end after
 * the call. Standard input is shared by the whole process, so each row feeds it afresh before
 * calling the function under test. The last test hands run_guarded small drivers that either
 * return a status or end in an exception.
 */
#include "console_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "diversity_memo.h"
#include "e2e.h"
#include "pair_list.h"
#include "text_input.h"

namespace {

// Standard input reads `input` from a file of `dir`.
void feed_stdin(const temp_dir& dir, const std::string& input) {
  dir.write("stdin.txt", input);
  // Reopening the stream also drops what an earlier row left in its buffer. A failed assertion
  // returns from this helper only, not from the calling test.
  ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
}

std::string unread_stdin() {
  std::string rest;
  for (int c = read_char(stdin); c != EOF; c = read_char(stdin)) {
    rest.push_back(static_cast<char>(c));
  }
  return rest;
}

// Names with blanks: the whole argument or typed line when it names a file,
// else the first word, with the rest of a typed line left as "%s" leaves it.
// In the texts, @ stands for the directory of the files.
TEST(get_input_name, takes_a_path_with_blanks_when_it_names_a_file) {
  // The zero-byte row gives its strings explicit lengths, because a plain literal would end at the
  // zero: 15 characters of path, then the zero, a blank, x and the line end make 19.
  struct name_case {
    const char* what;
    std::vector<std::string> args;  // none: the name is typed
    std::string input;
    std::string name;
    std::string unread;
  };
  // clang-format off
  const std::vector<name_case> cases = {
      {"a word", {"m.txt"}, "", "m.txt", ""},
      {"a path with a blank", {"@/my matrix.txt"}, "", "@/my matrix.txt", ""},
      {"white space around it", {" \t@/my matrix.txt \n"}, "", "@/my matrix.txt", ""},
      {"no such file: the first word", {"@/my m.txt"}, "", "@/my", ""},
      {"more words after a file", {"@/my matrix.txt extra"}, "", "@/my", ""},
      {"a directory is no file", {"@/my dir"}, "", "@/my", ""},
      {"typed, a word", {}, "m.txt\n\nnext", "m.txt", "\n\nnext"},
      {"typed, a path with a blank", {}, "@/my matrix.txt\nnext", "@/my matrix.txt", "\nnext"},
      {"typed after blank lines, with CRLF", {}, "\n \n  @/my matrix.txt \r\nnext",
       "@/my matrix.txt", "\nnext"},
      {"typed without a line end", {}, "@/my matrix.txt", "@/my matrix.txt", ""},
      {"typed, no such file: the rest stays", {}, "@/my m.txt\nnext", "@/my", " m.txt\nnext"},
      {"typed, the rest given back holds a byte 0xFF", {}, "@/my m\xFFx.txt\nnext", "@/my",
       " m\xFFx.txt\nnext"},
      {"typed, the number of paths follows", {}, "m.txt 5\n\n", "m.txt", " 5\n\n"},
      {"typed, a directory is no file", {}, "@/my dir \n", "@/my", " dir \n"},
      {"typed, a zero byte cuts no path short", {}, std::string("@/my matrix.txt\0 x\n", 19),
       "@/my", std::string(" matrix.txt\0 x\n", 15)},
  };
  // clang-format on
  const temp_dir dir;
  // No m.txt is created: a single word comes back as the name without a check that the file
  // exists.
  dir.write("my matrix.txt", "2\nA 0 1\nB 1 0\n");
  dir.write("my", "");
  ASSERT_EQ(mkdir(dir.file("my dir").c_str(), 0755), 0);
  const auto placed = [&](std::string text) {
    // The search restarts at the front after each replacement, so the directory's path must itself
    // hold no @, or the loop would not end.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
      text.replace(at, 1, dir.path());
    }
    return text;
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.what);
    feed_stdin(dir, placed(c.input));
    std::vector<std::string> words = {"program"};
    for (const std::string& a : c.args) words.push_back(placed(a));
    // The pointers refer into the strings of `words`, which must not change from here on. The
    // closing null is not counted in argc: a row without args passes 1 and so reaches the prompt,
    // a row with one passes 2.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string name;
    testing::internal::CaptureStdout();
    EXPECT_EQ(
        get_input_name(static_cast<int>(words.size()), argv.data(), name_rule::only_argument, name),
        0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(name, placed(c.name));
    EXPECT_EQ(unread_stdin(), c.unread);
  }
}

// For "\n\nnext" the first line end closes the line, the second is the one extra character read,
// and "next" stays. Where the input ends first, the wait returns with nothing left.
TEST(wait_for_enter, reads_the_line_and_then_the_enter) {
  struct wait_case {
    std::string input;
    std::string unread;
  };
  // clang-format off
  const std::vector<wait_case> cases = {
      {"\n\nnext", "next"},
      {"typed words\n\nnext", "next"},
      {"typed words\nnext", "ext"},  // whatever is typed after the line ends the wait
      {"\n\n", ""},
      {"\n", ""},
      {"no line end", ""},
      {"", ""},
  };
  // clang-format on
  const temp_dir dir;
  for (const wait_case& c : cases) {
    SCOPED_TRACE(c.input);
    feed_stdin(dir, c.input);
    testing::internal::CaptureStdout();
    wait_for_enter();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Press enter to quit...");
    EXPECT_EQ(unread_stdin(), c.unread);
  }
}

int returns_three(int, char**, bool) { return 3; }
// std::invalid_argument derives from std::logic_error, so run_guarded's handler for that type
// catches it and prints what() after its prefix.
int breaks_a_precondition(int, char**, bool) {
  throw std::invalid_argument("pair list is not complete");
}
int runs_out_of_memory(int, char**, bool) { throw std::bad_alloc(); }
// The engine itself refuses an element index a subset mask cannot hold.
int asks_the_engine_too_much(int, char**, bool) {
  pair_list list;
  alloc_pair_list(list, 1);
  // A 64-bit mask has room for indices 0 to 63, so 64 is the first one refused. The exception
  // leaves before printf runs, hence no number in the expected output.
  list.second[0] = 64;
  std::printf("%lf\n", diversity(list));
  return 0;
}

// A driver that returns normally gets no prompt from run_guarded; after an exception run_guarded
// calls end_run itself, so the interactive rows expect the prompt behind the message.
TEST(run_guarded, ends_every_fault_with_a_message_and_a_status) {
  struct guarded_case {
    const char* name;
    int (*driver)(int, char**, bool);
    bool interactive;
    std::string out;
    int status;
  };
  const std::string internal = "Error: internal error: ";
  const std::string memory = "Error: not enough memory to complete the calculation!\n";
  const std::string quit = "Press enter to quit...";
  // clang-format off
  const std::vector<guarded_case> cases = {
      {"the driver's own status", returns_three, false, "", 3},
      {"a broken precondition", breaks_a_precondition, false,
       internal + "pair list is not complete\n", 1},
      {"a broken precondition, interactive", breaks_a_precondition, true,
       internal + "pair list is not complete\n" + quit, 1},
      {"an engine precondition", asks_the_engine_too_much, false,
       internal + "element index beyond the 64 a subset mask holds\n", 1},
      {"no memory", runs_out_of_memory, false, memory, 1},
      {"no memory, interactive", runs_out_of_memory, true, memory + quit, 1},
  };
  // clang-format on
  const temp_dir dir;
  for (const guarded_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two line ends are exactly what wait_for_enter takes. The text behind them would reveal
    // one read too many, and the rows that are not interactive must leave all of it.
    feed_stdin(dir, "\n\nunread");
    char program[] = "program";
    char* argv[] = {program, nullptr};
    testing::internal::CaptureStdout();
    const int status = run_guarded(c.interactive, [&] { return c.driver(1, argv, c.interactive); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(unread_stdin(), c.interactive ? "unread" : "\n\nunread");
  }
}

}  // namespace
