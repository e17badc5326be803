/*
 * Gives a run its engine settings and turns Ctrl-C into a flag that long loops can watch. The
 * settings start from the machine's defaults, and read_engine_settings then writes the parsed
 * options over them. The signal side shares two atomics: guards count the stops in force, and the
 * handler reads that count to choose between setting the interruption flag and ending the program.
 * Nothing here clears the flag, so once a stop is noted the next signal ends the program, even
 * under a new guard.
 */
#include "engine_options.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "progress.h"
#include "report_file.h"
#include "text_input.h"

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
  // Continuation lines are indented by 25 spaces, where print_help starts its help column: 2
  // spaces, 22 for the form and 1 between.
  return std::string(
             "most memory the calculation may use, with K, M, G or T;\n"
             "                         default the smallest of half the physical memory,\n"
             "                         the memory available and ") +
         group + "\n                         (here " + approximate_size(default_limit) + ")";
}

std::string threads_option_help(int default_threads) {
#ifdef _WIN32
  const char* processors = "processors of this process's affinity mask";
#else
  const char* processors =
      "processors this process may use: its CPU set, or fewer\n"
      "                         where its control group's CPU quota is smaller";
#endif
  return std::string(
             "threads the calculation may use; default as many as the\n"
             "                         ") +
         processors + " (here " + std::to_string(default_threads) + ")";
}

engine_settings default_engine_settings(const machine_defaults& machine) {
  engine_settings settings;
  settings.memory_limit = machine.memory_limit;
  settings.threads = machine.threads;
  settings.progress =
      error_stream_is_terminal() ? progress_line_callback() : search_notice_callback();
  return settings;
}

void add_engine_options(program_info& info) {
  // The programs' options live as long as the programs.
  static const std::string memory_help =
      memory_option_help(machine_defaults_at_start().memory_limit);
  // An option_definition holds bare pointers, so the c_str() of a plain local would dangle after
  // the return; static strings stay valid and are built on the first call only.
  static const std::string threads_help = threads_option_help(machine_defaults_at_start().threads);
  info.options.insert(info.options.end(),
                      {
                          {"memory", option_value::required, "SIZE", memory_help.c_str(), true},
                          {"threads", option_value::required, "N", threads_help.c_str(), true},
                      });
}

// The pointer `help` is stored as it is, so the caller's text must outlive `info`.
void add_time_limit_option(program_info& info, const char* help) {
  info.options.push_back(
      {"time-limit", option_value::required, "DURATION",
       help != nullptr
           ? help
           : "with --exact, stop after DURATION (s, m or h) with every value\n"
             "                         found exactly and the others between two bounds"});
}

std::optional<double> parse_duration(const std::string& text) {
  // A number as every option writes one, then the unit.
  const size_t unit_at = written_number_length(text);
  std::string fault;
  const std::optional<double> number = written_number(text.substr(0, unit_at), fault);
  const std::string unit = text.substr(unit_at);
  // Zero marks a unit that matches none of the branches below.
  double scale = 0.0;
  if (unit.empty() || unit == "s") {
    scale = 1.0;
  } else if (unit == "m") {
    scale = 60.0;
  } else if (unit == "h") {
    scale = 3600.0;
  }
  // The limit applies after scaling: "1.5m" gives 90 seconds, while "300000h" would be 1.08e9 and
  // is refused. The negated comparisons also refuse a NaN, which a plain `<= 0` would let through.
  if (scale == 0.0 || !number || !(*number > 0.0) || !(*number * scale < 1e9)) {
    return std::nullopt;
  }
  return *number * scale;
}

namespace {

std::atomic<bool> interruption{false};
std::atomic<int> stops_in_force{0};

// A stop in force takes the first Ctrl-C or SIGTERM (a cluster's wall-time
// limit, timeout) as a stop; every other of these signals ends the program
// as its default action would, without the reports' new files.
extern "C" void on_signal(int number) {
  const bool stoppable = number == SIGINT || number == SIGTERM;
  // The exchange comes last so that a signal outside any guard leaves the flag alone. It returns
  // the old value: the first Ctrl-C under a guard gets false and returns from the handler, the
  // second gets true and falls through to the ending below.
  if (stoppable && stops_in_force.load() > 0 && !interruption.exchange(true)) {
#ifdef _WIN32
    // Windows sets the default action before calling the handler.
    std::signal(number, on_signal);
#endif
    return;
  }
  remove_temporary_files();
  // The default action must be back before the raise, or the raised signal would come to this
  // handler again.
  std::signal(number, SIG_DFL);
  std::raise(number);
#ifndef _WIN32
  // The signal is held while its handler runs: let it through now.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, number);
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
#endif
}

void take_signal(int number) {
#ifdef _WIN32
  // std::signal tells the old handler only by replacing it, so an ignored signal is taken for a
  // moment and then given back.
  if (std::signal(number, on_signal) == SIG_IGN) std::signal(number, SIG_IGN);
#else
  struct sigaction now {};
  if (sigaction(number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return;
  struct sigaction taken {};
  taken.sa_handler = on_signal;
  sigemptyset(&taken.sa_mask);
  // System calls that the signal interrupts and that can be restarted go on, so a noted stop does
  // not show up as a failed read or write.
  taken.sa_flags = SA_RESTART;
  sigaction(number, &taken, nullptr);
#endif
}

}  // namespace

void install_signal_handlers() {
  take_signal(SIGINT);
  take_signal(SIGTERM);
#ifndef _WIN32
  take_signal(SIGHUP);
#endif
}

interruption_guard::interruption_guard() { stops_in_force.fetch_add(1); }

interruption_guard::~interruption_guard() { stops_in_force.fetch_sub(1); }

const std::atomic<bool>* interruption_guard::interrupted() { return &interruption; }

void hold_for_test(const std::string& point) {
  const char* asked = std::getenv("DIV_TEST_HOLD");
  if (asked == nullptr) return;
  const std::string hold = asked;
  const bool until_killed = hold == point + " until killed";
  if (hold != point && !until_killed) return;
  std::fprintf(stderr, "test hold: %s\n", point.c_str());
  // The line is the test's cue to send its signal, so it must be out before the wait. The caller
  // needs a live interruption_guard here, or that signal ends the program instead of setting the
  // flag.
  std::fflush(stderr);
  while (!interruption.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::fprintf(stderr, "test hold: stop noted\n");
  std::fflush(stderr);
  while (until_killed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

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
  // A program without --time-limit passes straight through, since parse_options refuses the option
  // there. On a return of 1 from any step below, earlier options may already be written into
  // `settings`.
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
  // The default goes in and comes back unchanged without --threads. A value given is at most
  // most_threads, so the cast back to int loses nothing.
  int64_t threads = settings.threads;
  if (read_count_option(info, options, "threads", 1, most_threads, "number of threads", threads)) {
    return 1;
  }
  settings.threads = static_cast<int>(threads);
  return 0;
}
