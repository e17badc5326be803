// The console frame around every run: the input file name, the final
// prompt and the exit status.
#include "console_frame.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine_settings.h"  // memory_limit_exceeded
#include "machine_facts.h"
#include "size_text.h"
#include "text_input.h"

namespace {

// The first error met while writing the console, kept for the final report.
int console_error = 0;

}  // namespace

void flush_console() {
  errno = 0;
  if (std::fflush(stdout) != 0 && console_error == 0) console_error = errno != 0 ? errno : EIO;
}

namespace {

// A file there is to be read: it exists and is no directory. A zero byte
// would cut the path short, to the name of another file.
bool names_a_file(const std::string& path) {
  struct stat status {};
  return path.find('\0') == std::string::npos && stat(path.c_str(), &status) == 0 &&
         !S_ISDIR(status.st_mode);
}

// `text` without the white space at its end.
std::string without_trailing_white_space(std::string text) {
  while (!text.empty() && is_white_space(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace

std::string file_argument(const char* text) {
  const std::string word = first_token(text);
  size_t start = 0;
  while (is_white_space(static_cast<unsigned char>(text[start]))) ++start;
  const std::string whole = without_trailing_white_space(text + start);
  return whole.size() > word.size() && names_a_file(whole) ? whole : word;
}

int32_t get_input_name(int argc, char** argv, name_rule rule, std::string& name) {
  const bool from_arguments = rule == name_rule::only_argument ? argc == 2 : argc >= 2;
  if (from_arguments) {
    name = file_argument(argv[1]);
  } else {
    std::printf("Enter the name of inputfile:\n");
    flush_console();
    // The first word, as "%s" reads it, leaves the rest of its line for
    // what is read next (divpool's number of paths, the final Enter); the
    // whole line, when it names a file, leaves its line end.
    name = read_token(stdin);
    const std::string rest = read_line(stdin);
    const std::string whole = without_trailing_white_space(name + rest);
    if (whole.size() > name.size() && names_a_file(whole)) {
      name = whole;
    } else {
      unread_text(stdin, rest);
    }
  }
  if (name.empty()) {
    std::printf("Error: no input file name was given!\n");
    return 1;
  }
  return 0;
}

void wait_for_enter() {
  std::printf("Press enter to quit...");
  flush_console();
  int c = read_char(stdin);
  while (c != EOF && c != '\n') c = read_char(stdin);
  if (c != EOF) read_char(stdin);
}

int end_run(bool interactive, int status) {
  if (interactive) wait_for_enter();
  flush_console();
  if (console_error == 0 && std::ferror(stdout) != 0) console_error = EIO;
  if (console_error != 0) {
    std::fprintf(stderr, "Error: the console output could not be written: %s\n",
                 std::strerror(console_error));
    return 1;
  }
  return status;
}

bool refuse_beyond_exact(int32_t dimension, int32_t limit) {
  if (dimension <= limit) return false;
  std::printf("Error: --exact computes sets of up to %d elements; this matrix has %d!\n", limit,
              dimension);
  return true;
}

bool refuse_oversized_set(int32_t dimension, int32_t limit) {
  if (dimension <= limit) return false;
  std::printf("Error: the matrix dimension exceeds %d!\n", limit);
  return true;
}

void report_partial_results(bool chart_asked) {
  if (chart_asked) std::printf("No chart was drawn: the results are partial.\n");
  std::printf(
      "The calculation stopped before its end: the values between two bounds are partial.\n");
  flush_console();
}

namespace {

// The message of a calculation stopped by its memory limit.
void report_memory_limit(uint64_t limit) {
  const std::string now = format_size(limit);
  const std::string twice = format_size(suggested_memory_limit(limit));
  std::printf(
      "Error: the calculation needs more memory than its limit of %s!\n"
      "Raise the limit with --memory=SIZE before the file name (say --memory=%s).\n",
      now.c_str(), twice.c_str());
}

}  // namespace

int run_guarded(bool interactive, const std::function<int()>& body) {
  // Storage that cannot be had, or sizes no container can hold, end the run
  // cleanly; the driver's records are released on the way out. A broken
  // precondition of the engine is a fault of the program, not of the input,
  // but it too ends with a message rather than an abort.
  try {
    return body();
  } catch (const memory_limit_exceeded& stop) {
    report_memory_limit(stop.limit());
    return end_run(interactive, 1);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  } catch (const std::logic_error& fault) {
    std::printf("Error: internal error: %s\n", fault.what());
    return end_run(interactive, 1);
  }
  std::printf("Error: not enough memory to complete the calculation!\n");
  return end_run(interactive, 1);
}
