/*
 * Checks how the console frame treats standard input and output at the end of a run. Each case
 * redirects standard input to a small file, captures what is printed, and then drains the input to
 * see exactly how much was consumed. One test calls wait_for_enter directly; the other passes
 * small drivers to run_guarded and also compares the status.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "diversity_core.h"
#include "e2e.h"

namespace {

// Standard input reads `input` from a file of `dir`.
void feed_stdin(const temp_dir& dir, const std::string& input) {
  // Reopening the stream also clears the end of file that the previous case left behind, so every
  // case starts at the first character of its own input.
  dir.write("stdin.txt", input);
  ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
}

// Reads to the end of the input, so it can be asked only once per feed_stdin.
std::string unread_stdin() {
  std::string rest;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) rest.push_back(static_cast<char>(c));
  return rest;
}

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
    // For "typed words\n\nnext" the first line is read through its line break, then one more
    // character, the second line break, is taken and "next" remains. If the input ends before a
    // line break, no further character is asked for.
    wait_for_enter();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Press enter to quit...");
    EXPECT_EQ(unread_stdin(), c.unread);
  }
}

// A status other than 0 and 1 shows that it is passed through unchanged.
int returns_three(int, char**, bool) { return 3; }
int breaks_a_precondition(int, char**, bool) {
  throw std::invalid_argument("pair list is not complete");
}
int runs_out_of_memory(int, char**, bool) { throw std::bad_alloc(); }
// The engine itself refuses an element index a subset mask cannot hold.
int asks_the_engine_too_much(int, char**, bool) {
  pair_list list;
  alloc_pair_list(list, 1);
  list.second[0] = 64;
  std::printf("%lf\n", diversity(list));
  return 0;
}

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
    // The two line breaks are just what an interactive wait consumes; a run that is not
    // interactive must leave them in place.
    feed_stdin(dir, "\n\nunread");
    // An array rather than a literal, because argv holds pointers to modifiable characters.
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
