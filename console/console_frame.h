// The console frame every program of the suite shares: the input file's
// name, the final prompt, the exit status, the refusals of a set too large.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Where the input file name may come from.
enum class name_rule {
  only_argument,      // divtree, divdrop: exactly one argument, else the prompt
  first_of_arguments  // divpool: the first of one or more arguments
};

// The file an argument names: the whole argument without the white space
// around it when that names a file there is (not a directory), so that a
// path may hold blanks; else its first word, as a "%s" conversion reads it.
std::string file_argument(const char* text);

// Fills `name` from the command line (file_argument) or the prompt. A typed
// name is the whole line, without its line end and the white space around
// it, when that names a file; else the first word, as a "%s" conversion
// reads it, and the rest of the line stays unread. Returns 1 after a
// message when no name could be had.
int32_t get_input_name(int argc, char** argv, name_rule rule, std::string& name);

// Flushes standard output, remembering the first failure for end_run.
void flush_console();

// "Press enter to quit...", then the rest of the answer's line, then Enter.
// Returns at the end of standard input.
void wait_for_enter();

// The one way out of every program: the final prompt in interactive mode,
// then the status; 1 when standard output could not be written.
int end_run(bool interactive, int status);

// The largest set divtree and divdrop compute without --exact: the plain
// recursion doubles its work with every element.
constexpr int32_t max_dimension = 30;

// True after "Error: the matrix dimension exceeds <limit>!" when the set of
// `dimension` elements is larger than `limit`.
bool refuse_oversized_set(int32_t dimension, int32_t limit);

// With more elements than --exact takes (`limit`): a message, and true.
bool refuse_beyond_exact(int32_t dimension, int32_t limit);

// The status of a run stopped by its time limit or by Ctrl-C, whose
// results are partly intervals.
constexpr int partial_results_status = 2;

// The message of a run whose results are partly intervals; a chart asked
// for is not drawn, since one of lower ends would pass for the values.
void report_partial_results(bool chart_asked);

// Runs a program's driver; a failed allocation or a broken precondition of
// the engine (a std::logic_error) ends it with a message and status 1
// instead of a crash, and so does a calculation stopped by its memory limit.
int run_guarded(bool interactive, const std::function<int()>& body);
