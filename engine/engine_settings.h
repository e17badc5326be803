// How much memory and how many threads an exact calculation may use, how
// it shows how far it has got, and the one way it ends when it would need
// more memory than allowed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// Why an exact calculation runs the pruned search.
enum class search_reason {
  close_bounds,    // the bounds of the whole set lie close: the search is the faster
  memo_too_large,  // the memo would pass its memory limit
  wide_set,        // more elements than the memo takes
};

// Where a calculation stands: `begin` once as it starts, `level` after each
// subset size it has expanded or filled, `end` once as it ends, whichever
// way it ends; `chosen` once as an exact calculation takes the pruned
// search, with its reason.
struct engine_progress {
  enum stage_kind { begin, level, end, chosen } stage = begin;
  int size = 0;         // the subset size just done
  size_t subsets = 0;   // distinct subsets held so far
  uint64_t memory = 0;  // bytes charged
  uint64_t limit = 0;
  // Set by a calculation that says how it works ("memo", "pruned search"),
  // with the values it has found of those asked; none: the memo alone.
  const char* method = nullptr;
  size_t values_done = 0;
  size_t values_total = 0;
  // The widest interval of a value not found yet, in parts of the largest
  // upper bound asked (0 when all are found or none is asked).
  double widest = 0.0;
  search_reason reason = search_reason::close_bounds;
};

using progress_callback = std::function<void(const engine_progress&)>;

struct engine_settings {
  uint64_t memory_limit = uint64_t{4} << 30;  // bytes
  int threads = 1;
  // The least work (subsets or slots of a pass) for which the memo wakes
  // one more thread: below it, waking costs more than sharing saves.
  size_t work_per_thread = size_t{1} << 14;
  progress_callback progress;  // none: the calculation shows nothing
  // Seconds an exact calculation may take from its start; 0: no limit.
  double time_limit = 0.0;
  // A calculation that can end early with bounds ends when the deadline
  // passes or `interrupted` is set (it only reads it), with calculation_stopped.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* interrupted = nullptr;
  // Whether the pruned search takes over where the memo would pass its
  // limit; without, the limit ends the calculation (a caller that retries
  // with more memory).
  bool memo_gives_way = true;
  // For tests: the pruned search stops as at its deadline once about this
  // many subsets are expanded (0: never), a point that no clock decides.
  uint64_t stop_after_subsets = 0;
};

// Whether the deadline has passed or the interruption has come.
bool stop_requested(const engine_settings& settings);

// Throws calculation_stopped where stop_requested.
void stop_if_requested(const engine_settings& settings);

// Thrown when a calculation stops at its deadline or on interruption.
class calculation_stopped : public std::runtime_error {
 public:
  calculation_stopped() : std::runtime_error("calculation stopped") {}
};

// Thrown before an allocation that would take the calculation past its
// limit: nothing of it is charged or allocated.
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

// Bytes charged to a budget for as long as the holder lives; moved, the
// charge goes with it.
class held_charge {
 public:
  held_charge() = default;
  // Throws memory_limit_exceeded, holding nothing, past the limit.
  held_charge(memory_budget& budget, uint64_t bytes) : budget_(&budget), bytes_(bytes) {
    budget.charge(bytes);
  }
  ~held_charge() { reset(); }
  held_charge(held_charge&& other) noexcept { *this = std::move(other); }
  held_charge& operator=(held_charge&& other) noexcept {
    if (this != &other) {
      reset();
      std::swap(budget_, other.budget_);
      std::swap(bytes_, other.bytes_);
    }
    return *this;
  }
  held_charge(const held_charge&) = delete;
  held_charge& operator=(const held_charge&) = delete;

  // `more` bytes beside those held. REQUIRES: a budget.
  void grow(uint64_t more) {
    budget_->charge(more);
    bytes_ += more;
  }
  void reset() {
    if (budget_ != nullptr) budget_->release(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  memory_budget* budget_ = nullptr;
  uint64_t bytes_ = 0;
};

// A vector as large as a caller's work, its block charged to the budget
// while it is held: the limit bounds the whole run, the engine's tables and
// the buffers beside them.
template <class T>
class charged_vector {
 public:
  explicit charged_vector(memory_budget& budget, size_t capacity = 0) : budget_(budget) {
    reserve(capacity);
  }

  // Room for `capacity` items, charged before it is taken; the items stay.
  void reserve(size_t capacity) {
    if (capacity <= items.capacity()) return;
    held_charge charge(budget_, capacity * sizeof(T));
    std::vector<T> bigger;
    bigger.reserve(capacity);
    // A library may round the block up; the budget holds what was taken.
    if (bigger.capacity() > capacity) charge.grow((bigger.capacity() - capacity) * sizeof(T));
    bigger.insert(bigger.end(), items.begin(), items.end());
    items.swap(bigger);
    charge_ = std::move(charge);
  }
  // Gives the block and its charge back.
  void release() {
    std::vector<T>().swap(items);
    charge_.reset();
  }

  std::vector<T> items;  // never beyond the capacity charged

 private:
  memory_budget& budget_;
  held_charge charge_;
};
