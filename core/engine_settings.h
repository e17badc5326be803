// How much memory and how many threads an exact calculation may use, and
// the one way it ends when it would need more memory than allowed.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "options.h"

struct engine_settings {
  uint64_t memory_limit = uint64_t{4} << 30;  // bytes
  int threads = 1;
  bool progress = false;  // a progress line on the error stream
};

// Half of the physical memory where the platform tells it, else 4G; the
// machine's hardware threads; progress when the error stream is a terminal.
engine_settings default_engine_settings();

// Adds --memory and --threads to a program's options.
void add_engine_options(program_info& info);

// Reads --memory and --threads over the defaults. Returns 1 after reporting
// a bad value with the usage line.
int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings);

// Thrown before an allocation that would take the calculation past its
// limit; the run then ends with a message and status 1.
class memory_limit_exceeded : public std::runtime_error {
 public:
  explicit memory_limit_exceeded(uint64_t limit);
  uint64_t limit() const { return limit_; }

 private:
  uint64_t limit_;
};

// The bytes a calculation holds, charged before they are allocated. Safe to
// charge from several threads at once.
class memory_budget {
 public:
  // `kept` of the limit is left to what the budget cannot see: the program
  // itself and the allocator's slack.
  explicit memory_budget(uint64_t limit, uint64_t kept = 0)
      : limit_(limit), usable_(limit > kept ? limit - kept : 0) {}
  memory_budget(const memory_budget&) = delete;
  memory_budget& operator=(const memory_budget&) = delete;

  // Throws memory_limit_exceeded when `bytes` more would pass the limit.
  void charge(uint64_t bytes);
  void release(uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }
  uint64_t used() const { return used_.load(std::memory_order_relaxed); }
  uint64_t limit() const { return limit_; }
  // What may be charged: the limit less what is kept.
  uint64_t usable() const { return usable_; }

 private:
  uint64_t limit_;
  uint64_t usable_;
  std::atomic<uint64_t> used_{0};
};

// The message of a calculation stopped by its memory limit.
void report_memory_limit(uint64_t limit);
