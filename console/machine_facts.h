// What the machine offers a calculation, and the defaults the programs take
// from it: the memory it can give and its hardware threads. It asks the
// system and prints nothing, so that callers outside the console share the
// programs' defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The most threads a calculation takes.
constexpr int64_t most_threads = 1024;

// The machine's hardware threads, 1 when the system does not tell, at most
// most_threads.
int default_thread_count();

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
