// The few compiler builtins and attributes the suite uses, each with a form
// for GCC and Clang, one for MSVC and a plain fallback. No other file names a
// builtin or an attribute directly.
#pragma once

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#if defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif
#endif

// Set bits of a 64-bit and of a 32-bit value.
inline int popcount64(uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_popcountll(value);
#elif defined(_MSC_VER) && defined(_M_X64)
  return static_cast<int>(__popcnt64(value));
#else
  // Sums of bit pairs, nibbles, then bytes.
  value = value - ((value >> 1) & 0x5555555555555555ull);
  value = (value & 0x3333333333333333ull) + ((value >> 2) & 0x3333333333333333ull);
  value = (value + (value >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((value * 0x0101010101010101ull) >> 56);
#endif
}

inline int popcount32(uint32_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_popcount(value);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  return static_cast<int>(__popcnt(value));
#else
  return popcount64(value);
#endif
}

// The index of the lowest set bit. REQUIRES: value != 0.
inline int lowest_bit64(uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(value);
#elif defined(_MSC_VER) && defined(_M_X64)
  unsigned long index = 0;
  _BitScanForward64(&index, value);
  return static_cast<int>(index);
#else
  int index = 0;
  while ((value & 1) == 0) {
    value >>= 1;
    ++index;
  }
  return index;
#endif
}

// A hint that `address` will be read soon; it never faults and may do nothing.
inline void prefetch_for_read(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  static_cast<void>(address);
#endif
}

// Lets the compiler check a printf-like function's arguments against its
// format: `format_index` is the format's parameter, `first_argument` the
// first of the values (both counted from 1, `this` included).
#if defined(__GNUC__) || defined(__clang__)
#define DIV_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define DIV_PRINTF_FORMAT(format_index, first_argument)
#endif
