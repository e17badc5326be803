// Fuzz inputs reach the programs as a user's input would: written to a file
// that the code under test opens or reads as standard input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A scratch directory made once per process; the fuzz target works in it.
inline const std::string& fuzz_directory() {
  static const std::string path = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/div_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    // The programs' console lines are not what is being tested.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return pattern;
  }();
  return path;
}

inline void write_input(const char* name, const uint8_t* data, size_t size) {
  fuzz_directory();
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}
