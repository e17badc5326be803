// Sizes of memory as a user writes them: the form --memory takes and the
// programs' messages print. Nothing here reads or prints, so that callers
// outside the console (the R package) take the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "1024", "512M", "4G": a byte count with an optional K, M, G or T suffix
// (powers of 1024, either case). nullopt for anything else, zero included.
std::optional<uint64_t> parse_size(const std::string& text);

// "4G", "512M", "1536K" or a plain number: the shortest exact form.
std::string format_size(uint64_t bytes);

// One decimal in the largest unit that is at least 1: "11.5G", "512M", or
// a plain number below 1K.
std::string approximate_size(uint64_t bytes);
