/*
 * Keeps the memory count in one atomic and decides when a calculation must stop.
 */
#include "engine_settings.h"

memory_limit_exceeded::memory_limit_exceeded(uint64_t limit)
    : std::runtime_error("memory limit exceeded"), limit_(limit) {}

void memory_budget::charge(uint64_t bytes) {
  // Adding before testing keeps two threads from both claiming the same last room.
  const uint64_t before = used_.fetch_add(bytes, std::memory_order_relaxed);
  // The second test catches wraparound: 100 used plus 2^64 - 50 gives 50.
  if (before + bytes > usable_ || before + bytes < before) {
    used_.fetch_sub(bytes, std::memory_order_relaxed);
    throw memory_limit_exceeded(limit_);
  }
}

void stop_if_requested(const engine_settings& settings) {
  if (stop_requested(settings)) throw calculation_stopped();
}

bool stop_requested(const engine_settings& settings) {
  if (settings.interrupted != nullptr && settings.interrupted->load(std::memory_order_relaxed)) {
    return true;
  }
  // Without a deadline the clock is never read.
  return settings.deadline != std::chrono::steady_clock::time_point::max() &&
         std::chrono::steady_clock::now() >= settings.deadline;
}
