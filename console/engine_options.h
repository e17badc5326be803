// The engine's settings as a program gets them: the defaults of this
// machine, read over by --memory and --threads, and the message of a
// calculation stopped by its limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine_settings.h"
#include "options.h"

// The default memory limit (default_memory_limit of the facts at the
// start); the machine's hardware threads; a progress line when the error
// stream is a terminal.
engine_settings default_engine_settings();

// What the machine can give a run, each 0 where the system does not tell.
struct memory_facts {
  uint64_t physical = 0;     // bytes of physical memory
  uint64_t available = 0;    // what the system can give without swapping
  uint64_t group_limit = 0;  // the control group's limit (Windows: the job's)
};

// The facts as the program found them when it started, read once.
const memory_facts& memory_facts_at_start();

// The smallest of half the physical memory, the memory available and the
// group's limit, down to a whole MiB (not below 1 MiB); 4G when none is known.
uint64_t default_memory_limit(const memory_facts& facts);

// The help text of --memory, which shows the default of this machine.
std::string memory_option_help(uint64_t default_limit);

// Readers of the Linux files the facts come from, given their text.
// MemAvailable of /proc/meminfo in bytes; 0 when it is absent.
uint64_t meminfo_available(const std::string& meminfo);
// The limit files of the memory control group that /proc/self/cgroup names
// and of every group above it, relative to /sys/fs/cgroup: memory.max under
// cgroup v2, memory.limit_in_bytes in the memory hierarchy of cgroup v1 (the
// one that holds the memory controller when both are there).
std::vector<std::string> cgroup_limit_files(const std::string& self_cgroup);
// The bytes of a limit file; 0 for "max", for a value too large to be a
// limit (cgroup v1's "none") and for anything that is not a number.
uint64_t cgroup_limit(const std::string& text);

// Adds --memory and --threads to a program's options.
void add_engine_options(program_info& info);

// Reads --memory and --threads over the defaults. Returns 1 after reporting
// a bad value with the usage line.
int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings);

// Adds --time-limit, for the programs whose --exact runs can stop with
// partial results.
void add_time_limit_option(program_info& info);

// Seconds of a duration: a number, with s, m or h (seconds by default).
std::optional<double> parse_duration(const std::string& text);

// While it lives, Ctrl-C sets `interrupted` for the calculation to stop
// cleanly instead of ending the program; a second Ctrl-C ends it.
class interruption_guard {
 public:
  interruption_guard();
  ~interruption_guard();
  interruption_guard(const interruption_guard&) = delete;
  interruption_guard& operator=(const interruption_guard&) = delete;
  static const std::atomic<bool>* interrupted();
};

// The status of a run stopped by its time limit or by Ctrl-C, whose
// results are partly intervals.
constexpr int partial_results_status = 2;

// The message of a run whose results are partly intervals; a chart asked
// for is not drawn, since one of lower ends would pass for the values.
void report_partial_results(bool chart_asked);

// The message of a calculation stopped by its memory limit.
void report_memory_limit(uint64_t limit);
