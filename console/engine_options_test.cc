/*
 * Checks how text and machine facts become engine settings. The system's files come as literal
 * text and the facts as plain numbers, so nearly all expected values are the same on every
 * machine. The cases follow the data: the memory available, the group's limit files and their
 * contents, the choice among the bounds, then the way a limit is shown and a duration read. One
 * last check of the help test asks the real machine, and compares two ways to the same default.
 */
#include "engine_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_settings.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;

TEST(engine_settings, reads_the_memory_available) {
  const struct {
    const char* meminfo;
    // Zero stands both for a missing entry and for a reported zero; default_memory_limit skips
    // either as unknown. The multiplication is done in 64 bits, since 23101440 * 1024 is beyond
    // 32.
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

TEST(engine_settings, finds_the_limit_files_of_the_memory_group) {
  const struct {
    const char* what;
    const char* self_cgroup;
    // Comparing whole vectors fixes the order too: the process's own group first, the top of the
    // hierarchy last. For "/batch/" the closing slash adds no extra level, and the directory is
    // the full controller list "cpu,memory".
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

// Everything that sets no usable limit must come out as 0, so that the caller can skip it. The two
// long numbers are 2^63 less 4096 and 2^63 less 65536. The one of twenty nines does not fit 64
// bits and must not wrap into a small, believable limit.
TEST(engine_settings, reads_a_group_limit) {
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

TEST(engine_settings, default_limit_is_the_smallest_bound) {
  const struct {
    const char* what;
    // The braces fill physical, available and group_limit in that order, so moving a member of
    // memory_facts would silently change what these rows mean.
    memory_facts facts;
    // In the second row 32 GiB is halved to 16, the 10 available are less, and the group's 0 is
    // ignored instead of winning as the smallest. The row of 100 KiB rounds down to zero whole MiB
    // and is then lifted to 1 MiB.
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

TEST(engine_settings, help_shows_the_default_of_this_machine) {
#ifdef _WIN32
  const std::string group = "the job's limit";
#else
  const std::string group = "the control group's limit";
#endif
  // The text is compared whole, blanks included, so a change of the help's wording or alignment
  // has to be made here as well.
  const std::string text =
      "most memory the calculation may use, with K, M, G or T;\n"
      "                         default the smallest of half the physical memory,\n"
      "                         the memory available and " +
      group + "\n                         (here ";
  const struct {
    uint64_t limit;
    // 1023 MiB stays in M because it is still less than one G. The last row is about 3.98 G, which
    // rounds to 4.0 and then loses its decimal.
    const char* shown;
  } cases[] = {
      {11 * gib + 512 * mib, "11.5G"}, {4 * gib, "4G"}, {512 * mib, "512M"}, {1023 * mib, "1023M"},
      {3 * gib + 1000 * mib, "4G"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memory_option_help(c.limit), text + c.shown + ")") << c.shown;
  }
  // This holds because the facts are read once and kept: with two separate readings the memory
  // available could change in between.
  EXPECT_EQ(default_engine_settings().memory_limit, default_memory_limit(memory_facts_at_start()));
}

TEST(parse_duration, reads_seconds_minutes_and_hours) {
  const struct {
    const char* text;
    // Doubles are compared exactly here, which works because the inputs and their products are
    // exact in binary: 1.5 * 60 is 90 with no rounding.
    std::optional<double> seconds;
  } cases[] = {
      {"90", 90.0},           {"90s", 90.0},         {"1.5m", 90.0},         {"2h", 7200.0},
      {"0.25", 0.25},         {"", std::nullopt},    {"0", std::nullopt},    {"-5", std::nullopt},
      {"5x", std::nullopt},   {"m", std::nullopt},   {" 5", std::nullopt},   {"5 s", std::nullopt},
      {"0x10", std::nullopt}, {"inf", std::nullopt}, {"1e12", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_duration(c.text), c.seconds) << c.text;
}

}  // namespace
