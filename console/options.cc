/*
 * Parses the long options before the file name and reads their values for the programs.
 * parse_options checks each argument against the program_info table, keeps the raw value under the
 * option's name and collects the remaining arguments as a new argv. The read functions run after
 * it and turn the stored text into file names, amounts or counts. Bad input is reported through
 * report_bad_option and comes back as a nonzero status, so ending the program is left to the
 * caller.
 */
#include "options.h"

#include <cstdio>

#include "text_input.h"

#ifndef DIV_VERSION
// A build that defines DIV_VERSION must give a string literal; without one the programs still
// compile and print this word.
#define DIV_VERSION "unknown"
#endif

const char* suite_version() { return DIV_VERSION; }

std::optional<std::string> parsed_options::value(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

namespace {

void print_usage_line(std::FILE* stream, const program_info& info) {
  std::fprintf(stream, "Usage: %s [OPTION]... %s\n", info.name, info.arguments);
}

void print_help(const program_info& info) {
  print_usage_line(stdout, info);
  std::printf("%s\n\nOptions:\n", info.summary);
  // Help text starts after 25 characters in both layouts. "--time-limit=DURATION" has 21
  // characters and shares its line with the help; "--replicates-format=FORMAT" has 26 and does
  // not.
  const auto line = [](const std::string& form, const char* help) {
    // A form too wide for its column stands on a line of its own.
    if (form.size() > 22) {
      std::printf("  %s\n%25s%s\n", form.c_str(), "", help);
    } else {
      std::printf("  %-22s %s\n", form.c_str(), help);
    }
  };
  for (const option_definition& option : info.options) {
    std::string form = std::string("--") + option.name;
    if (option.value == option_value::optional) form += std::string("[=") + option.value_name + "]";
    if (option.value == option_value::required) form += std::string("=") + option.value_name;
    line(form, option.help);
  }
  std::string repeatable;
  for (const option_definition& option : info.options) {
    if (!option.last_wins) continue;
    if (!repeatable.empty()) repeatable += " and ";
    repeatable += std::string("--") + option.name;
  }
  line("--help", "print this help and exit");
  line("--version", "print the version and exit");
  line("--", "end the options: a file name may then begin with --");
  if (!repeatable.empty()) {
    std::printf("\nAn option given twice is refused, except %s: the last one counts.\n",
                repeatable.c_str());
  }
}

const option_definition* find_option(const program_info& info, const std::string& name) {
  for (const option_definition& option : info.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// "--name" or "--name=VALUE": an option's form.
bool is_option_form(const std::string& arg) {
  // The length test keeps a bare "--" out, since it ends the options instead of naming one. A
  // single "-" or "-x" fails too and so counts as the first argument after the options.
  return arg.size() >= 3 && arg[0] == '-' && arg[1] == '-';
}

// The name of an option's form, without "--" and "=VALUE".
std::string option_name(const std::string& arg) {
  const size_t equals = arg.find('=');
  // For "--memory=4G" the sign is at 8, so 6 characters from position 2 give "memory".
  return arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
}

bool is_program_option(const program_info& info, const std::string& arg) {
  if (!is_option_form(arg)) return false;
  const std::string name = option_name(arg);
  return name == "help" || name == "version" || find_option(info, name) != nullptr;
}

}  // namespace

void report_bad_option(const program_info& info, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
  print_usage_line(stderr, info);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", info.name);
}

int32_t parse_options(int argc, char** argv, const program_info& info, parsed_options& parsed) {
  parsed.values_.clear();
  parsed.rest_.clear();
  // rest_ keeps the caller's pointers, not copies, so argv must outlive `parsed`.
  parsed.rest_.push_back(argc > 0 ? argv[0] : nullptr);
  int k = 1;
  bool help = false;
  bool version = false;
  bool ended = false;        // by "--"
  std::string file_missing;  // an option of optional value, just given without it
  for (; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--") {
      ended = true;
      ++k;
      break;
    }
    if (!is_option_form(arg)) break;
    const size_t equals = arg.find('=');
    const std::string name = option_name(arg);
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);
    // Cleared at each option, so only an option directly before the first file name can be
    // suspected of having lost its file.
    file_missing.clear();
    if (name == "help" || name == "version") {
      if (value) {
        report_bad_option(info, "option '--" + name + "' takes no value");
        return options_failed;
      }
      (name == "help" ? help : version) = true;
      // Help and version are only noted here and answered after the loop, so "--help --bogus"
      // reports the unknown option instead of printing the help.
      continue;
    }
    const option_definition* option = find_option(info, name);
    if (option == nullptr) {
      report_bad_option(info, "unknown option '--" + name + "'");
      return options_failed;
    }
    if (option->value == option_value::none && value) {
      report_bad_option(info, "option '--" + name + "' takes no value");
      return options_failed;
    }
    if (option->value == option_value::required && !value) {
      if (k + 1 >= argc) {
        report_bad_option(info, "option '--" + name + "' needs a value (--" + name + "=" +
                                    option->value_name + ")");
        return options_failed;
      }
      // The next argument is the value whatever it looks like, even when it begins with "--".
      value = argv[++k];
    }
    if (option->value == option_value::optional && !value) file_missing = name;
    if (parsed.values_.count(name) != 0 && !option->last_wins) {
      report_bad_option(info, "option '--" + name + "' given twice: it is taken once");
      return options_failed;
    }
    // For a last_wins option this overwrites the earlier value: "--threads=2 --threads=8" leaves
    // "8".
    parsed.values_[name] = value;
  }
  if (help) {
    print_help(info);
    return options_answered;
  }
  if (version) {
    std::printf("%s %s\n", info.name, suite_version());
    return options_answered;
  }
  // With arguments_read at 1, "--svg out.svg m.txt" leaves two arguments and is refused, while
  // "--svg m.txt" leaves one and passes. A "--" settles what is a file name, so nothing is
  // suspected after it.
  if (!ended && !file_missing.empty() && argc - k > info.arguments_read) {
    const option_definition* option = find_option(info, file_missing);
    report_bad_option(info, "option '--" + file_missing + "' takes its file as --" + file_missing +
                                "=" + option->value_name);
    return options_failed;
  }
  // The scan starts one past k, because argv[k] is the argument that stopped the loop. Only names
  // this program knows are refused; any other "--word" goes on to the driver.
  for (int later = k + 1; !ended && later < argc && std::string(argv[later]) != "--"; ++later) {
    if (is_program_option(info, argv[later])) {
      report_bad_option(info, "option '--" + option_name(argv[later]) +
                                  "' after the file name: options come before the file name");
      return options_failed;
    }
  }
  for (; k < argc; ++k) parsed.rest_.push_back(argv[k]);
  parsed.rest_.push_back(nullptr);  // argv()[argc()], as for main's own arguments
  return options_ok;
}

int32_t read_file_option(const program_info& info, const parsed_options& options, const char* name,
                         const char* default_name, std::optional<std::string>& file) {
  file.reset();
  if (!options.has(name)) return 0;
  // The default stands in only for a missing value: "--svg" takes it, while "--svg=" stores an
  // empty name that is refused below.
  file = options.value(name).value_or(default_name);
  if (file->empty()) {
    report_bad_option(info, std::string("--") + name + "= needs a file name");
    return 1;
  }
  return 0;
}

int32_t refuse_without(const program_info& info, const parsed_options& options, const char* name,
                       const std::vector<const char*>& needed) {
  if (!options.has(name)) return 0;
  std::string missing;
  // Gathers all the absent options first, so that one message names them together.
  for (const char* other : needed) {
    if (options.has(other)) continue;
    if (!missing.empty()) missing += " and ";
    missing += std::string("--") + other;
  }
  if (missing.empty()) return 0;
  report_bad_option(info, std::string("--") + name + " needs " + missing);
  return 1;
}

int32_t read_amount_option(const program_info& info, const parsed_options& options,
                           const char* name, const char* what, double& number) {
  if (!options.has(name)) return 0;
  const std::string text = options.value(name).value_or("");
  std::string fault;
  const std::optional<double> value = written_number(text, fault);
  // Written as a negated comparison so that a NaN would be refused as well.
  if (!value || !(*value >= 0)) {
    // `fault` is used only when no number was read; a negative number was read well, so its
    // message gives just the allowed range.
    const std::string why = value ? "" : ": it " + fault;
    report_bad_option(info, "invalid " + std::string(what) + " '" + shown_word(text) + "' for --" +
                                name + why + " (a finite number of at least 0)");
    return 1;
  }
  number = *value;
  return 0;
}

int32_t read_count_option(const program_info& info, const parsed_options& options, const char* name,
                          int64_t low, int64_t high, const char* what, int64_t& count) {
  if (!options.has(name)) return 0;
  const std::string text = options.value(name).value_or("");
  // The bounds go in with the text, so an empty result is the only failure to handle. `count`
  // stays untouched then and without the option, which lets a caller load it with a default first.
  const std::optional<int64_t> value = numeral_value(text, low, high);
  if (!value) {
    report_bad_option(info, "invalid " + std::string(what) + " '" + text + "' for --" + name +
                                " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    return 1;
  }
  count = *value;
  return 0;
}
