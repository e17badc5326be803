/*
 * Checks the parser and both printers against tables of sizes with their expected results. The
 * first table mixes accepted forms with refused ones, the second holds the two printed forms side
 * by side and feeds the exact one back to the parser.
 */
#include "size_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

// Each constant shifts a 64-bit one, since a shift by 40 is undefined for a 32-bit int.
constexpr uint64_t kib = uint64_t{1} << 10;
constexpr uint64_t mib = uint64_t{1} << 20;
constexpr uint64_t gib = uint64_t{1} << 30;
constexpr uint64_t tib = uint64_t{1} << 40;

TEST(size_text, reads_a_count_with_its_suffix) {
  // The large rows stand on both sides of the 64-bit limit, once as plain digits and once through
  // a suffix, where the digits alone would fit.
  const std::pair<const char*, std::optional<uint64_t>> rows[] = {
      {"1", 1},
      {"1024", 1024},
      {"1K", kib},
      {"3k", 3 * kib},
      {"512M", 512 * mib},
      {"512m", 512 * mib},
      {"4G", 4 * gib},
      {"2T", 2 * tib},
      {"2t", 2 * tib},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"16777215T", 16777215 * tib},
      {"16777216T", std::nullopt},  // 2^64
      {"0", std::nullopt},
      {"0G", std::nullopt},
      {"", std::nullopt},
      {"G", std::nullopt},
      {"4GB", std::nullopt},
      {"4P", std::nullopt},
      {"4B", std::nullopt},
      {"-1", std::nullopt},
      {"1.5G", std::nullopt},
      {" 4G", std::nullopt},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_size(text), expected);
  }
}

// The exact form reads back as the same size; the approximate one is what
// --help shows of the default.
TEST(size_text, prints_a_size_exactly_and_approximately) {
  // Rows where the two forms differ show the rounding: 4072M is 3.98G, which one decimal turns
  // into 4.0 and so "4G".
  const struct {
    uint64_t bytes;
    const char* exact;
    const char* approximate;
  } rows[] = {
      {4 * gib, "4G", "4G"},
      {1536 * mib, "1536M", "1.5G"},
      {11 * gib + 512 * mib, "11776M", "11.5G"},
      {3 * gib + 1000 * mib, "4072M", "4G"},
      {1023 * mib, "1023M", "1023M"},
      {2 * tib, "2T", "2T"},
      {1536 * kib, "1536K", "1.5M"},
      {kib, "1K", "1K"},
      {1000, "1000", "1000"},
      {1025, "1025", "1K"},
      {0, "0", "0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.exact);
    EXPECT_EQ(format_size(row.bytes), row.exact);
    EXPECT_EQ(approximate_size(row.bytes), row.approximate);
    // Zero prints as "0", which the parser refuses, so it has no way back.
    if (row.bytes != 0) {
      EXPECT_EQ(parse_size(format_size(row.bytes)), row.bytes);
    }
  }
}

}  // namespace
