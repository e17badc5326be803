/*
 * Turns the text of a memory size into bytes and back, with shifts of 10 to 40 bits for the
 * suffixes.
 */
#include "size_text.h"

#include <cctype>

std::optional<uint64_t> parse_size(const std::string& text) {
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0) {
    ++digits;
  }
  // At most one character may follow the digits, so "4GB" is refused.
  if (digits == 0 || text.size() > digits + 1) return std::nullopt;
  int shift = 0;
  if (text.size() == digits + 1) {
    switch (std::toupper(static_cast<unsigned char>(text[digits]))) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
      case 'T':
        shift = 40;
        break;
      default:
        return std::nullopt;
    }
  }
  uint64_t number = 0;
  for (size_t k = 0; k < digits; ++k) {
    const auto digit = static_cast<uint64_t>(text[k] - '0');
    // Tests before multiplying, since the product could wrap unnoticed.
    if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  // Bounds the shift too: 16777215T fits, 16777216T would be 2^64.
  if (number == 0 || number > (UINT64_MAX >> shift)) return std::nullopt;
  return number << shift;
}

std::string format_size(uint64_t bytes) {
  static const char suffixes[] = {'T', 'G', 'M', 'K'};
  for (int k = 0; k < 4; ++k) {
    const int shift = 40 - 10 * k;
    // 1572864 is no multiple of 2^20 but is 1536 * 2^10, giving "1536K". Zero would divide by
    // every unit.
    if (bytes != 0 && bytes % (uint64_t{1} << shift) == 0) {
      return std::to_string(bytes >> shift) + suffixes[k];
    }
  }
  return std::to_string(bytes);
}
