// A whole number written in decimal digits alone, as the system's limit
// files, the sizes of --memory and the integers of the input files write
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value of `digits`, one or more of 0-9 and nothing else; nullopt for
// anything else and for a value above `largest`. Any number of digits is
// judged by its true value: nothing wraps on the way.
std::optional<uint64_t> decimal_digits_value(std::string_view digits,
                                             uint64_t largest = UINT64_MAX);
