#include "engine_options.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "console_frame.h"
#include "engine_settings.h"
#include "options.h"
#include "progress.h"

namespace {

// One decimal in the largest unit that is at least 1: "11.5G", "512M".
std::string approximate_size(uint64_t bytes) {
  static const char suffixes[] = {'T', 'G', 'M', 'K'};
  for (int k = 0; k < 4; ++k) {
    const uint64_t unit = uint64_t{1} << (40 - 10 * k);
    if (bytes >= unit) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    static_cast<double>(bytes) / static_cast<double>(unit));
      std::string number(text);
      if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) {
        number.resize(number.size() - 2);
      }
      return number + suffixes[k];
    }
  }
  return std::to_string(bytes);
}

}  // namespace

bool error_stream_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

std::string memory_option_help(uint64_t default_limit) {
#ifdef _WIN32
  const char* group = "the job's limit";
#else
  const char* group = "the control group's limit";
#endif
  return std::string(
             "most memory the calculation may use, with K, M, G or T;\n"
             "                         default the smallest of half the physical memory,\n"
             "                         the memory available and ") +
         group + "\n                         (here " + approximate_size(default_limit) + ")";
}

engine_settings default_engine_settings() {
  engine_settings settings;
  settings.memory_limit = default_memory_limit(memory_facts_at_start());
  settings.threads = default_thread_count();
  settings.progress =
      error_stream_is_terminal() ? progress_line_callback() : search_notice_callback();
  return settings;
}

void add_engine_options(program_info& info) {
  // The programs' options live as long as the programs.
  static const std::string memory_help =
      memory_option_help(default_memory_limit(memory_facts_at_start()));
  info.options.insert(info.options.end(),
                      {
                          {"memory", option_value::required, "SIZE", memory_help.c_str()},
                          {"threads", option_value::required, "N",
                           "threads the calculation may use; default the hardware's"},
                      });
}

void add_time_limit_option(program_info& info, const char* help) {
  info.options.push_back(
      {"time-limit", option_value::required, "DURATION",
       help != nullptr
           ? help
           : "with --exact, stop after DURATION (s, m or h) with every value\n"
             "                         found exactly and the others between two bounds"});
}

std::optional<double> parse_duration(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  const std::string unit(end);
  double scale = 0.0;
  if (unit.empty() || unit == "s") {
    scale = 1.0;
  } else if (unit == "m") {
    scale = 60.0;
  } else if (unit == "h") {
    scale = 3600.0;
  }
  // Digits and a point only: no sign, blank, exponent or hexadecimal form.
  bool plain = text[0] >= '0' && text[0] <= '9';
  for (const char* c = text.c_str(); c != end; ++c)
    plain = plain && ((*c >= '0' && *c <= '9') || *c == '.');
  if (scale == 0.0 || end == text.c_str() || !plain || !(number > 0.0) || !(number * scale < 1e9)) {
    return std::nullopt;
  }
  return number * scale;
}

namespace {

std::atomic<bool> interruption{false};

// The first Ctrl-C or SIGTERM (a cluster's wall-time limit, timeout) stops
// the calculation; a second one of either ends the program.
extern "C" void on_interrupt(int) {
  interruption.store(true);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace

interruption_guard::interruption_guard() {
  interruption.store(false);
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
}

interruption_guard::~interruption_guard() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

const std::atomic<bool>* interruption_guard::interrupted() { return &interruption; }

int32_t read_duration_option(const program_info& info, const parsed_options& options,
                             const char* name, double& seconds) {
  if (!options.has(name)) return 0;
  const std::string text = options.value(name).value_or("");
  const std::optional<double> read = parse_duration(text);
  if (!read) {
    report_bad_option(info, "invalid duration '" + text + "' for --" + name +
                                " (a number of seconds, or with s, m or h)");
    return 1;
  }
  seconds = *read;
  return 0;
}

int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings) {
  if (read_duration_option(info, options, "time-limit", settings.time_limit) != 0) return 1;
  if (options.has("memory")) {
    const std::string text = options.value("memory").value_or("");
    const std::optional<uint64_t> size = parse_size(text);
    if (!size) {
      report_bad_option(info, "invalid size '" + text +
                                  "' for --memory (a number of bytes, or with K, M, G or T)");
      return 1;
    }
    settings.memory_limit = *size;
  }
  int64_t threads = settings.threads;
  if (read_count_option(info, options, "threads", 1, most_threads, "number of threads", threads)) {
    return 1;
  }
  settings.threads = static_cast<int>(threads);
  return 0;
}

void report_partial_results(bool chart_asked) {
  if (chart_asked) std::printf("No chart was drawn: the results are partial.\n");
  std::printf(
      "The calculation stopped before its end: the values between two bounds are partial.\n");
  flush_console();
}

void report_memory_limit(uint64_t limit) {
  const std::string now = format_size(limit);
  // Twice the limit, but never a limit that the program's own share alone
  // would use up.
  constexpr uint64_t smallest_advice = uint64_t{32} << 20;
  const uint64_t advice = limit > UINT64_MAX / 2 ? limit : std::max(2 * limit, smallest_advice);
  const std::string twice = format_size(advice);
  std::printf(
      "Error: the calculation needs more memory than its limit of %s!\n"
      "Raise the limit with --memory=SIZE before the file name (say --memory=%s).\n",
      now.c_str(), twice.c_str());
}
