/*
 * Converts memory sizes between text and byte counts. One table of units serves both directions:
 * parsing looks a suffix up in it, and the two printers walk it from the largest unit down and
 * stop at the first that fits. The exact form of a nonzero size parses back to the same number,
 * while the approximate form may round.
 */
#include "size_text.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "decimal_digits.h"

namespace {

// The suffixes of sizes, the largest unit first: each a power of 1024.
struct size_unit {
  char suffix;
  int shift;
};
constexpr size_unit size_units[] = {{'T', 40}, {'G', 30}, {'M', 20}, {'K', 10}};

}  // namespace

std::optional<uint64_t> parse_size(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    ++digits;
  }
  // At most one character may follow the digits, so "4GB" and "1.5G" end here.
  if (digits == 0 || text.size() > digits + 1) return std::nullopt;
  int shift = 0;
  if (text.size() == digits + 1) {
    const int suffix = std::toupper(static_cast<unsigned char>(text[digits]));
    // Marks a suffix the table does not hold; 0 is already the shift of a plain number.
    shift = -1;
    for (const size_unit& unit : size_units) {
      if (unit.suffix == suffix) shift = unit.shift;
    }
    if (shift < 0) return std::nullopt;
  }
  // The bound is shifted down so that the shift at the end loses no bits: for T it is 16777215,
  // and 16777216T is refused.
  const std::optional<uint64_t> number =
      decimal_digits_value(std::string_view(text).substr(0, digits), UINT64_MAX >> shift);
  if (!number || *number == 0) return std::nullopt;
  return *number << shift;
}

std::string format_size(uint64_t bytes) {
  for (const size_unit& unit : size_units) {
    // Zero is a multiple of each unit and would print as "0T" without the first test.
    if (bytes != 0 && bytes % (uint64_t{1} << unit.shift) == 0) {
      return std::to_string(bytes >> unit.shift) + unit.suffix;
    }
  }
  return std::to_string(bytes);
}

std::string approximate_size(uint64_t bytes) {
  for (const size_unit& unit : size_units) {
    const uint64_t scale = uint64_t{1} << unit.shift;
    if (bytes >= scale) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f",
                    static_cast<double>(bytes) / static_cast<double>(scale));
      std::string number(text);
      // 1025 bytes give "1.0" in K, which is cut to "1K".
      if (number.size() > 2 && number.compare(number.size() - 2, 2, ".0") == 0) {
        number.resize(number.size() - 2);
      }
      return number + unit.suffix;
    }
  }
  return std::to_string(bytes);
}
