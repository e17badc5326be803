// What the machine offers a calculation, and the defaults the programs take
// from it: the memory it can give and its hardware threads. It asks the
// system and prints nothing, so that callers outside the console share the
// programs' defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most threads a calculation takes.
constexpr int64_t most_threads = 1024;

// The threads of a machine of `hardware` hardware threads: 1 when the
// system does not tell (0), at most most_threads.
int thread_count_of(unsigned hardware);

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

// The limit to suggest after a calculation passed `limit`: twice it, but
// never less than 32M, which a program's own share alone may use up.
uint64_t suggested_memory_limit(uint64_t limit);

// What a calculation takes by default on a machine.
struct machine_defaults {
  uint64_t memory_limit = 0;  // default_memory_limit of its facts
  int threads = 1;            // thread_count_of its hardware threads
};

machine_defaults defaults_of(const memory_facts& facts, unsigned hardware_threads);

// This machine's, from its facts at the start.
const machine_defaults& machine_defaults_at_start();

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

// The whole text of the system file at an absolute path; empty when it
// cannot be read.
using system_file_reader = std::function<std::string(const std::string& path)>;

// The smallest limit of the memory control group that /proc/self/cgroup
// names and of every group above it: a group nested in another can hold
// no more than the other lets it. 0 when none has a limit.
uint64_t group_memory_limit(const system_file_reader& read);
