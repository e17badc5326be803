// What the machine offers a calculation, and the defaults the programs take
// from it: the memory it can give and the processors the process may use.
// It asks the system and prints nothing, so that callers outside the
// console share the programs' defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most threads a calculation takes.
constexpr int64_t most_threads = 1024;

// The processors a process may run on, each 0 where the system does not
// tell.
struct processor_facts {
  uint64_t hardware = 0;     // the machine's hardware threads
  uint64_t cpu_set = 0;      // those of the process's CPU set (Windows: its affinity)
  uint64_t group_quota = 0;  // the control group's CPU quota in processors, rounded up
};

// The facts as the program found them when it started, read once.
const processor_facts& processor_facts_at_start();

// The processors of this thread's CPU set, which a process's first thread
// starts with (Windows: the process's affinity mask); 0 where the system
// does not tell.
uint64_t cpu_set_processors();

// The threads a calculation takes by default: the processors of the CPU
// set (the hardware's where it is not known), fewer where the group's
// quota lets fewer run; at least 1, at most most_threads.
int thread_count_of(const processor_facts& facts);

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
  int threads = 1;            // thread_count_of its processors
};

machine_defaults defaults_of(const memory_facts& memory, const processor_facts& processors);

// This machine's, from its facts at the start.
const machine_defaults& machine_defaults_at_start();

// Readers of the Linux files the facts come from, given their text.
// MemAvailable of /proc/meminfo in bytes; 0 when it is absent.
uint64_t meminfo_available(const std::string& meminfo);
// The control group that /proc/self/cgroup names for `controller`
// ("memory", "cpu") and every group above it, from the group up, as the
// folders of their files relative to /sys/fs/cgroup, each ending in '/'
// (cgroup v2's top one is ""): in the hierarchy of cgroup v1 that holds
// the controller, where one does, else in cgroup v2's. None when neither
// is named.
struct control_groups {
  bool v1 = false;
  std::vector<std::string> folders;
};
control_groups groups_of(const std::string& self_cgroup, const std::string& controller);
// The limit files of the memory control group that /proc/self/cgroup names
// and of every group above it, relative to /sys/fs/cgroup: memory.max under
// cgroup v2, memory.limit_in_bytes in the memory hierarchy of cgroup v1 (the
// one that holds the memory controller when both are there).
std::vector<std::string> cgroup_limit_files(const std::string& self_cgroup);
// The bytes of a limit file; 0 for "max", for a value too large to be a
// limit (cgroup v1's "none") and for anything that is not a number.
uint64_t cgroup_limit(const std::string& text);
// The processors a CPU quota lets run, rounded up, from cgroup v2's
// cpu.max, "QUOTA PERIOD" in microseconds (cgroup v1's cpu.cfs_quota_us and
// cpu.cfs_period_us read as one such line): 150000 100000 lets 2 run. 0 for
// "max PERIOD" (no quota), for v1's quota -1 and for anything that is not
// two numbers.
uint64_t cpu_quota_processors(const std::string& quota_and_period);

// The whole text of the system file at an absolute path; empty when it
// cannot be read.
using system_file_reader = std::function<std::string(const std::string& path)>;

// The smallest limit of the memory control group that /proc/self/cgroup
// names and of every group above it: a group nested in another can hold
// no more than the other lets it. 0 when none has a limit.
uint64_t group_memory_limit(const system_file_reader& read);

// The smallest CPU quota, in processors, of the CPU control group that
// /proc/self/cgroup names and of every group above it, for the same
// reason. 0 when none has a quota.
uint64_t group_cpu_quota(const system_file_reader& read);
