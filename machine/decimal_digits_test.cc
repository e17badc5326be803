/*
 * Runs decimal_digits_value over a table of texts and bounds: values at the bound and just past
 * it, leading zeros, and texts that are empty or hold something besides digits, which must give
 * nullopt.
 */
#include "decimal_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(decimal_digits_value, reads_digits_alone_up_to_the_largest) {
  const struct {
    // A std::string and not a C string, because one case has a zero byte between its digits; its
    // length of 3 is passed so that the text does not end at that byte.
    std::string digits;
    uint64_t largest;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", UINT64_MAX, 0},
      {"42", UINT64_MAX, 42},
      {"000000000000000000000000000007", UINT64_MAX, 7},
      {"18446744073709551615", UINT64_MAX, UINT64_MAX},
      // One more would wrap to 0; more digits, to anything.
      {"18446744073709551616", UINT64_MAX, std::nullopt},
      {"99999999999999999999", UINT64_MAX, std::nullopt},
      {"184467440737095516150", UINT64_MAX, std::nullopt},
      {"9223372036854775808", uint64_t{1} << 63, uint64_t{1} << 63},
      {"9223372036854775809", uint64_t{1} << 63, std::nullopt},
      {"16777215", UINT64_MAX >> 40, 16777215},
      {"16777216", UINT64_MAX >> 40, std::nullopt},
      {"7", 5, std::nullopt},
      {"5", 5, 5},
      {"", UINT64_MAX, std::nullopt},
      {"+1", UINT64_MAX, std::nullopt},
      {"-1", UINT64_MAX, std::nullopt},
      {" 1", UINT64_MAX, std::nullopt},
      {"1 ", UINT64_MAX, std::nullopt},
      {"1.5", UINT64_MAX, std::nullopt},
      {"1a", UINT64_MAX, std::nullopt},
      {"/", UINT64_MAX, std::nullopt},  // the bytes either side of the digits
      {":", UINT64_MAX, std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       UINT64_MAX, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    // Both sides are optionals, so a refused text is told apart from one whose value is 0.
    EXPECT_EQ(decimal_digits_value(c.digits, c.largest), c.value);
  }
}

}  // namespace
