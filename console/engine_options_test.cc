/*
 * Checks the help texts, the starting settings and the duration reader against tables of fixed
 * cases. Limits, memory facts and processor facts are passed in rather than read from the host, so
 * the expected numbers are the same on any machine. Only the wording for the group and the
 * processors follows the platform, and it must match the strings in the code under test word for
 * word.
 */
#include "engine_options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine_settings.h"
#include "machine_facts.h"

namespace {

constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;

TEST(engine_options, help_shows_the_default_of_this_machine) {
#ifdef _WIN32
  const std::string group = "the job's limit";
#else
  const std::string group = "the control group's limit";
#endif
  const std::string text =
      "most memory the calculation may use, with K, M, G or T;\n"
      "                         default the smallest of half the physical memory,\n"
      "                         the memory available and " +
      group + "\n                         (here ";
  // The last two cases stand on either side of a change of unit: 1023 MiB is below 1 GiB and stays
  // in M, while 3 GiB + 1000 MiB is about 3.98 GiB and shows as 4G.
  const struct {
    uint64_t limit;
    const char* shown;
  } cases[] = {
      {11 * gib + 512 * mib, "11.5G"}, {4 * gib, "4G"}, {512 * mib, "512M"}, {1023 * mib, "1023M"},
      {3 * gib + 1000 * mib, "4G"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memory_option_help(c.limit), text + c.shown + ")") << c.shown;
  }
}

TEST(engine_options, threads_help_shows_the_default_of_this_machine) {
#ifdef _WIN32
  const std::string processors = "processors of this process's affinity mask";
#else
  const std::string processors =
      "processors this process may use: its CPU set, or fewer\n"
      "                         where its control group's CPU quota is smaller";
#endif
  for (const int threads : {1, 4, 1024}) {
    EXPECT_EQ(threads_option_help(threads),
              "threads the calculation may use; default as many as the\n"
              "                         " +
                  processors + " (here " + std::to_string(threads) + ")");
  }
}

// The settings a run starts from are the machine's defaults, whatever the
// machine tells.
TEST(engine_options, a_run_starts_from_the_machine_s_defaults) {
  // The busy machine tests two roundings at once: 5 GiB + 3 MiB + 7 bytes is less than half of 64
  // GiB and loses its 7 bytes to the whole MiB, and 2048 processors are cut to most_threads.
  const struct {
    const char* what;
    memory_facts facts;
    processor_facts processors;
    uint64_t limit;
    int threads;
  } cases[] = {
      {"a desktop: half its memory", {32 * gib, 20 * gib, 0}, {8, 8, 0}, 16 * gib, 8},
      {"a container: its group's limit and quota",
       {256 * gib, 200 * gib, 2 * gib + 123},
       {64, 64, 4},
       2 * gib,
       4},
      {"a busy machine: what is available",
       {64 * gib, 5 * gib + 3 * mib + 7, 0},
       {2048, 2048, 0},
       5 * gib + 3 * mib,
       1024},
      {"a cluster job: its CPU set", {64 * gib, 60 * gib, 0}, {64, 4, 0}, 32 * gib, 4},
      {"a system that tells nothing", {0, 0, 0}, {0, 0, 0}, 4 * gib, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The progress callback is left unchecked, as it depends on where the test's error stream
    // goes.
    const engine_settings settings = default_engine_settings(defaults_of(c.facts, c.processors));
    EXPECT_EQ(settings.memory_limit, c.limit);
    EXPECT_EQ(settings.threads, c.threads);
  }
}

TEST(parse_duration, reads_seconds_minutes_and_hours) {
  const struct {
    const char* text;
    std::optional<double> seconds;
  } cases[] = {
      {"90", 90.0},           {"90s", 90.0},         {"1.5m", 90.0},         {"2h", 7200.0},
      {"0.25", 0.25},         {"", std::nullopt},    {"0", std::nullopt},    {"-5", std::nullopt},
      {"5x", std::nullopt},   {"m", std::nullopt},   {" 5", std::nullopt},   {"5 s", std::nullopt},
      {"0x10", std::nullopt}, {"inf", std::nullopt}, {"1e12", std::nullopt},
  };
  // Exact comparison is fine here: 1.5 and 0.25 have exact binary forms, so 1.5 * 60 is 90 without
  // rounding.
  for (const auto& c : cases) EXPECT_EQ(parse_duration(c.text), c.seconds) << c.text;
}

}  // namespace
