// The console frame around every run: the input file name, the final
// prompt and the exit status.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "diversity_core.h"
#include "engine_settings.h"

namespace {

bool is_space(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)) != 0; }

// What "%s" would store from `text`: white space skipped, then one word.
std::string first_word(const char* text) {
  while (*text != '\0' && is_space(static_cast<unsigned char>(*text))) ++text;
  const char* end = text;
  while (*end != '\0' && !is_space(static_cast<unsigned char>(*end))) ++end;
  return std::string(text, end);
}

// The same from standard input; the character that ends the word stays unread.
std::string read_word() {
  int c = std::getchar();
  while (is_space(c)) c = std::getchar();
  std::string word;
  while (c != EOF && !is_space(c)) {
    word.push_back(static_cast<char>(c));
    c = std::getchar();
  }
  if (c != EOF) std::ungetc(c, stdin);
  return word;
}

// The first error met while writing the console, kept for the final report.
int console_error = 0;

}  // namespace

void flush_console() {
  errno = 0;
  if (std::fflush(stdout) != 0 && console_error == 0) console_error = errno != 0 ? errno : EIO;
}

int32_t get_input_name(int argc, char** argv, name_rule rule, std::string& name) {
  const bool from_arguments = rule == name_rule::only_argument ? argc == 2 : argc >= 2;
  if (from_arguments) {
    name = first_word(argv[1]);
  } else {
    std::printf("Enter the name of inputfile:\n");
    flush_console();
    name = read_word();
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
  int c = std::getchar();
  while (c != EOF && c != '\n') c = std::getchar();
  if (c != EOF) std::getchar();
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

bool refuse_beyond_engine(int32_t dimension) {
  if (dimension <= max_engine_elements) return false;
  std::printf("Error: --exact computes sets of up to %d elements; this matrix has %d!\n",
              max_engine_elements, dimension);
  return true;
}

int run_guarded(bool interactive, const std::function<int()>& body) {
  // Storage that cannot be had, or sizes no container can hold, end the run
  // cleanly; the driver's records are released on the way out.
  try {
    return body();
  } catch (const memory_limit_exceeded& stop) {
    report_memory_limit(stop.limit());
    return end_run(interactive, 1);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::printf("Error: not enough memory to complete the calculation!\n");
  return end_run(interactive, 1);
}

int run_guarded(bool interactive, int (*driver)(int, char**, bool), int argc, char** argv) {
  return run_guarded(interactive, [&] { return driver(argc, argv, interactive); });
}

int run_program(const program_info& info, int argc, char** argv, program_driver driver) {
  parsed_options options;
  const int32_t outcome = parse_options(argc, argv, info, options);
  if (outcome == options_failed) return end_run(false, 1);
  if (outcome == options_answered) return end_run(false, 0);
  // The arguments after the options decide, as the whole command line does
  // without them.
  const bool interactive = options.argc() < 2;
  return run_guarded(interactive,
                     [&] { return driver(options.argc(), options.argv(), interactive, options); });
}
