/*
 * Checks how the machine's facts are parsed, merged and turned into defaults, nearly all of it on
 * made-up texts and numbers, so that those results do not depend on the machine running the tests.
 * The parsers get file texts directly, while the two group readers get a lambda that looks paths
 * up in a map instead of on the disk. An expected 0 stands for a bound that is not told. The CPU
 * set test alone asks the system itself: it narrows its thread's affinity for a moment and then
 * puts it back.
 */
#include "machine_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;

// The text gives kB and the result is in bytes, hence the factor of 1024. An available amount of 0
// and a missing line give the same 0.
TEST(machine_facts, reads_the_memory_available) {
  const struct {
    const char* meminfo;
    uint64_t available;
  } cases[] = {
      {"MemTotal:       24568320 kB\nMemFree:        22000000 kB\n"
       "MemAvailable:   23101440 kB\nBuffers:          123456 kB\n",
       uint64_t{23101440} * 1024},
      {"MemAvailable:          0 kB\n", 0},
      // Kernels before 3.14 do not tell.
      {"MemTotal:       24568320 kB\nMemFree:        22000000 kB\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(meminfo_available(c.meminfo), c.available) << c.meminfo;
}

// The order of the files is checked too, from the group itself up to the top. The path "/batch/"
// ends in a slash that must not add a level of its own, and "7:memory" has one colon where a group
// line needs two, so it is passed over.
TEST(machine_facts, finds_the_limit_files_of_the_memory_group) {
  const struct {
    const char* what;
    const char* self_cgroup;
    std::vector<std::string> files;
  } cases[] = {
      {"cgroup v2, a session's group and those above it",
       "0::/user.slice/user-1000.slice/session-3.scope\n",
       {"user.slice/user-1000.slice/session-3.scope/memory.max",
        "user.slice/user-1000.slice/memory.max", "user.slice/memory.max", "memory.max"}},
      {"cgroup v2 in a container of its own", "0::/\n", {"memory.max"}},
      {"cgroup v1",
       "12:pids:/docker/abc\n4:memory:/docker/abc\n2:cpu,cpuacct:/docker/abc\n"
       "1:name=systemd:/docker/abc\n",
       {"memory/docker/abc/memory.limit_in_bytes", "memory/docker/memory.limit_in_bytes",
        "memory/memory.limit_in_bytes"}},
      {"both: the memory controller is v1's",
       "4:memory:/job/42\n1:name=systemd:/\n0::/job/42\n",
       {"memory/job/42/memory.limit_in_bytes", "memory/job/memory.limit_in_bytes",
        "memory/memory.limit_in_bytes"}},
      {"a v1 hierarchy of two controllers",
       "3:cpu,memory:/batch/\n",
       {"cpu,memory/batch/memory.limit_in_bytes", "cpu,memory/memory.limit_in_bytes"}},
      {"v1 without the memory controller", "2:cpu,cpuacct:/x\n1:name=systemd:/x\n", {}},
      {"no groups", "", {}},
      {"lines that are no groups", "garbage\n7:memory\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cgroup_limit_files(c.self_cgroup), c.files) << c.what;
}

// What is not one whole number reads as no limit: "12 34" fails on its inner blank, since only
// trailing ones are cut, and the twenty nines fail because they exceed 64 bits. The two v1 values
// lie one page below 2^63, far above the 2^62 from which a number counts as no limit.
TEST(machine_facts, reads_a_group_limit) {
  const struct {
    const char* text;
    uint64_t limit;
  } cases[] = {
      {"536870912\n", 536870912},
      {"4294967296", 4294967296},
      {"max\n", 0},
      // cgroup v1's "no limit" on pages of 4 KiB and of 64 KiB.
      {"9223372036854771712\n", 0},
      {"9223372036854710272\n", 0},
      {"", 0},
      {"\n", 0},
      {"12 34\n", 0},
      {"-1\n", 0},
      {"99999999999999999999\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(cgroup_limit(c.text), c.limit) << c.text;
}

// The smallest limit sits in turn in the group's own file, in the middle one and in the top one,
// so a reader that stopped early would fail. In the last case the only group line is a v1 one for
// cpu, so the 1 MiB in the top memory.max must not be taken.
TEST(machine_facts, the_group_limit_is_the_smallest_of_the_nested_groups) {
  const char* const v2 = "0::/user.slice/session-3.scope\n";
  const std::string top = "/sys/fs/cgroup/memory.max";
  const std::string middle = "/sys/fs/cgroup/user.slice/memory.max";
  // With the default cgroup line, these three paths are the ones the reader asks for, this one
  // first.
  const std::string own = "/sys/fs/cgroup/user.slice/session-3.scope/memory.max";
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    uint64_t limit;
  } cases[] = {
      {"the group's own limit is the smallest",
       {{own, "1073741824\n"}, {middle, "4294967296\n"}, {top, "8589934592\n"}},
       gib},
      {"a group above holds less than the group's own",
       {{own, "4294967296\n"}, {middle, "1073741824\n"}, {top, "max\n"}},
       gib},
      {"the top one holds the least",
       {{own, "max\n"}, {middle, "max\n"}, {top, "536870912\n"}},
       512 * mib},
      {"no group has a limit", {{own, "max\n"}, {middle, "max\n"}, {top, "max\n"}}, 0},
      {"files that cannot be read", {{middle, "2147483648\n"}}, 2 * gib},
      {"cgroup v1's hierarchy",
       {{"/proc/self/cgroup", "4:memory:/docker/abc\n1:name=systemd:/docker/abc\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/docker/memory.limit_in_bytes", "3221225472\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "6442450944\n"}},
       3 * gib},
      {"no memory group", {{"/proc/self/cgroup", "2:cpu:/x\n"}, {top, "1048576\n"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = c.files;
    // emplace leaves an existing key alone, so a case that brings its own /proc/self/cgroup keeps
    // it.
    files.emplace("/proc/self/cgroup", v2);  // where the case names none
    // Holds the map by reference, so it may be called only within this turn of the loop.
    const auto read = [&](const std::string& path) {
      const auto found = files.find(path);
      // An absent path gives the empty text, as system_file does for a file it cannot read.
      return found == files.end() ? std::string() : found->second;
    };
    EXPECT_EQ(group_memory_limit(read), c.limit);
  }
}

// The braces fill memory_facts by position: physical, available, group limit. Reordering those
// fields would change what the cases mean without an error. With {32, 20, 64} GiB the bounds are
// 16, 20 and 64, so half the physical memory wins.
TEST(machine_facts, default_limit_is_the_smallest_bound) {
  const struct {
    const char* what;
    memory_facts facts;
    uint64_t limit;
  } cases[] = {
      {"half the physical memory", {32 * gib, 20 * gib, 0}, 16 * gib},
      {"the memory available", {32 * gib, 10 * gib, 0}, 10 * gib},
      {"the group's limit", {32 * gib, 20 * gib, 2 * gib}, 2 * gib},
      {"a group larger than the machine", {32 * gib, 20 * gib, 64 * gib}, 16 * gib},
      {"only the physical memory told", {16 * gib, 0, 0}, 8 * gib},
      {"down to a whole MiB", {0, 3 * gib + 123, 0}, 3 * gib},
      {"never below 1 MiB", {0, 100 * 1024, 0}, mib},
      {"nothing told", {0, 0, 0}, 4 * gib},
  };
  for (const auto& c : cases) EXPECT_EQ(default_memory_limit(c.facts), c.limit) << c.what;
}

// The braces give hardware, CPU set and quota, by position. The hardware count matters only where
// the CPU set is 0: {12, 0, 5} compares 12 with 5 and gives 5, while {4096, 2048, 0} takes 2048
// and is cut to 1024.
TEST(machine_facts, threads_are_the_processors_the_process_may_use) {
  const struct {
    const char* what;
    processor_facts facts;
    int threads;
  } cases[] = {
      {"a desktop: its CPU set is the hardware", {16, 16, 0}, 16},
      {"a job given 4 of 64 cores", {64, 4, 0}, 4},
      {"a quota below the CPU set", {64, 64, 3}, 3},
      {"a CPU set smaller than the quota", {64, 2, 8}, 2},
      {"a quota larger than the machine", {8, 8, 100}, 8},
      {"no CPU set told: the hardware's", {12, 0, 0}, 12},
      {"no CPU set told, a quota", {12, 0, 5}, 5},
      {"only the quota told", {0, 0, 6}, 6},
      {"nothing told", {0, 0, 0}, 1},
      {"at most most_threads", {4096, 2048, 0}, 1024},
      {"most_threads itself", {1024, 1024, 0}, 1024},
  };
  for (const auto& c : cases) EXPECT_EQ(thread_count_of(c.facts), c.threads) << c.what;
}

// A part of a processor counts as a whole one: 1000 of 100000 gives 1, since 0 would read as no
// quota. A period of 0 must be refused before the division. The last case divides the largest
// 64-bit value by 1 and must get it back whole.
TEST(machine_facts, reads_a_cpu_quota_rounded_up) {
  const struct {
    const char* text;
    uint64_t processors;
  } cases[] = {
      {"400000 100000\n", 4},
      {"150000 100000\n", 2},
      {"100001 100000", 2},
      {"50000 100000\n", 1},
      {"1000 100000\n", 1},
      {"max 100000\n", 0},
      // cgroup v1's quota and period read as one line; -1 is no quota.
      {"-1 100000", 0},
      {"200000 0\n", 0},
      {"200000\n", 0},
      {"", 0},
      {"200000 100000 5\n", 0},
      {"99999999999999999999 100000\n", 0},
      {"18446744073709551615 1", uint64_t{18446744073709551615u}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cpu_quota_processors(c.text), c.processors) << c.text;
  }
}

// Groups are compared in processors and not by their raw quotas: 300000 per 50000 is 6 and 500000
// per 100000 is 5, so the answer is 5 although the first quota is the smaller number. Rounding up
// shows in 250000 per 100000, which gives 3.
TEST(machine_facts, the_cpu_quota_is_the_smallest_of_the_nested_groups) {
  const char* const v2 = "0::/batch.slice/job-42.scope\n";
  const std::string top = "/sys/fs/cgroup/cpu.max";
  const std::string middle = "/sys/fs/cgroup/batch.slice/cpu.max";
  const std::string own = "/sys/fs/cgroup/batch.slice/job-42.scope/cpu.max";
  // Three lines compete: "cpuset" begins with cpu but is another controller, "cpu,cpuacct" is the
  // match, and the v2 line gives way to it. The result is then 4, from 350000 per 100000 in the
  // middle group; the top cpu.max, worth 1 processor, must not be used.
  const std::string v1_self = "5:cpuset:/slurm/job42\n3:cpu,cpuacct:/slurm/job42\n0::/\n";
  const std::string v1_own = "/sys/fs/cgroup/cpu,cpuacct/slurm/job42/";
  const std::string v1_middle = "/sys/fs/cgroup/cpu,cpuacct/slurm/";
  const struct {
    const char* what;
    std::map<std::string, std::string> files;
    uint64_t processors;
  } cases[] = {
      {"the group's own quota is the smallest",
       {{own, "200000 100000\n"}, {middle, "800000 100000\n"}, {top, "max 100000\n"}},
       2},
      {"a group above holds less than the group's own",
       {{own, "max 100000\n"}, {middle, "250000 100000\n"}, {top, "max 100000\n"}},
       3},
      {"periods differ from group to group",
       {{own, "300000 50000\n"}, {middle, "500000 100000\n"}},
       5},
      {"no group has a quota",
       {{own, "max 100000\n"}, {middle, "max 100000\n"}, {top, "max 100000\n"}},
       0},
      {"files that cannot be read", {{middle, "150000 100000\n"}}, 2},
      {"cgroup v1's hierarchy of cpu and cpuacct",
       {{"/proc/self/cgroup", v1_self},
        {v1_own + "cpu.cfs_quota_us", "-1\n"},
        {v1_own + "cpu.cfs_period_us", "100000\n"},
        {v1_middle + "cpu.cfs_quota_us", "350000\n"},
        {v1_middle + "cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {top, "100000 100000\n"}},
       4},
      {"cgroup v1's quota without its period",
       {{"/proc/self/cgroup", v1_self}, {v1_own + "cpu.cfs_quota_us", "200000\n"}},
       0},
      {"no CPU group: a cpuset hierarchy is not the cpu one",
       {{"/proc/self/cgroup", "5:cpuset:/x\n4:memory:/x\n"},
        {"/sys/fs/cgroup/cpuset/x/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuset/x/cpu.cfs_period_us", "100000\n"},
        {top, "100000 100000\n"}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> files = c.files;
    // Added after the copy, so the v1 cases above keep their own group lines.
    files.emplace("/proc/self/cgroup", v2);  // where the case names none
    const auto read = [&](const std::string& path) {
      const auto found = files.find(path);
      return found == files.end() ? std::string() : found->second;
    };
    EXPECT_EQ(group_cpu_quota(read), c.processors);
  }
}

#ifdef __linux__
// The system's own answer, on a thread held to one processor of its set.
TEST(machine_facts, counts_the_processors_of_the_cpu_set) {
  // Kept to put the thread's affinity back at the end. The call fails, and the test stops here,
  // where the kernel's set is larger than a cpu_set_t.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  const uint64_t all = cpu_set_processors();
  EXPECT_EQ(all, static_cast<uint64_t>(CPU_COUNT(&before)));
  // Processor 0 need not be in the set, and pinning to one outside it could be refused, so the
  // first member is looked up. The set just read is not empty, so the search ends.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Counted while the thread is pinned but compared only after the old set is back, so a wrong
  // count does not leave later tests on one processor.
  const uint64_t held = cpu_set_processors();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(held, 1u);
}
#endif

// 16 MiB is the largest limit that still gives the floor of 32 MiB. UINT64_MAX / 2 is the last one
// that can be doubled: twice 2^63 - 1 is 2^64 - 2, which is UINT64_MAX - 1. Beyond it the limit
// comes back as it was.
TEST(machine_facts, the_suggested_limit_is_twice_the_one_passed_and_at_least_32m) {
  const struct {
    uint64_t limit;
    uint64_t suggested;
  } cases[] = {{mib, 32 * mib},
               {16 * mib, 32 * mib},
               {17 * mib, 34 * mib},
               {gib, 2 * gib},
               {UINT64_MAX / 2, UINT64_MAX - 1},
               {UINT64_MAX, UINT64_MAX}};
  for (const auto& c : cases) EXPECT_EQ(suggested_memory_limit(c.limit), c.suggested) << c.limit;
}

}  // namespace
