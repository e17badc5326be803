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

// Takes SIGINT, SIGTERM and SIGHUP (none on Windows) for the whole run.
// Where no stop is in force (no interruption_guard lives), and at a second
// SIGINT or SIGTERM, or at SIGHUP, the handler removes the new files of the
// reports not yet put in place and ends the program by the signal's own
// default action (status 130 for SIGINT, 143 for SIGTERM in a shell). A
// signal ignored at the start (nohup, a background job) stays ignored.
void install_signal_handlers();

// While one lives, a stop is in force: the first Ctrl-C or SIGTERM sets
// `interrupted` for every long loop to stop cleanly (stop_requested)
// instead of ending the program; a second one ends it. Guards nest: the
// stop stays in force until the outermost one ends.
class interruption_guard {
 public:
  interruption_guard();
  ~interruption_guard();
  interruption_guard(const interruption_guard&) = delete;
  interruption_guard& operator=(const interruption_guard&) = delete;
  static const std::atomic<bool>* interrupted();
};

// For tests only, so that a test sends its signal at a known phase and
// never after a fixed wait: with the environment variable DIV_TEST_HOLD
// equal to `point` ("main", "replicate 3", "search", "sum", "plan", "draws"), the
// run writes "test hold: POINT" on the error stream and waits there for
// the stop, then writes "test hold: stop noted" and goes on; with
// "POINT until killed" it then waits for the signal that ends it. Users
// never set it.
void hold_for_test(const std::string& point);
