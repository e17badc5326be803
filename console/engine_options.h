// The engine's settings as a program gets them: the defaults of this
// machine, read over by --memory, --threads and --time-limit, and Ctrl-C
// taken as a stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "engine_settings.h"
#include "machine_facts.h"
#include "options.h"

// The settings a run starts from: the machine's default memory limit and
// threads; a progress line when the error stream is a terminal, else the
// one line that says a run takes the pruned search.
engine_settings default_engine_settings(
    const machine_defaults& machine = machine_defaults_at_start());

// Whether progress lines are drawn: the error stream is a terminal.
bool error_stream_is_terminal();

// The help text of --memory, which shows the default of this machine.
std::string memory_option_help(uint64_t default_limit);

// The help text of --threads, which shows the default of this machine.
std::string threads_option_help(int default_threads);

// Adds --memory and --threads to a program's options.
void add_engine_options(program_info& info);

// Reads --memory and --threads over the defaults. Returns 1 after reporting
// a bad value with the usage line.
int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings);

// Adds --time-limit, for the programs whose --exact runs can stop with
// partial results; `help` says what a stopped run gives, when it is not
// every value found exactly and the others between two bounds.
void add_time_limit_option(program_info& info, const char* help = nullptr);

// Seconds of a duration: a number as written_number takes it, then s, m
// or h (seconds without), above 0 and below 10^9 seconds.
std::optional<double> parse_duration(const std::string& text);

// Reads the duration of option `name` ("time-limit") into `seconds`, left
// as it is without the option. Returns 1 after reporting a bad value with
// the usage line.
int32_t read_duration_option(const program_info& info, const parsed_options& options,
                             const char* name, double& seconds);

// While it lives, Ctrl-C or SIGTERM sets `interrupted` for the calculation
// to stop cleanly instead of ending the program; a second one ends it.
class interruption_guard {
 public:
  interruption_guard();
  ~interruption_guard();
  interruption_guard(const interruption_guard&) = delete;
  interruption_guard& operator=(const interruption_guard&) = delete;
  static const std::atomic<bool>* interrupted();
};
