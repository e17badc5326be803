// Long options before the file name, shared by every program of the suite.
//
// Options come first; the first argument that is not an option, or "--",
// ends them. What remains is handed to the program's driver as if it were
// the whole command line, so the driver's own rules (file name, prompt,
// interactive mode) stay as they are without options. One of the program's
// options after the file name (before any "--") is refused, and so is an
// option of optional value (a file) given without it and followed by more
// arguments than the program reads: its file was meant.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "size_text.h"  // parse_size, format_size: the sizes of --memory

enum class option_value {
  none,      // --name
  optional,  // --name or --name=VALUE
  required   // --name=VALUE or --name VALUE
};

struct option_definition {
  const char* name;  // without the leading "--"
  option_value value;
  const char* value_name;  // shown in the help text, e.g. "SIZE"; empty for none
  const char* help;
  // Given again, the last counts (wrappers add --threads and --memory to a
  // command line that may hold them); any other option is refused twice.
  bool last_wins = false;
};

// What a program accepts; the suite's --help and --version are implied.
struct program_info {
  const char* name;       // "divdrop"
  const char* arguments;  // "[MATRIX_FILE]", after "Usage: divdrop [OPTION]... "
  const char* summary;    // one line under the usage line
  std::vector<option_definition> options;
  int arguments_read = 1;  // the arguments the program reads after the options
};

// The options of a run and the arguments left after them.
class parsed_options {
 public:
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  // Whether any option was given.
  bool any() const { return !values_.empty(); }
  // The value given with the option; nullopt when the option was not given
  // or came without a value.
  std::optional<std::string> value(const std::string& name) const;

  // argv[0] followed by the arguments after the options.
  int argc() const { return static_cast<int>(rest_.size()) - 1; }
  char** argv() { return rest_.data(); }

 private:
  friend int32_t parse_options(int argc, char** argv, const program_info& info,
                               parsed_options& parsed);
  std::map<std::string, std::optional<std::string>> values_;
  std::vector<char*> rest_;
};

// Outcome of reading the options.
enum : int32_t {
  options_ok = 0,
  options_failed = 1,    // reported on the error stream with the usage line
  options_answered = 2,  // --help or --version was printed: end with status 0
};

int32_t parse_options(int argc, char** argv, const program_info& info, parsed_options& parsed);

// Reports a bad value of an option the way an unknown option is reported:
// the message, then the usage line, on the error stream.
void report_bad_option(const program_info& info, const std::string& message);

// Refuses option `name`, when given, without each of `needed` (as
// {"exact"}): without them it would do nothing. Returns 1 after reporting
// "--name needs --exact" as a bad option.
int32_t refuse_without(const program_info& info, const parsed_options& options, const char* name,
                       const std::vector<const char*>& needed);

// Reads --name, when given, as a count in [low, high] into `count`. Returns
// 1 after reporting a bad value ("invalid <what> '...' for --name (low to
// high)").
int32_t read_count_option(const program_info& info, const parsed_options& options, const char* name,
                          int64_t low, int64_t high, const char* what, int64_t& count);

// Reads --name, when given, as a finite number of at least 0 (a
// written_number) into `number`. Returns 1 after reporting a bad value
// ("invalid <what> '...' for --name: it is not a number written as ... (a
// finite number of at least 0)").
int32_t read_amount_option(const program_info& info, const parsed_options& options,
                           const char* name, const char* what, double& number);

// The file an output option such as --svg[=FILE] names: nullopt without the
// option, `default_name` when it comes without a value. Returns 1 after
// reporting an empty name as a bad option.
int32_t read_file_option(const program_info& info, const parsed_options& options, const char* name,
                         const char* default_name, std::optional<std::string>& file);

// The version of the suite, as its build gives it.
const char* suite_version();
