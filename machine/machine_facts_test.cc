#include "machine_facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;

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

TEST(machine_facts, the_group_limit_is_the_smallest_of_the_nested_groups) {
  const char* const v2 = "0::/user.slice/session-3.scope\n";
  const std::string top = "/sys/fs/cgroup/memory.max";
  const std::string middle = "/sys/fs/cgroup/user.slice/memory.max";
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
    files.emplace("/proc/self/cgroup", v2);  // where the case names none
    const auto read = [&](const std::string& path) {
      const auto found = files.find(path);
      return found == files.end() ? std::string() : found->second;
    };
    EXPECT_EQ(group_memory_limit(read), c.limit);
  }
}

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

TEST(machine_facts, threads_are_the_hardware_s_within_bounds) {
  const struct {
    unsigned hardware;
    int threads;
  } cases[] = {{0, 1}, {1, 1}, {16, 16}, {1024, 1024}, {1025, 1024}, {4096, 1024}};
  for (const auto& c : cases) EXPECT_EQ(thread_count_of(c.hardware), c.threads) << c.hardware;
}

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
